#include "store/files_settings.h"

#include "store/profile_reader.h"
#include "store/profile_value.h"

namespace plumo {

FilesSettings ReadFilesSettings(FileSystem& files, const std::string& store_path) {
  FilesSettings settings;
  auto values = ReadProfileStrings(files, store_path, kFilesSection,
                                   {"MailClient", "SigFile", "Sig2File", kSigsKey, "Rev"});
  if (values[0]) settings.mail_client = *values[0];
  if (values[1]) settings.sig_file = *values[1];
  if (values[2]) settings.sig2_file = *values[2];
  if (values[3]) settings.sigs = ParseProfileInteger(*values[3], settings.sigs);
  if (values[4]) settings.rev = ParseProfileBoolean(*values[4], settings.rev);
  return settings;
}

}  // namespace plumo
