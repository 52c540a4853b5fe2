#include "store/files_settings.h"

#include <variant>

#include "store/profile_reader.h"
#include "store/profile_value.h"

namespace plumo {

namespace {

// Each key with the member it sets and, by the member's type, how its text is read.
// A missing key leaves the member's default.
struct Key {
  std::string_view name;
  std::variant<std::string FilesSettings::*, int32_t FilesSettings::*, bool FilesSettings::*>
      member;
};

const Key kKeys[] = {
    {"MailClient", &FilesSettings::mail_client},
    {"SigFile", &FilesSettings::sig_file},
    {"Sig2File", &FilesSettings::sig2_file},
    {kSigsKey, &FilesSettings::sigs},
    {"Rev", &FilesSettings::rev},
};

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void Apply(const Key& key, const std::string& text, FilesSettings& settings) {
  std::visit(Overloaded{
                 [&](std::string FilesSettings::*m) { settings.*m = text; },
                 [&](int32_t FilesSettings::*m) {
                   settings.*m = ParseProfileInteger(text, settings.*m);
                 },
                 [&](bool FilesSettings::*m) {
                   settings.*m = ParseProfileBoolean(text, settings.*m);
                 },
             },
             key.member);
}

}  // namespace

FilesSettings ReadFilesSettings(FileSystem& files, const std::string& store_path) {
  std::vector<std::string_view> names;
  for (const Key& key : kKeys) names.push_back(key.name);
  auto values = ReadProfileStrings(files, store_path, kFilesSection, names);
  FilesSettings settings;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]) Apply(kKeys[i], *values[i], settings);
  }
  return settings;
}

}  // namespace plumo
