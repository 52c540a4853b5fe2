#ifndef PLUMO_CLIENTS_THUNDERBIRD_PREFS_H_
#define PLUMO_CLIENTS_THUNDERBIRD_PREFS_H_

#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// A Thunderbird identity's signature settings, from its profile's prefs.js.
struct ThunderbirdIdentity {
  std::string key;  // "id1": the identity's part of mail.identity.id1.*
  std::string email;
  bool attach_signature = false;  // "Attach the signature from a file instead"
  std::string sig_file;
};

// The identities that prefs.js names, in the order of their keys; a line that is no
// user_pref(...) of a string, a number or true/false is passed over.
std::vector<ThunderbirdIdentity> ReadThunderbirdIdentities(std::string_view prefs);

// The profiles' folders that profiles.ini names, as written there ('/' in relative
// ones, as Thunderbird writes them on every system), with whether each is relative to
// the folder of profiles.ini.
struct ThunderbirdProfile {
  std::string path;
  bool relative = true;
};
std::vector<ThunderbirdProfile> ReadThunderbirdProfiles(std::string_view profiles_ini);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_THUNDERBIRD_PREFS_H_
