#include "store/profile_writer.h"

#include <memory>

#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/profile_key_setter.h"

namespace plumo {

namespace {

constexpr size_t kProfileCopyChunk = 64 * 1024;

// Passes the whole of `in` through `setter`; returns the first read failure.
int CopyThrough(File* in, ProfileKeySetter& setter) {
  std::unique_ptr<char[]> chunk(new char[kProfileCopyChunk]);
  while (in) {
    int code = 0;
    std::ptrdiff_t got = in->Read(chunk.get(), kProfileCopyChunk, &code);
    if (got < 0) return code ? code : result_code::kDiskRead;
    if (got == 0) break;
    setter.Put(std::string_view(chunk.get(), static_cast<size_t>(got)));
  }
  setter.Finish();
  return 0;
}

}  // namespace

int WriteProfileString(FileSystem& files, const std::string& path, std::string_view section,
                       std::string_view key, std::string_view value) {
  int code = 0;
  std::unique_ptr<File> in = files.OpenForReading(path, &code);
  if (!in && code != result_code::kFileNotFound) return code;
  ReplacingFile out(files, path, Placement::kBesideTarget);
  if (out.failure() != 0) return out.failure();
  ProfileKeySetter setter(section, key, value, out.output());
  code = CopyThrough(in.get(), setter);
  if (in) in->Close();
  if (code != 0) return code;
  return out.Commit();
}

}  // namespace plumo
