#include "converter/converter_run.h"

#include <optional>
#include <variant>

#include "converter/conversion.h"
#include "converter/conversion_failure.h"
#include "store/files_settings.h"
#include "store/path.h"
#include "store/pending_result.h"
#include "store/profile_writer.h"

namespace plumo {

namespace {

// The converted store, written beside the old one, and what it found.
struct Converted {
  Replacement store;
  int64_t entries = 0;
};

// Writes the converted store beside `store_path`. On failure nothing is left behind.
std::variant<Converted, ConversionFailure> Convert(FileSystem& files,
                                                   const std::string& store_path) {
  const std::string data_path(kDataFileName);
  // A FIFO or a device is no data file: reading one could wait for ever.
  if (!files.IsOrdinaryFile(data_path)) {
    return ConversionFailure{ConversionFailure::Kind::kDataFileMissing};
  }
  int code = 0;
  std::unique_ptr<File> data_file = files.OpenForReading(data_path, &code);
  if (!data_file) return ConversionFailure{ConversionFailure::Kind::kDataFileMissing};
  Converted converted;
  std::unique_ptr<File> store_file =
      files.CreateBeside(store_path, Placement::kBesideTarget, &converted.store, &code);
  if (!store_file) return ConversionFailure{ConversionFailure::Kind::kIoError, code};
  PendingResult result;
  TextReader data(std::move(data_file), &result);
  TextWriter store(std::move(store_file), &result);
  Conversion conversion = ConvertDataFile(data, store);
  data.Close();
  store.Close();
  std::optional<ConversionFailure> failure;
  if ((code = result.Examine()) != 0) {
    failure = ConversionFailure{ConversionFailure::Kind::kIoError, code};
  } else if (!conversion.found_body) {
    failure = ConversionFailure{ConversionFailure::Kind::kNoBody};
  }
  if (failure) {
    Discard(files, converted.store);
    return *failure;
  }
  converted.entries = conversion.entries;
  return converted;
}

void ShowFailure(Platform& platform, const ConversionFailure& failure) {
  platform.ShowMessage(ConverterCaption(), MessageText(failure), MessageStyle::kWarning);
}

}  // namespace

int RunConverter(Platform& platform) {
  std::optional<std::string> store_path = StorePathInWorkingDirectory(platform);
  if (!store_path) {
    ShowFailure(platform, {ConversionFailure::Kind::kDataFileMissing});
    return 1;
  }
  auto outcome = Convert(platform, *store_path);
  if (auto* failure = std::get_if<ConversionFailure>(&outcome)) {
    ShowFailure(platform, *failure);
    return 1;
  }
  const Converted& converted = std::get<Converted>(outcome);
  // Sigs is set before the new store takes the old one's place, so that the store
  // changes from the old to the finished one in one step. The new store gets the old
  // one's access rights only then, so that they cannot keep this write out.
  int sigs_code = WriteProfileString(platform, converted.store.temp_path, kFilesSection, kSigsKey,
                                     std::to_string(converted.entries));
  if (int code = platform.Replace(converted.store)) {
    Discard(platform, converted.store);
    ShowFailure(platform, {ConversionFailure::Kind::kIoError, code});
    return 1;
  }
  if (sigs_code != 0) {
    platform.ShowMessage(kApplicationErrorCaption, CountNotWrittenText(*store_path),
                         MessageStyle::kSystemError);
    return 1;
  }
  platform.ShowMessage(ConverterCaption(), CompletionText(), MessageStyle::kWarning);
  return 0;
}

}  // namespace plumo
