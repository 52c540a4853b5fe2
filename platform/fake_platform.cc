/*
 * Plays the operating system for tests, with files, links, directories and devices held in
 * containers keyed by path. Path operations commonly follow links through FinalTarget, then
 * consult scripted failures and those containers. New content can go to a temporary entry made by
 * CreateBeside, which takes the target's name only in Replace. Open files, locks, watchers and
 * private files point back into the platform, so it must outlive them. Many calls also leave a
 * record that a test can read afterwards.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "platform/leftovers.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

// Reads from its own copy of the content, taken at opening, so a later write to the file or its
// replacement does not show through an open handle.
class ReadingFile : public File {
 public:
  ReadingFile(std::string content, size_t fail_after, FakePlatform* platform,
              std::optional<FileIdentity> identity)
      : content_(std::move(content)),
        fail_after_(fail_after),
        platform_(platform),
        identity_(identity) {}
  std::optional<FileIdentity> Identity() override { return identity_; }
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    // Tested before the end of the content, so once the position reaches the limit, even by a
    // seek, reads fail instead of giving 0.
    if (position_ >= fail_after_) {
      *code = result_code::kDiskRead;
      return -1;
    }
    // The least of four bounds: with 10 bytes held, position 8, a limit of 9 and pieces of 4, a
    // request for 16 gives 1. The inner min covers a seek past the end, where the subtraction
    // would otherwise wrap; such a read gives 0.
    size_t count = std::min({size, content_.size() - std::min(position_, content_.size()),
                             fail_after_ - position_, platform_->read_piece_size});
    // After a seek past the end, even forming the source pointer would be undefined, so a count of
    // zero skips the copy.
    if (count > 0) std::memcpy(data, content_.data() + position_, count);
    position_ += count;
    platform_->bytes_read += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  int Write(std::string_view) override { return result_code::kAccessDenied; }
  int Seek(uint64_t offset) override {
    position_ = offset;
    return 0;
  }
  int Close() override { return 0; }

 private:
  std::string content_;
  size_t fail_after_;
  FakePlatform* platform_;
  std::optional<FileIdentity> identity_;
  size_t position_ = 0;
};

// Appends straight into a string that the platform holds, so what is written shows before Close.
// The string must stay where it is while the handle is used: Replace moves a temporary entry's
// content away, so no write may follow it.
class WritingFile : public File {
 public:
  WritingFile(std::string* target, int write_failure, int close_failure = 0)
      : target_(target), write_failure_(write_failure), close_failure_(close_failure) {}
  std::ptrdiff_t Read(char*, size_t, int* code) override {
    *code = result_code::kAccessDenied;
    return -1;
  }
  int Write(std::string_view data) override {
    if (write_failure_ != 0) return write_failure_;
    target_->append(data);
    return 0;
  }
  int Seek(uint64_t) override { return result_code::kAccessDenied; }
  // A scripted close failure is reported once; closing again returns 0.
  int Close() override { return std::exchange(close_failure_, 0); }

 private:
  std::string* target_;
  int write_failure_;
  int close_failure_;
};

// A file without a scripted identity has one from its name; what it holds stands for
// its modification time, so that any change is seen.
FileIdentity MadeUpIdentity(const std::string& target, const std::string& content) {
  return FileIdentity{1, std::hash<std::string>()(target), content.size(),
                      static_cast<int64_t>(std::hash<std::string>()(content))};
}

template <typename Map>
int CodeFor(const Map& map, const std::string& path) {
  auto it = map.find(path);
  return it == map.end() ? 0 : it->second;
}

}  // namespace

ClockReading FakePlatform::TimeOfDay() {
  // Readings are played in order and the last one repeats: with two readings, the third call gives
  // the second again. There must be at least one, or index 0 is out of range.
  ClockReading reading = clock_readings[std::min(clock_index_, clock_readings.size() - 1)];
  ++clock_index_;
  return reading;
}

void FakePlatform::ShowMessage(std::string_view caption, std::string_view text,
                               MessageStyle style) {
  messages.push_back({std::string(caption), std::string(text), style});
}

bool FakePlatform::StartMailClient(const std::string& mail_client) {
  started.push_back(mail_client);
  return start_succeeds;
}

namespace {

class FakeStartedProgram final : public StartedProgram {
 public:
  explicit FakeStartedProgram(std::optional<int> status) : status_(status) {}
  std::optional<int> ExitStatus() override { return status_; }

 private:
  std::optional<int> status_;
};

}  // namespace

std::unique_ptr<StartedProgram> FakePlatform::StartOnItsOwn(
    const std::string& program, const std::vector<std::string>& arguments, int* code) {
  auto found = programs.find(program);
  if (found == programs.end()) {
    *code = result_code::kFileNotFound;
    return nullptr;
  }
  // A program that was not found leaves no entry here, and the log holds the arguments without the
  // program's name.
  started_on_own.push_back(arguments);
  // The program's function runs to its end here, before the caller has the handle. ExitStatus then
  // gives that one result however often it is asked.
  return std::make_unique<FakeStartedProgram>(found->second(*this, arguments));
}

std::optional<std::string> FakePlatform::SiblingProgram(std::string_view name) {
  std::string path = program_folder + "/" + std::string(name);
  if (!programs.count(path)) return std::nullopt;
  return path;
}

std::string FakePlatform::LocalTimeOf(int64_t modified) {
  // A made-up identity's time is a hash: folded into the years 1970 to 9999.
  constexpr int64_t kYear10000 = 253402300800;
  // The remainder is taken unsigned because a signed one would stay negative for a negative hash
  // and fall before 1970.
  if (modified < 0 || modified >= kYear10000)
    modified = static_cast<int64_t>(static_cast<uint64_t>(modified) % kYear10000);
  // Days to a civil date, after Howard Hinnant's days_from_civil inverse.
  const int64_t days = modified >= 0 ? modified / 86400 : (modified - 86399) / 86400;
  const int64_t seconds = modified - days * 86400;
  // Moves day zero from 1 January 1970 to 1 March of year 0, so that years run from March and a
  // leap day is the last day of its year. For 951782400 seconds, days is 11016 and z is 730484.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  // The day within a cycle of 400 years, which has 146097 days. In the example era is 4 and doe
  // 146096, the last day of the cycle, so yoe becomes 399 and doy 365.
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March, so 0 is March and 11 is February. A doy of 365 gives (1825 + 2)
  // / 153 = 11, and the day is 365 - 337 + 1 = 29.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year: 399 + 1600 + 1 = 2000, which makes the example 2000-02-29.
  const int64_t year = yoe + era * 400 + (month <= 2);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

bool FakePlatform::LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) {
  peers_checked.push_back(socket);
  *reason = foreign_peer_reason;
  // The text is also the verdict: the peer counts as this user's while foreign_peer_reason is
  // empty. The reason is written in both cases, so the pointer must not be null.
  return foreign_peer_reason.empty();
}

bool FakePlatform::OpenInBrowser(const std::string& path, std::string* reason) {
  opened_in_browser.push_back(path);
  *reason = browser_failure;
  return browser_failure.empty();
}

namespace {

class FakePrivateFile : public PrivateFile {
 public:
  FakePrivateFile(FakePlatform& platform, std::string path)
      : platform_(platform), path_(std::move(path)) {}
  // The entry in files lives as long as this handle; a caller that drops the handle early loses
  // the content.
  ~FakePrivateFile() override { platform_.files.erase(path_); }
  const std::string& path() const override { return path_; }

 private:
  FakePlatform& platform_;
  std::string path_;
};

}  // namespace

std::unique_ptr<PrivateFile> FakePlatform::CreatePrivateFile(std::string_view suffix,
                                                             std::string_view content, int* code) {
  if (private_file_failure != 0) {
    *code = private_file_failure;
    return nullptr;
  }
  // The counter is shared with CreateBeside and grows with each name, so equal suffixes do not
  // collide. With the counter at 4 and the suffix ".txt", the name ends in "/plumo-edit-5.txt".
  std::string path =
      private_folder + "/plumo-edit-" + std::to_string(++temp_counter_) + std::string(suffix);
  files[path] = std::string(content);
  return std::make_unique<FakePrivateFile>(*this, path);
}

namespace {

// `path` as the system reads it: "." components and repeated separators say nothing.
std::string Spelt(const std::string& path) {
  // "/a/./b//c/" becomes "/a/b/c". A ".." is kept like a normal name, so "/a/../b" does not become
  // "/b".
  std::string spelt = path.starts_with('/') ? "/" : "";
  size_t start = 0;
  while (start < path.size()) {
    // For the last component find gives npos, which min turns into the size; start then passes the
    // size and the loop ends.
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") {
      if (!spelt.empty() && spelt.back() != '/') spelt += '/';
      spelt += part;
    }
    start = end + 1;
  }
  return spelt;
}

// The two overloads let one piece of code walk containers of plain paths and maps keyed by path.
const std::string& NameOf(const std::string& name) { return name; }
template <typename T>
const std::string& NameOf(const std::pair<const std::string, T>& entry) {
  return entry.first;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "/a/b" gives "/a" and "/a" gives "/", not an empty string. A bare name gives "", which
  // DirectoryExists accepts as a directory.
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool FakePlatform::DirectoryExists(const std::string& directory) const {
  // A directory exists when it is listed or when something listed lies below it, so a test need
  // not declare parents: a file "/a/b/c" brings "/a" and "/a/b" with it. Directories marked
  // missing are asked first and win over all of that.
  if (missing_directories.count(directory) || InMissingDirectory(directory)) return false;
  if (directory.empty() || directory == "/" || directories.count(directory)) return true;
  if (files.count(directory) || devices.count(directory)) return false;
  // The working directory and those above it exist too. The added slashes keep "/ho" from passing
  // as a parent of "/home/x".
  if ((working_directory + "/").starts_with(directory + "/")) return true;
  const std::string inside = directory + "/";
  auto holds = [&](const auto& names) {
    // Names with a common prefix stand together in sorted order, so the first entry not less than
    // the prefix settles whether there is one.
    auto it = names.lower_bound(inside);
    return it != names.end() && NameOf(*it).starts_with(inside);
  };
  return holds(files) || holds(directories) || holds(links) || holds(devices);
}

std::string FakePlatform::FinalTarget(const std::string& path) const {
  std::string target = Spelt(path);
  // The bound makes a ring of links end, with a result that is still a link. Only whole paths are
  // looked up: a link in a parent component is not followed, and a link's value must match the
  // next key exactly, as Spelt is applied to the first path only.
  for (int hop = 0; hop < 40; ++hop) {
    auto link = links.find(target);
    if (link == links.end()) break;
    target = link->second;
  }
  return target;
}

bool FakePlatform::IsOrdinaryFile(const std::string& path) {
  std::string target = FinalTarget(path);
  return files.count(target) > 0 && devices.count(target) == 0;
}

FileSystem::Kind FakePlatform::KindOf(const std::string& path) {
  std::string target = FinalTarget(path);
  // After FinalTarget a link remains only when the hops ran out, so a ring of links counts as
  // something other than a file. These checks come before files, so a path listed both as a device
  // and as a file is kOther.
  if (links.count(target) || directories.count(target) || devices.count(target))
    return Kind::kOther;
  return files.count(target) ? Kind::kOrdinaryFile : Kind::kNothing;
}

std::optional<FileIdentity> FakePlatform::IdentityOf(const std::string& path) {
  std::string target = FinalTarget(path);
  // A scripted identity answers first, even for a path at which nothing is listed.
  if (auto it = identities.find(target); it != identities.end()) return it->second;
  auto file = files.find(target);
  if (file == files.end() && directories.count(target) == 0) return std::nullopt;
  // A directory's identity rests on its name alone, so changes inside it do not alter it.
  if (file == files.end()) return FileIdentity{1, std::hash<std::string>()(target), 0, 0};
  return MadeUpIdentity(target, file->second);
}

std::unique_ptr<File> FakePlatform::OpenForReading(const std::string& path, int* code) {
  opened.push_back(path);
  // Called before anything is looked up, so the hook can add, change or remove the very file about
  // to be opened. The attempt is already logged, and stays so if it fails.
  if (before_open) before_open(path);
  // Scripted failures go by the path as the caller gave it, not by its final target: one set for a
  // link leaves the target readable under its own name.
  if (int failure = CodeFor(open_failures, path)) {
    *code = failure;
    return nullptr;
  }
  if (InMissingDirectory(path)) {
    *code = result_code::kPathNotFound;
    return nullptr;
  }
  const std::string target = FinalTarget(path);
  auto it = files.find(target);
  // The code tells what is absent: "/a/b" gives kPathNotFound while "/a" does not exist, and
  // kFileNotFound once it does.
  if (it == files.end()) {
    *code = directories.count(target)            ? result_code::kAccessDenied
            : !DirectoryExists(ParentOf(target)) ? result_code::kPathNotFound
                                                 : result_code::kFileNotFound;
    return nullptr;
  }
  auto limit = read_failures_after.find(path);
  size_t fail_after = limit == read_failures_after.end() ? SIZE_MAX : limit->second;
  auto identity = identities.find(it->first);
  return std::make_unique<ReadingFile>(
      it->second, fail_after, this,
      identity != identities.end() ? identity->second : MadeUpIdentity(it->first, it->second));
}

std::unique_ptr<File> FakePlatform::Create(const std::string& path, int* code) {
  if (int failure = CodeFor(create_failures, path)) {
    *code = failure;
    return nullptr;
  }
  const std::string target = FinalTarget(path);
  if (directories.count(target)) {
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  if (!DirectoryExists(ParentOf(target))) {
    *code = result_code::kPathNotFound;
    return nullptr;
  }
  // Makes the entry if there is none. An existing file is emptied here, before the first write, so
  // a write that fails later leaves it empty.
  std::string& content = files[target];
  content.clear();
  return std::make_unique<WritingFile>(&content, CodeFor(write_failures, path));
}

bool FakePlatform::WriteStandardError(std::string_view text) {
  if (!standard_error_attached) return false;
  standard_error += text;
  return true;
}

std::unique_ptr<File> FakePlatform::StandardOutput() {
  // Handles append to the same string, so what successive ones write adds up.
  return std::make_unique<WritingFile>(&standard_output, standard_output_failure);
}

std::unique_ptr<File> FakePlatform::CreateBeside(const std::string& path, Placement placement,
                                                 Replacement* replacement, int* code) {
  // With kBesideName a link is itself the thing to be replaced, so its path is only tidied. The
  // other placements go on to the file the links lead to.
  std::string target = placement == Placement::kBesideName ? Spelt(path) : FinalTarget(path);
  *replacement = Replacement{"", target, placement, {}};
  if (int failure = CodeFor(create_failures, path)) {
    *code = failure;
    return nullptr;
  }
  if (InMissingDirectory(target)) {
    *code = result_code::kPathNotFound;
    return nullptr;
  }
  if (placement == Placement::kBesideTargetOrInPlace && devices.count(target)) {
    // A device is opened under its own name and gets no temporary entry, so temp_path stays empty.
    // Create looks up scripted failures again, this time under the target's name.
    return Create(target, code);
  }
  // Refused before a temporary entry is made, so a directory or a protected file leaves nothing
  // behind to clean up.
  if (directories.count(target) || (files.count(target) && write_protected.count(target))) {
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  if (!DirectoryExists(ParentOf(target))) {
    *code = result_code::kPathNotFound;
    return nullptr;
  }
  char suffix[8];
  // The number is padded to six digits because LeftoversOf accepts only names with exactly six
  // characters after the prefix. A counter going from 41 to 42 gives ".plumo-000042".
  std::snprintf(suffix, sizeof suffix, "%06d", ++temp_counter_ % 1000000);
  replacement->temp_path = target + ".plumo-" + suffix;
  created_beside.push_back(path);
  std::string& content = files[replacement->temp_path];
  content.clear();
  return std::make_unique<WritingFile>(&content, CodeFor(write_failures, path),
                                       CodeFor(close_failures, path));
}

int FakePlatform::Replace(const Replacement& replacement) {
  if (replacement.in_place()) return 0;
  // Runs before the checks, so a test can let another file appear at the target between creation
  // and replacement, and the kNewTarget check below sees it.
  if (before_replace) before_replace(replacement);
  // This return and the next leave the temporary entry in files, where LeftoversOf finds it until
  // it is removed.
  if (int failure = CodeFor(replace_failures, replacement.target)) return failure;
  if (replacement.placement == Placement::kNewTarget && files.count(replacement.target)) {
    return result_code::kFileExists;
  }
  // Takes the whole entry out of the map, so the temporary name is gone and the content is moved,
  // not copied. The entry may have been removed in the meantime, by the hook for example, and the
  // target is then left as it was.
  auto node = files.extract(replacement.temp_path);
  if (node.empty()) return result_code::kFileNotFound;
  // The new file takes the place of a link with that name. If the link stayed, FinalTarget would
  // lead past the file just put there.
  links.erase(replacement.target);
  files[replacement.target] = std::move(node.mapped());
  replaced.push_back(replacement.target);
  // locks_held counts the writer locks of all paths, so this says that some lock was held, not
  // that it was the one for this target.
  replaced_under_lock.push_back(locks_held > 0);
  if (!replacement.access_of.empty()) {
    access_taken_from[replacement.target] = FinalTarget(replacement.access_of);
  }
  return 0;
}

std::vector<Leftover> FakePlatform::LeftoversOf(const std::string& path) {
  const std::string prefix = FinalTarget(path) + ".plumo-";
  std::vector<Leftover> found;
  for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix);
       ++it) {
    // For "/a/x", "/a/x.plumo-000042" is reported and "/a/x.plumo-000042.bak" is not. The six
    // characters are not checked to be digits.
    if (it->first.size() != prefix.size() + 6 || links.count(it->first)) continue;
    auto age = file_ages.find(it->first);
    found.push_back({it->first, age == file_ages.end() ? 0 : age->second});
  }
  return found;
}

std::vector<Leftover> FakePlatform::LeftoversOfEach(const std::vector<std::string>& paths) {
  return LeftoversOfEachOnce(paths, [this](const std::string& path) { return LeftoversOf(path); });
}

void FakePlatform::Remove(const std::string& path) {
  // Erases the name itself without following links, so removing a link leaves its target. A name
  // that does not exist is logged as well, and nothing is reported.
  files.erase(path);
  links.erase(path);
  removed.push_back(path);
}

namespace {

constexpr std::string_view kFakeShortcutMark = "fake shortcut";

}  // namespace

std::string FakeShortcutBytes(const Shortcut& shortcut) {
  std::string bytes(kFakeShortcutMark);
  for (const std::string* part :
       {&shortcut.target, &shortcut.arguments, &shortcut.working_folder, &shortcut.description}) {
    // A zero character goes before each part, so an empty part still keeps its place. ReadShortcut
    // splits at these zeros, so a part that contains one cannot be read back.
    bytes += '\0' + *part;
  }
  return bytes;
}

int FakePlatform::MakeStartupShortcut(const std::string& name, const Shortcut& shortcut) {
  // Asked before the name is checked, so without a startup folder even an unfit name gives
  // kNotSupported.
  if (!startup_folder) return result_code::kNotSupported;
  if (!IsShortcutFileName(name)) return result_code::kAccessDenied;
  ReplacingFile file(*this, *startup_folder + "/" + name, Placement::kBesideName);
  file.Write(FakeShortcutBytes(shortcut));
  return file.Commit();
}

std::optional<Shortcut> FakePlatform::ReadShortcut(const std::string& path) {
  auto file = files.find(FinalTarget(path));
  if (file == files.end() || CodeFor(open_failures, path)) return std::nullopt;
  std::vector<std::string> parts;
  // The <= matters for an empty last part: when the bytes end in a zero, begin equals the size and
  // one more empty piece is added. With < a shortcut without a description would give four parts
  // and be refused below.
  for (size_t begin = 0; begin <= file->second.size();) {
    size_t end = std::min(file->second.find('\0', begin), file->second.size());
    parts.push_back(file->second.substr(begin, end - begin));
    begin = end + 1;
  }
  if (parts.size() != 5 || parts[0] != kFakeShortcutMark) return std::nullopt;
  return Shortcut{parts[1], parts[2], parts[3], parts[4]};
}

int FakePlatform::AddName(const std::string& path, const std::string& new_name) {
  // The new name is tested as given, without following links, so a link of that name blocks it
  // even when it leads nowhere.
  if (files.count(new_name) || links.count(new_name) || directories.count(new_name) ||
      devices.count(new_name)) {
    return result_code::kFileExists;
  }
  if (auto failure = add_name_failures.find(new_name); failure != add_name_failures.end()) {
    return failure->second;
  }
  auto target = files.find(FinalTarget(path));
  if (target == files.end()) return result_code::kFileNotFound;
  // One file under two names: a later replacement of either by name leaves the other.
  files[new_name] = target->second;
  return 0;
}

int FakePlatform::ListDirectory(const std::string& path, size_t most,
                                std::vector<std::string>* names) {
  std::string directory = FinalTarget(path);
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (files.count(directory) || devices.count(directory)) return result_code::kAccessDenied;
  if (!DirectoryExists(directory)) return result_code::kPathNotFound;
  std::set<std::string> found;
  // The root already ends in a slash, and a second one would match no entry.
  const std::string inside = directory == "/" ? directory : directory + "/";
  auto collect = [&](const auto& held) {
    for (auto it = held.lower_bound(inside); it != held.end(); ++it) {
      const std::string& name = NameOf(*it);
      if (!name.starts_with(inside)) break;
      const std::string rest = name.substr(inside.size());
      // Only the first component below the directory is kept, and the set drops repeats: "/a/b/c"
      // and "/a/b/d" list "b" once under "/a".
      if (!rest.empty()) found.insert(rest.substr(0, rest.find('/')));
    }
  };
  collect(files);
  collect(directories);
  collect(links);
  collect(devices);
  names->clear();
  for (const std::string& name : found) {
    // Names come in sorted order and are cut at `most` with 0 still returned, so a full list does
    // not tell whether there were more.
    if (names->size() == most) break;
    names->push_back(name);
  }
  return 0;
}

std::optional<std::string> FakePlatform::ResolvedPath(const std::string& path) {
  const std::string target = FinalTarget(path);
  if (files.count(target) || devices.count(target) || DirectoryExists(target)) return target;
  return std::nullopt;
}

bool FakePlatform::OwnedByThisUser(const std::string& path) {
  // A path that leads to nothing is not owned, whatever foreign_owned holds.
  return ResolvedPath(path) && foreign_owned.count(FinalTarget(path)) == 0;
}

namespace {

// Counts itself in locks_held while it lives, which Replace uses to note whether a lock was held.
// Such locks do not refuse one another; refusals come from lock_failures and locks_held_elsewhere.
class FakeLock final : public WriterLock {
 public:
  explicit FakeLock(int* held) : held_(held) { ++*held_; }
  ~FakeLock() override { --*held_; }

 private:
  int* held_;
};

}  // namespace

std::unique_ptr<WriterLock> FakePlatform::TryLockWriters(const std::string& path, int* code) {
  if (int failure = CodeFor(lock_failures, FinalTarget(path))) {
    *code = failure;
    return nullptr;
  }
  auto held = locks_held_elsewhere.find(FinalTarget(path));
  if (held != locks_held_elsewhere.end() && held->second != 0) {
    // A positive count is a lock that is let go after that many refusals: 2 refuses twice and
    // grants the third try. A negative count is not lowered, so it refuses every time.
    if (held->second > 0) --held->second;
    *code = result_code::kLockViolation;
    return nullptr;
  }
  return std::make_unique<FakeLock>(&locks_held);
}

namespace {

// Keeps its target in round_locked while it lives, so a second try for the same target is refused
// until this object is destroyed.
class FakeRoundLock final : public RoundLock {
 public:
  FakeRoundLock(std::set<std::string>* locked, std::string target)
      : locked_(locked), target_(std::move(target)) {
    locked_->insert(target_);
  }
  ~FakeRoundLock() override { locked_->erase(target_); }

 private:
  std::set<std::string>* locked_;
  std::string target_;
};

}  // namespace

std::unique_ptr<RoundLock> FakePlatform::TryLockRound(const std::string& path, int milliseconds,
                                                      int* code) {
  const std::string target = FinalTarget(path);
  *code = CodeFor(round_lock_failures, target);
  auto held = round_locks_held_elsewhere.find(target);
  // Reached with a code already set, a scripted failure skips the wait and leaves the count as it
  // is. Otherwise a refusal adds the full wait to pauses instead of sleeping, and uses up one of a
  // positive count.
  if (*code == 0 && ((held != round_locks_held_elsewhere.end() && held->second != 0) ||
                     round_locked.count(target))) {
    if (held != round_locks_held_elsewhere.end() && held->second > 0) --held->second;
    pauses += milliseconds;
    *code = result_code::kLockViolation;
  }
  if (*code != 0) return nullptr;
  return std::make_unique<FakeRoundLock>(&round_locked, target);
}

namespace {

// Plays watch_script against watch_clock, so no real time passes. WaitFor carries out the steps,
// Observe derives further events from what they changed, and pending_ hands events out one at a
// time in order of arrival.
class FakeWatcher final : public Watcher {
 public:
  FakeWatcher(FakePlatform& platform, std::string store)
      : platform_(platform), store_(std::move(store)) {
    platform_.watchers_running.insert(store_);
  }
  ~FakeWatcher() override { platform_.watchers_running.erase(store_); }

  int WatchReads(const std::string& path) override {
    platform_.watched_reads.push_back(path);
    if (platform_.watch_reads_failure) return platform_.watch_reads_failure;
    return Watch(path, WatchEvent::Kind::kRead);
  }
  int WatchChanges(const std::string& path) override {
    platform_.watched_changes.push_back(path);
    return Watch(path, WatchEvent::Kind::kChange);
  }
  void Forget(const std::string& path) override {
    platform_.forgotten.push_back(path);
    std::erase_if(watched_, [&](const Watched& w) { return w.path == path; });
    // Waiting events go together with the watch, or the next Wait would still report a path the
    // caller has given up.
    std::erase_if(pending_, [&](const WatchEvent& event) { return event.path == path; });
  }
  WatchEvent Wait(int64_t milliseconds) override { return WaitFor(milliseconds, true); }
  WatchEvent WaitForStop(int64_t milliseconds) override { return WaitFor(milliseconds, false); }
  int EnterDirectoryOf(const std::string& path) override {
    const std::string directory = path.substr(0, path.find_last_of('/'));
    if (platform_.InMissingDirectory(path)) return result_code::kPathNotFound;
    platform_.working_directory = directory;
    platform_.entered.push_back(directory);
    return platform_.enter_directory_failure;
  }
  int64_t Now() override { return platform_.watch_clock; }
  void Note(std::string_view text) override { platform_.notes.emplace_back(text); }

 private:
  struct Watched {
    std::string path;
    WatchEvent::Kind kind;
    std::string target;
  };

  int Watch(const std::string& path, WatchEvent::Kind kind) {
    // The target is fixed now so that Observe can later notice a link that leads elsewhere. The
    // file need not exist; only a missing directory above it is refused.
    const std::string target = platform_.FinalTarget(path);
    if (platform_.InMissingDirectory(target)) return result_code::kPathNotFound;
    watched_.push_back({path, kind, target});
    return 0;
  }

  WatchEvent WaitFor(int64_t milliseconds, bool with_files) {
    platform_.waits.push_back(milliseconds);
    int64_t& now = platform_.watch_clock;
    const int64_t deadline = milliseconds < 0 ? -1 : now + milliseconds;
    for (;;) {
      // Events already waiting come out before the clock moves or a step runs. WaitForStop passes
      // false, so they stay queued for the next Wait.
      if (with_files && !pending_.empty()) {
        WatchEvent event = pending_.front();
        pending_.erase(pending_.begin());
        return event;
      }
      // A finished script counts as a stop, since a wait without a limit would have nothing left
      // to end it.
      if (next_ == platform_.watch_script.size()) return {WatchEvent::Kind::kStop, ""};
      // A copy: the action may add steps.
      FakePlatform::WatchStep step = platform_.watch_script[next_];
      // A step due exactly at the deadline still runs. With the clock at 100, a wait of 50 and a
      // step at 200, the clock goes to 150, the wait times out and the step is kept for a later
      // call.
      if (deadline >= 0 && step.at > deadline) {
        now = deadline;
        return {WatchEvent::Kind::kTimeout, ""};
      }
      // An overdue step runs at the present time; the clock is not set back to it.
      now = std::max(now, step.at);
      ++next_;
      if (step.action) step.action(platform_);
      // A stop overtakes events that are still queued.
      if (step.event.kind == WatchEvent::Kind::kStop) return step.event;
      if (Watches(step.event)) Queue(step.event);
      Observe();
    }
  }

  bool Watches(const WatchEvent& event) const {
    // A change is also reported for a path watched for reads, but a read is not reported for a
    // path watched only for changes.
    return std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) {
      return w.path == event.path &&
             (w.kind == event.kind || event.kind == WatchEvent::Kind::kChange);
    });
  }

  // What inotify would tell of the action's changes to directories and links.
  void Observe() {
    for (Watched& w : watched_) {
      if (platform_.InMissingDirectory(w.target)) {
        Queue({WatchEvent::Kind::kLost, w.path});
      } else if (w.kind == WatchEvent::Kind::kRead && platform_.FinalTarget(w.path) != w.target) {
        // Storing the new target keeps the same move of the link from being reported again after
        // the next step.
        w.target = platform_.FinalTarget(w.path);
        Queue({WatchEvent::Kind::kChange, w.path});
      }
    }
    // Dropped only after the loss is queued, so it is told once. To hear of that path again the
    // caller must set a new watch.
    std::erase_if(watched_,
                  [&](const Watched& w) { return platform_.InMissingDirectory(w.target); });
  }

  void Queue(const WatchEvent& event) {
    // An event equal to one still waiting is dropped: two changes of one path during WaitForStop
    // come out of the next Wait as one.
    for (const WatchEvent& queued : pending_) {
      if (queued.kind == event.kind && queued.path == event.path) return;
    }
    pending_.push_back(event);
  }

  FakePlatform& platform_;
  std::string store_;
  size_t next_ = 0;
  std::vector<Watched> watched_;
  std::vector<WatchEvent> pending_;
};

}  // namespace

bool FakePlatform::InMissingDirectory(const std::string& path) const {
  for (const std::string& directory : missing_directories) {
    // The slash keeps "/ab" from counting as inside "/a". A missing directory is not inside
    // itself, so a caller that means it too must test it separately, as DirectoryExists does.
    if (path.size() > directory.size() && path.starts_with(directory) &&
        path[directory.size()] == '/') {
      return true;
    }
  }
  return false;
}

std::unique_ptr<Watcher> FakePlatform::StartWatcher(const std::string& store_path, int* code) {
  const std::string store = FinalTarget(store_path);
  // Links are followed first, so two names of one store allow only one watcher between them. A
  // scripted failure takes precedence over the code for a running one.
  if (watchers_running.count(store) || start_watcher_failure) {
    *code = start_watcher_failure ? start_watcher_failure : result_code::kLockViolation;
    return nullptr;
  }
  return std::make_unique<FakeWatcher>(*this, store);
}

int FakePlatform::StopWatcher(const std::string& store_path, int64_t* watcher_pid) {
  const std::string store = FinalTarget(store_path);
  // A watcher scripted as unreached goes on running. Only in this case is watcher_pid written, so
  // a caller must not read it after other results.
  if (auto unreached = watchers_unreached.find(store); unreached != watchers_unreached.end()) {
    *watcher_pid = unreached->second.second;
    return unreached->second.first;
  }
  // Taking the name out lets a new watcher for the store start, and makes a second stop give
  // kFileNotFound.
  return watchers_running.erase(store) ? 0 : result_code::kFileNotFound;
}

namespace {

class FakeShutdownHandling final : public ShutdownHandling {
 public:
  explicit FakeShutdownHandling(std::function<void()>* request) : request_(request) {}
  // Clearing the function is what lets HandleShutdown accept a new handler.
  ~FakeShutdownHandling() override { *request_ = nullptr; }

 private:
  std::function<void()>* request_;
};

}  // namespace

std::unique_ptr<ShutdownHandling> FakePlatform::HandleShutdown(std::function<void()> request) {
  if (shutdown_request) return nullptr;
  shutdown_request = std::move(request);
  return std::make_unique<FakeShutdownHandling>(&shutdown_request);
}

}  // namespace plumo
