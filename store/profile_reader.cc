/*
 * Looks up keys and sections in a profile in one pass over its lines. ProfileScanner delivers the
 * head of each line, ClassifyProfileLine judges it, and ValueOf cuts a matching key's value out of
 * the head, using the line's true end from FinishLine. The overloads that take a path open and
 * close the file themselves; those that take a File leave it open.
 */
#include "store/profile_reader.h"

#include <algorithm>

#include "platform/result_codes.h"
#include "store/profile_scanner.h"
#include "store/utf8.h"

namespace plumo {

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The head may hold only the start of a long line, so the value's length comes from `rest`, which
// covers the whole line without its trailing blanks. In Sigs=" 2 " the value runs from 5 to 10,
// and removing the quotes leaves the 2 with a blank on either side.
std::string ValueOf(const std::string& head, size_t value_start, const LineRest& rest,
                    size_t limit) {
  // A value of blanks alone ends before it starts: for "Sigs=" and two blanks significant_end is 5
  // and value_start 7, and the unsigned difference would wrap.
  uint64_t length = rest.significant_end > value_start ? rest.significant_end - value_start : 0;
  std::string_view value(head);
  value = value.substr(std::min(value_start, head.size()));
  bool whole = value_start + length <= head.size();
  value = value.substr(0, static_cast<size_t>(std::min<uint64_t>(value.size(), length)));
  // At least two bytes, so that a lone quote does not pair with itself.
  if (length >= 2 && !value.empty() && IsQuote(value.front()) &&
      rest.last_significant == value.front()) {
    value.remove_prefix(1);
    // Otherwise the closing quote lies past the head and is not in `value`.
    if (whole) value.remove_suffix(1);
  }
  return std::string(value.substr(0, PrefixLength(value, std::min(limit, kLongestProfileValue))));
}

}  // namespace

std::vector<std::optional<std::string>> ReadProfileKeys(File* file, std::string_view section,
                                                        const std::vector<ProfileKey>& keys,
                                                        int* read_failure) {
  std::vector<std::optional<std::string>> values(keys.size());
  size_t missing = keys.size();
  int failure = 0;
  ProfileScanner scanner(file, &failure);
  bool in_section = false;
  while (missing > 0 && scanner.NextLine()) {
    ProfileLine line = ClassifyProfileLine(scanner.head(), scanner.complete());
    if (line.kind == ProfileLine::Kind::kSection) {
      // Any further header ends the search, even one that repeats the name.
      if (in_section) break;
      in_section = EqualsIgnoringCase(line.name, section);
      continue;
    }
    if (!in_section || line.kind != ProfileLine::Kind::kKey) continue;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (values[i] || !EqualsIgnoringCase(line.name, keys[i].name)) continue;
      values[i] = ValueOf(scanner.head(), line.value_start, scanner.FinishLine(), keys[i].limit);
      --missing;
      break;
    }
  }
  if (read_failure) *read_failure = failure;
  return values;
}

namespace {

// The first bytes of a file, as a file of its own.
class FileStart final : public File {
 public:
  FileStart(File* file, uint64_t size) : file_(file), left_(size) {}
  std::ptrdiff_t Read(char* data, size_t size, int* code) override {
    std::ptrdiff_t got =
        file_->Read(data, static_cast<size_t>(std::min<uint64_t>(size, left_)), code);
    // Counts the bytes received, not those asked for, so a short read does not use up the
    // allowance.
    if (got > 0) left_ -= static_cast<uint64_t>(got);
    return got;
  }
  int Write(std::string_view) override { return result_code::kAccessDenied; }
  int Seek(uint64_t) override { return result_code::kAccessDenied; }
  int Close() override { return 0; }

 private:
  File* file_;
  uint64_t left_;
};

}  // namespace

// *failure must be 0 on entry, because the scanner keeps a code that is already there.
bool HasProfileSection(File* file, std::string_view section, uint64_t end, int* failure) {
  FileStart start(file, end);
  ProfileScanner scanner(&start, failure);
  while (scanner.NextLine()) {
    ProfileLine line = ClassifyProfileLine(scanner.head(), scanner.complete());
    if (line.kind == ProfileLine::Kind::kSection && EqualsIgnoringCase(line.name, section)) {
      return true;
    }
  }
  return false;
}

std::vector<std::optional<std::string>> ReadProfileKeys(FileSystem& files, const std::string& path,
                                                        std::string_view section,
                                                        const std::vector<ProfileKey>& keys,
                                                        int* read_failure) {
  int code = 0;
  std::unique_ptr<File> file = files.OpenForReading(path, &code);
  // A file that did not open goes in as null, which the scanner treats as empty; *read_failure
  // then gets 0.
  auto values = ReadProfileKeys(file.get(), section, keys, read_failure);
  if (file) file->Close();
  return values;
}

namespace {

std::vector<ProfileKey> WithValueLimit(const std::vector<std::string_view>& keys) {
  std::vector<ProfileKey> limited;
  for (std::string_view key : keys) limited.push_back({key});
  return limited;
}

}  // namespace

std::vector<std::optional<std::string>> ReadProfileStrings(
    File* file, std::string_view section, const std::vector<std::string_view>& keys) {
  return ReadProfileKeys(file, section, WithValueLimit(keys));
}

std::vector<std::optional<std::string>> ReadProfileStrings(
    FileSystem& files, const std::string& path, std::string_view section,
    const std::vector<std::string_view>& keys) {
  return ReadProfileKeys(files, path, section, WithValueLimit(keys));
}

}  // namespace plumo
