#ifndef PLUMO_CLIENTS_INI_SECTIONS_H_
#define PLUMO_CLIENTS_INI_SECTIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace plumo {

// One key of a section, as the mail clients' INI-like files hold them (Thunderbird's
// profiles.ini, Claws Mail's accountrc, aerc's accounts.conf, Evolution's sources):
// "key=value" or "key = value", blanks around both dropped.
struct IniKey {
  std::string name;
  std::string value;
  size_t line = 0;  // its line, from 0
};

struct IniSection {
  std::string name;  // between the brackets; empty for the keys before any section
  size_t line = 0;   // the line of its header
  std::vector<IniKey> keys;

  // The last value of `key`, or `fallback` where it has none.
  std::string Value(std::string_view key, std::string_view fallback = "") const;
};

// The sections of `text`, with LF or CR LF line ends. Lines that are neither a section
// header nor a key (comments with '#' or ';', blank or damaged lines) are passed over.
std::vector<IniSection> ReadIniSections(std::string_view text);

// `text` split at its line ends (LF, CR LF), without them.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace plumo

#endif  // PLUMO_CLIENTS_INI_SECTIONS_H_
