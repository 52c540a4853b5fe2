#ifndef PLUMO_STORE_FILES_KEYS_H_
#define PLUMO_STORE_FILES_KEYS_H_

#include <string_view>

namespace plumo {

// The store's [Files] section and the keys plumo reads from it. Section and key names
// match without regard to case; the programs write them as spelt here.
inline constexpr std::string_view kFilesLine = "[Files]";
inline constexpr std::string_view kFilesSection = kFilesLine.substr(1, kFilesLine.size() - 2);
inline constexpr std::string_view kMailClientKey = "MailClient";
inline constexpr std::string_view kSigFileKey = "SigFile";
inline constexpr std::string_view kSig2FileKey = "Sig2File";
inline constexpr std::string_view kSigsKey = "Sigs";
inline constexpr std::string_view kRevKey = "Rev";

}  // namespace plumo

#endif  // PLUMO_STORE_FILES_KEYS_H_
