#include "converter/converter_run.h"

#include <optional>
#include <string>

#include "converter/conversion.h"
#include "converter/messages.h"
#include "converter/store_backup.h"
#include "platform/buffered_output.h"
#include "platform/lock_writers.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/files_settings.h"
#include "store/path.h"
#include "store/pending_result.h"
#include "store/profile_key_setter.h"

namespace plumo {

namespace {

// Converts `data` from its start, writing the store's lines to `out`.
Conversion ConvertFromStart(TextReader& data, BufferedOutput& out, PendingResult& result) {
  data.Seek(0);
  TextWriter store(out, &result);
  return ConvertDataFile(data, store);
}

// Writes the converted store in the place of `store_path`. Sigs is set while the store is
// written, from a first read that only counts, so that the store changes from the old
// to the finished one in one step. On failure every file is as it was.
// A store that was there is first kept as Plumo.ini.bak: a data file of two entries
// would otherwise replace a store of hundreds with no way back. Without that backup
// the store is not replaced.
std::optional<ConversionFailure> Convert(FileSystem& files, const std::string& store_path,
                                         bool* backed_up) {
  const std::string data_path(kDataFileName);
  // A FIFO or a device is no data file: reading one could wait for ever.
  if (!files.IsOrdinaryFile(data_path)) {
    return ConversionFailure{ConversionFailure::Kind::kDataFileMissing};
  }
  int code = 0;
  std::unique_ptr<File> data_file = files.OpenForReading(data_path, &code);
  if (!data_file) return ConversionFailure{ConversionFailure::Kind::kDataFileMissing};
  PendingResult result;
  TextReader data(std::move(data_file), &result);
  BufferedOutput nowhere(nullptr);
  const Conversion counted = ConvertFromStart(data, nowhere, result);
  if ((code = result.Examine()) != 0)
    return ConversionFailure{ConversionFailure::Kind::kIoError, code};
  if (!counted.found_body) return ConversionFailure{ConversionFailure::Kind::kNoBody};

  ReplacingFile store(files, store_path, Placement::kBesideTarget);
  if (store.failure() != 0)
    return ConversionFailure{ConversionFailure::Kind::kIoError, store.failure()};
  ProfileKeySetter sigs_setter(kFilesSection, kSigsKey, std::to_string(counted.entries),
                               store.output());
  BufferedOutput lines(&sigs_setter);
  const Conversion written = ConvertFromStart(data, lines, result);
  data.Close();
  lines.Flush();
  result.Record(sigs_setter.Close());
  if ((code = result.Examine()) != 0)
    return ConversionFailure{ConversionFailure::Kind::kIoError, code};
  // The data file changed between the two reads: the count would be wrong.
  if (written.entries != counted.entries || !written.found_body) {
    return ConversionFailure{ConversionFailure::Kind::kIoError, result_code::kDiskRead};
  }
  if (files.KindOf(store_path) != FileSystem::Kind::kNothing) {
    if ((code = BackUpStore(files, store_path, store_path + kBackupSuffix)) != 0) {
      return ConversionFailure{ConversionFailure::Kind::kBackupFailed, code};
    }
    *backed_up = true;
  }
  if ((code = store.Commit()) != 0) {
    // The store is as it was: a second name for it would only mislead.
    if (*backed_up) files.Remove(store_path + kBackupSuffix);
    *backed_up = false;
    return ConversionFailure{ConversionFailure::Kind::kIoError, code};
  }
  return std::nullopt;
}

void ShowFailure(Platform& platform, const ConversionFailure& failure) {
  platform.ShowMessage(ConverterCaption(), MessageText(failure), MessageStyle::kWarning);
}

// The store is replaced only when it is an ordinary file (or there is none yet), and by
// one writer at a time.
std::optional<ConversionFailure> ConvertLocked(Platform& platform, const std::string& store_path,
                                               bool* backed_up) {
  if (platform.KindOf(store_path) == FileSystem::Kind::kOther) {
    return ConversionFailure{ConversionFailure::Kind::kIoError, result_code::kAccessDenied};
  }
  // Before the lock, which leaves its file: a run in the wrong folder leaves nothing.
  if (!platform.IsOrdinaryFile(std::string(kDataFileName))) {
    return ConversionFailure{ConversionFailure::Kind::kDataFileMissing};
  }
  int code = 0;
  std::unique_ptr<WriterLock> lock = LockWriters(platform, store_path, nullptr, &code);
  if (!lock) return ConversionFailure{ConversionFailure::Kind::kIoError, code};
  return Convert(platform, store_path, backed_up);
}

}  // namespace

int RunConverter(Platform& platform) {
  std::optional<std::string> store_path = StorePathInWorkingDirectory(platform);
  if (!store_path) {
    ShowFailure(platform, {ConversionFailure::Kind::kDataFileMissing});
    return 1;
  }
  bool backed_up = false;
  if (auto failure = ConvertLocked(platform, *store_path, &backed_up)) {
    ShowFailure(platform, *failure);
    return 1;
  }
  platform.ShowMessage(ConverterCaption(), CompletionText(), MessageStyle::kWarning);
  if (backed_up) platform.WriteStandardError(BackupNote());
  return 0;
}

}  // namespace plumo
