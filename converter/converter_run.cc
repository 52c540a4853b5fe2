#include "converter/converter_run.h"

#include "converter/conversion.h"
#include "store/files_settings.h"
#include "store/path.h"
#include "store/pending_result.h"
#include "store/product.h"
#include "store/profile_writer.h"

namespace plumo {

namespace {

constexpr std::string_view kUnchanged = "\rPlumo.ini was left unchanged.";

void ShowFailure(Platform& platform, const std::string& text) {
  platform.ShowMessage(ConverterCaption(), text + std::string(kUnchanged), MessageStyle::kWarning);
}

std::string IoErrorText(int code) {
  return "An I/O error occured.  Error#: " + std::to_string(code);
}

// The converted store, written beside the old one, and what it found.
struct Converted {
  std::string temp_path;
  int64_t entries = 0;
};

// Returns nullopt after showing why the conversion failed; nothing is left behind.
std::optional<Converted> Convert(Platform& platform, const std::string& store_path) {
  int code = 0;
  std::unique_ptr<File> data_file = platform.OpenForReading(std::string(kDataFileName), &code);
  if (!data_file) {
    ShowFailure(platform, "Plumo.dat was not found!");
    return std::nullopt;
  }
  Converted converted;
  std::unique_ptr<File> store_file = platform.CreateBeside(store_path, &converted.temp_path, &code);
  if (!store_file) {
    ShowFailure(platform, IoErrorText(code));
    return std::nullopt;
  }
  PendingResult result;
  TextReader data(std::move(data_file), &result);
  TextWriter store(std::move(store_file), &result);
  Conversion conversion = ConvertDataFile(data, store);
  data.Close();
  store.Close();
  std::optional<std::string> failure;
  if ((code = result.Examine()) != 0) {
    failure = IoErrorText(code);
  } else if (!conversion.found_body) {
    failure = "Plumo.dat has no [Body] section!";
  }
  if (failure) {
    platform.Remove(converted.temp_path);
    ShowFailure(platform, *failure);
    return std::nullopt;
  }
  converted.entries = conversion.entries;
  return converted;
}

}  // namespace

std::string ConverterCaption() { return "Plumo95 1.x to 2.0 " + std::string(kCopyrightNotice); }

int RunConverter(Platform& platform) {
  std::optional<std::string> directory = platform.WorkingDirectory();
  if (!directory) {
    ShowFailure(platform, "Plumo.dat was not found!");
    return 1;
  }
  const std::string store_path = JoinPath(*directory, kStoreName, platform.PathSeparator());
  std::optional<Converted> converted = Convert(platform, store_path);
  if (!converted) return 1;
  // Sigs is set before the new store takes the old one's place, so that the store
  // changes from the old to the finished one in one step.
  int sigs_code = WriteProfileString(platform, converted->temp_path, kFilesSection, kSigsKey,
                                     std::to_string(converted->entries));
  if (int code = platform.Replace(converted->temp_path, store_path)) {
    platform.Remove(converted->temp_path);
    ShowFailure(platform, IoErrorText(code));
    return 1;
  }
  if (sigs_code != 0) {
    platform.ShowMessage("Application Error", "Unable to write to " + store_path,
                         MessageStyle::kSystemError);
    return 1;
  }
  platform.ShowMessage(ConverterCaption(),
                       "Conversion complete!\rTime Interval setting was not copied.\r"
                       "Use Plumo Editor for modifications.",
                       MessageStyle::kWarning);
  return 0;
}

}  // namespace plumo
