/*
 * Reads the store's [Files] keys into a FilesSettings, driven by the table kKeys.
 * ReadFilesSettings asks for the table's keys in one pass, and Apply converts each value found by
 * the type of the member it belongs to. FilesKeyLimit answers from the same table, so both use the
 * same limits.
 */
#include "store/files_settings.h"

#include <variant>

#include "platform/result_codes.h"
#include "store/profile_reader.h"
#include "store/profile_scanner.h"
#include "store/profile_value.h"

namespace plumo {

namespace {

// Each key with the member it sets and, by the member's type, how its text is read,
// and the most characters it keeps: names are used whole. A missing key leaves the
// member's default.
struct Key {
  std::string_view name;
  std::variant<std::string FilesSettings::*, int32_t FilesSettings::*, bool FilesSettings::*>
      member;
  size_t limit = kProfileValueLimit;
};

const Key kKeys[] = {
    {kMailClientKey, &FilesSettings::mail_client, kProfileNameLimit},
    {kSigFileKey, &FilesSettings::sig_file, kProfileNameLimit},
    {kSig2FileKey, &FilesSettings::sig2_file, kProfileNameLimit},
    {kSigsKey, &FilesSettings::sigs},
    {kRevKey, &FilesSettings::rev},
};

// Joins the lambdas into one object whose call operator std::visit picks by the type of the member
// pointer.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The number and boolean readers get the member's present value as their fallback, so "Sigs=abc"
// leaves -1.
void Apply(const Key& key, const std::string& text, FilesSettings& settings) {
  std::visit(
      Overloaded{
          [&](std::string FilesSettings::*m) { settings.*m = text; },
          [&](int32_t FilesSettings::*m) { settings.*m = ParseProfileInteger(text, settings.*m); },
          [&](bool FilesSettings::*m) { settings.*m = ParseProfileBoolean(text, settings.*m); },
      },
      key.member);
}

}  // namespace

size_t FilesKeyLimit(std::string_view key) {
  for (const Key& known : kKeys) {
    if (EqualsIgnoringCase(known.name, key)) return known.limit;
  }
  return kProfileValueLimit;
}

FilesSettings ReadFilesSettings(FileSystem& files, const std::string& store_path,
                                int* read_failure) {
  std::vector<ProfileKey> keys;
  for (const Key& key : kKeys) keys.push_back({key.name, key.limit});
  int code = 0;
  std::unique_ptr<File> file = files.OpenForReading(store_path, &code);
  if (!file) {
    if (read_failure) {
      // A missing folder is reported like a missing file, so callers test one code for "no store".
      const bool gone = code == result_code::kFileNotFound || code == result_code::kPathNotFound;
      *read_failure = gone ? result_code::kFileNotFound : code;
    }
    return FilesSettings();
  }
  auto values = ReadProfileKeys(file.get(), kFilesSection, keys, read_failure);
  file->Close();
  FilesSettings settings;
  // The values come in the order of `keys`, and so of kKeys. An empty value, as in "SigFile=", is
  // still applied and clears the default.
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]) Apply(kKeys[i], *values[i], settings);
  }
  return settings;
}

}  // namespace plumo
