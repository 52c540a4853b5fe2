#include "platform/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/result_codes.h"

namespace plumo {

namespace {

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
    if (position_ >= fail_after_) {
      *code = result_code::kDiskRead;
      return -1;
    }
    size_t count = std::min({size, content_.size() - std::min(position_, content_.size()),
                             fail_after_ - position_, platform_->read_piece_size});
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

std::string FakePlatform::FinalTarget(const std::string& path) const {
  std::string target = path;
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
  if (links.count(target) || directories.count(target) || devices.count(target)) return Kind::kOther;
  return files.count(target) ? Kind::kOrdinaryFile : Kind::kNothing;
}

std::optional<FileIdentity> FakePlatform::IdentityOf(const std::string& path) {
  std::string target = FinalTarget(path);
  if (auto it = identities.find(target); it != identities.end()) return it->second;
  auto file = files.find(target);
  if (file == files.end() && directories.count(target) == 0) return std::nullopt;
  if (file == files.end()) return FileIdentity{1, std::hash<std::string>()(target), 0, 0};
  return MadeUpIdentity(target, file->second);
}

std::unique_ptr<File> FakePlatform::OpenForReading(const std::string& path, int* code) {
  opened.push_back(path);
  if (before_open) before_open(path);
  if (int failure = CodeFor(open_failures, path)) {
    *code = failure;
    return nullptr;
  }
  auto it = files.find(FinalTarget(path));
  if (it == files.end()) {
    *code = directories.count(path) ? result_code::kAccessDenied : result_code::kFileNotFound;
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
  if (directories.count(path)) {
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  std::string& content = files[FinalTarget(path)];
  content.clear();
  return std::make_unique<WritingFile>(&content, CodeFor(write_failures, path));
}

bool FakePlatform::WriteStandardError(std::string_view text) {
  if (!standard_error_attached) return false;
  standard_error += text;
  return true;
}

std::unique_ptr<File> FakePlatform::StandardOutput() {
  return std::make_unique<WritingFile>(&standard_output, standard_output_failure);
}

std::unique_ptr<File> FakePlatform::CreateBeside(const std::string& path, Placement placement,
                                                 Replacement* replacement, int* code) {
  std::string target = placement == Placement::kBesideName ? path : FinalTarget(path);
  *replacement = Replacement{"", target, placement};
  if (int failure = CodeFor(create_failures, path)) {
    *code = failure;
    return nullptr;
  }
  if (placement == Placement::kBesideTargetOrInPlace && devices.count(target)) {
    return Create(target, code);
  }
  if (directories.count(target)) {
    *code = result_code::kAccessDenied;
    return nullptr;
  }
  replacement->temp_path = target + ".plumo-" + std::to_string(++temp_counter_);
  created_beside.push_back(path);
  std::string& content = files[replacement->temp_path];
  content.clear();
  return std::make_unique<WritingFile>(&content, CodeFor(write_failures, path),
                                       CodeFor(close_failures, path));
}

int FakePlatform::Replace(const Replacement& replacement) {
  if (replacement.in_place()) return 0;
  if (before_replace) before_replace(replacement);
  if (int failure = CodeFor(replace_failures, replacement.target)) return failure;
  if (replacement.placement == Placement::kNewTarget && files.count(replacement.target)) {
    return result_code::kFileExists;
  }
  auto node = files.extract(replacement.temp_path);
  if (node.empty()) return result_code::kFileNotFound;
  links.erase(replacement.target);
  files[replacement.target] = std::move(node.mapped());
  replaced.push_back(replacement.target);
  replaced_under_lock.push_back(locks_held > 0);
  return 0;
}

void FakePlatform::Remove(const std::string& path) {
  files.erase(path);
  links.erase(path);
}

int FakePlatform::AddName(const std::string& path, const std::string& new_name) {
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

namespace {

class FakeLock final : public WriterLock {
 public:
  explicit FakeLock(int* held) : held_(held) { ++*held_; }
  ~FakeLock() override { --*held_; }

 private:
  int* held_;
};

}  // namespace

std::unique_ptr<WriterLock> FakePlatform::TryLockWriters(const std::string& path, int* code) {
  auto held = locks_held_elsewhere.find(FinalTarget(path));
  if (held != locks_held_elsewhere.end() && held->second != 0) {
    if (held->second > 0) --held->second;
    *code = result_code::kLockViolation;
    return nullptr;
  }
  return std::make_unique<FakeLock>(&locks_held);
}

namespace {

class FakeWatcher final : public Watcher {
 public:
  FakeWatcher(FakePlatform& platform, std::string store)
      : platform_(platform), store_(std::move(store)) {
    platform_.watchers_running.insert(store_);
  }
  ~FakeWatcher() override { platform_.watchers_running.erase(store_); }

  int WatchReads(const std::string& path) override {
    platform_.watched_reads.push_back(path);
    return platform_.watch_reads_failure;
  }
  int WatchChanges(const std::string& path) override {
    platform_.watched_changes.push_back(path);
    return 0;
  }
  WatchEvent Wait(int64_t milliseconds) override {
    platform_.waits.push_back(milliseconds);
    if (next_ == platform_.watch_script.size()) return {WatchEvent::Kind::kStop, ""};
    // A copy: the action may add steps.
    FakePlatform::WatchStep step = platform_.watch_script[next_];
    int64_t& now = platform_.watch_clock;
    if (milliseconds >= 0 && step.at > now + milliseconds) {
      now += milliseconds;
      return {WatchEvent::Kind::kTimeout, ""};
    }
    now = std::max(now, step.at);
    ++next_;
    if (step.action) step.action(platform_);
    return step.event;
  }
  int64_t Now() override { return platform_.watch_clock; }
  void Note(std::string_view text) override { platform_.notes.emplace_back(text); }

 private:
  FakePlatform& platform_;
  std::string store_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<Watcher> FakePlatform::StartWatcher(const std::string& store_path, int* code) {
  const std::string store = FinalTarget(store_path);
  if (watchers_running.count(store)) {
    *code = result_code::kLockViolation;
    return nullptr;
  }
  return std::make_unique<FakeWatcher>(*this, store);
}

int FakePlatform::StopWatcher(const std::string& store_path) {
  return watchers_running.erase(FinalTarget(store_path)) ? 0 : result_code::kFileNotFound;
}

}  // namespace plumo
