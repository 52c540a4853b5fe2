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

// Writes the new store beside the old one and moves it into place only when it is
// complete. Returns the entry count, or nullopt after showing why it failed.
std::optional<int64_t> WriteStore(Platform& platform, const std::string& store_path) {
  int code = 0;
  std::unique_ptr<File> data_file = platform.OpenForReading(std::string(kDataFileName), &code);
  if (!data_file) {
    ShowFailure(platform, "Plumo.dat was not found!");
    return std::nullopt;
  }
  std::string temp_path;
  std::unique_ptr<File> store_file = platform.CreateBeside(store_path, &temp_path, &code);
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
  } else if ((code = platform.Replace(temp_path, store_path)) != 0) {
    failure = IoErrorText(code);
  }
  if (failure) {
    platform.Remove(temp_path);
    ShowFailure(platform, *failure);
    return std::nullopt;
  }
  return conversion.entries;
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
  std::optional<int64_t> entries = WriteStore(platform, store_path);
  if (!entries) return 1;
  if (WriteProfileString(platform, store_path, kFilesSection, kSigsKey,
                         std::to_string(*entries)) != 0) {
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
