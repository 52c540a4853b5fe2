/*
 * Streams the old text through a key setter into a replacement file, which takes the target's
 * place only at the commit. Each failure returns before that, so a partly copied text is never
 * committed.
 */
#include "store/profile_writer.h"

#include <memory>

#include "platform/copy_range.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/profile_key_setter.h"

namespace plumo {

namespace {

// Passes the whole of `in` through `setter`; returns the first read failure.
int CopyThrough(File* in, ProfileKeySetter& setter) {
  if (in) {
    if (int code = CopyToEnd(*in, [&](std::string_view piece) { setter.Put(piece); }).code) {
      return code;
    }
  }
  setter.Finish();
  return 0;
}

}  // namespace

int WriteProfileString(FileSystem& files, const std::string& path, std::string_view section,
                       std::string_view key, std::string_view value) {
  int code = 0;
  std::unique_ptr<File> in = files.OpenForReading(path, &code);
  // A file that is not there leaves `in` null, which CopyThrough treats as empty text.
  if (!in && code != result_code::kFileNotFound) return code;
  ReplacingFile out(files, path, Placement::kBesideTarget);
  if (out.failure() != 0) return out.failure();
  ProfileKeySetter setter(section, key, value, out.output());
  code = CopyThrough(in.get(), setter);
  // Closed before the commit replaces the file at the same path.
  if (in) in->Close();
  if (code != 0) return code;
  return out.Commit();
}

}  // namespace plumo
