/*
 * Checks what kind of thing the path is, then reads an ordinary file buffer by buffer, leaving
 * content in *text only for kRead.
 */
#include "clients/bounded_read.h"

#include <memory>

#include "platform/result_codes.h"

namespace plumo {

ReadOutcome ReadBounded(FileSystem& files, const std::string& path, size_t most, std::string* text,
                        int* code) {
  int failure = 0;
  text->clear();
  if (code) *code = 0;
  switch (files.KindOf(path)) {
    case FileSystem::Kind::kNothing:
      return ReadOutcome::kMissing;
    case FileSystem::Kind::kOther:
      if (code) *code = result_code::kAccessDenied;
      return ReadOutcome::kFailed;
    case FileSystem::Kind::kOrdinaryFile:
      break;
  }
  std::unique_ptr<File> file = files.OpenForReading(path, &failure);
  if (!file) {
    if (code) *code = failure;
    // A file that vanishes between KindOf and the open counts as missing too, though *code then
    // holds the failure.
    const bool missing =
        failure == result_code::kFileNotFound || failure == result_code::kPathNotFound;
    return missing ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  char buffer[16384];
  for (;;) {
    const std::ptrdiff_t read = file->Read(buffer, sizeof buffer, &failure);
    if (read < 0) {
      if (code) *code = failure;
      text->clear();
      return ReadOutcome::kFailed;
    }
    if (read == 0) break;
    // Tested before the append, so *text never outgrows `most`: with 65536, four full buffers fit
    // exactly and one more byte gives kTooLarge.
    if (text->size() + static_cast<size_t>(read) > most) {
      text->clear();
      return ReadOutcome::kTooLarge;
    }
    text->append(buffer, static_cast<size_t>(read));
  }
  file->Close();
  return ReadOutcome::kRead;
}

}  // namespace plumo
