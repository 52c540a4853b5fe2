#include "store/profile_writer.h"

#include <memory>
#include <utility>

#include "platform/result_codes.h"
#include "store/line_ends.h"
#include "store/profile_scanner.h"

namespace plumo {

namespace {

// Buffers what goes to the new file and keeps its first failure.
class Output {
 public:
  explicit Output(File* file) : file_(file) {}
  void Append(std::string_view bytes) {
    buffer_.append(bytes);
    if (!bytes.empty()) ends_line_ = bytes.back() == '\n' || bytes.back() == '\r';
    if (buffer_.size() >= 64 * 1024) Flush();
  }
  // Ends the last line with `line_end` unless the output is empty or already ends one.
  void StartLine(std::string_view line_end) {
    if (!ends_line_) Append(line_end);
  }
  int Finish() {
    Flush();
    return code_;
  }

 private:
  void Flush() {
    if (code_ == 0 && !buffer_.empty()) code_ = file_->Write(buffer_);
    buffer_.clear();
  }
  File* file_;
  std::string buffer_;
  bool ends_line_ = true;
  int code_ = 0;
};

enum class Place { kBeforeSection, kInSection, kDone };

// Copies `in` to `out` with the key set; returns the first read failure.
//
// Lines that are added end as the line before them does. The store is read as text
// lines too, which end at CR alone: a CR after an LF-only line would split that text
// line and could make a new section line of its second half.
int CopyWithKey(File* in, Output& out, std::string_view section, std::string_view key,
                std::string_view value) {
  const std::string key_text = std::string(key) + "=" + std::string(value);
  std::string line_end = "\r\n";
  int failure = 0;
  ProfileScanner scanner(in, &failure, 64 * 1024);
  Place place = Place::kBeforeSection;
  auto copy = [&out](std::string_view bytes) { out.Append(bytes); };
  bool first_line = true;
  while (scanner.NextLine()) {
    // A byte-order mark is the user's byte too: written back, it keeps the next bytes
    // from being taken for one.
    if (std::exchange(first_line, false) && scanner.skipped_byte_order_mark()) {
      out.Append(kByteOrderMark);
    }
    ProfileLine line = ClassifyProfileLine(scanner.head(), scanner.complete());
    bool is_section = line.kind == ProfileLine::Kind::kSection;
    if (place == Place::kInSection && is_section) {
      out.Append(key_text);
      out.Append(line_end);
      place = Place::kDone;
    } else if (place == Place::kInSection && line.kind == ProfileLine::Kind::kKey &&
               EqualsIgnoringCase(line.name, key)) {
      out.Append(std::string_view(scanner.head()).substr(0, line.value_start));
      out.Append(value);
      std::string_view end = scanner.FinishLine().line_end;
      out.Append(end);
      if (!end.empty()) line_end = end;
      place = Place::kDone;
      continue;
    } else if (place == Place::kBeforeSection && is_section &&
               EqualsIgnoringCase(line.name, section)) {
      place = Place::kInSection;
    }
    out.Append(scanner.head());
    std::string_view end = scanner.FinishLine(copy).line_end;
    if (!end.empty()) line_end = end;
  }
  if (first_line && scanner.skipped_byte_order_mark()) out.Append(kByteOrderMark);
  if (place != Place::kDone) {
    out.StartLine(line_end);
    if (place == Place::kBeforeSection) {
      out.Append("[");
      out.Append(section);
      out.Append("]");
      out.Append(line_end);
    }
    out.Append(key_text);
    out.Append(line_end);
  }
  return failure;
}

}  // namespace

int WriteProfileString(FileSystem& files, const std::string& path, std::string_view section,
                       std::string_view key, std::string_view value) {
  int code = 0;
  std::unique_ptr<File> in = files.OpenForReading(path, &code);
  if (!in && code != result_code::kFileNotFound) return code;
  Replacement replacement;
  std::unique_ptr<File> out =
      files.CreateBeside(path, Placement::kBesideTarget, &replacement, &code);
  if (!out) return code;
  Output output(out.get());
  code = CopyWithKey(in.get(), output, section, key, value);
  int write_code = output.Finish();
  if (code == 0) code = write_code;
  int close_code = out->Close();
  if (code == 0) code = close_code;
  if (in) in->Close();
  if (code == 0) code = files.Replace(replacement);
  if (code != 0) Discard(files, replacement);
  return code;
}

}  // namespace plumo
