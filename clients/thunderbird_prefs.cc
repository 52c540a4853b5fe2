/*
 * Turns the text of prefs.js and profiles.ini into lists of identities and profiles. Each line of
 * prefs.js goes through ReadPref, which reads quoted parts with JsString and moves one offset from
 * token to token. ReadThunderbirdIdentities then splits the name into key and setting, and gathers
 * the settings of one key in a map. profiles.ini goes through the section reader instead. Lines
 * that do not parse are skipped without an error.
 */
#include "clients/thunderbird_prefs.h"

#include <map>
#include <optional>

#include "clients/ini_sections.h"

namespace plumo {

namespace {

constexpr std::string_view kIdentityPrefix = "mail.identity.";

// Three bytes are enough for 0xFFFF, the largest value that four hex digits give. For U+00E9 the
// second branch writes 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void AppendUtf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The JavaScript string that starts at text[*at] (a '"'), with its escapes read; *at is
// moved past its closing quote. nullopt for a string that does not end.
std::optional<std::string> JsString(std::string_view text, size_t* at) {
  std::string value;
  for (size_t i = *at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *at = i + 1;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash as the last character leaves the string without an end.
    if (++i >= text.size()) return std::nullopt;
    const char escaped = text[i];
    if (escaped == 'n') {
      value += '\n';
    } else if (escaped == 't') {
      value += '\t';
    } else if (escaped == 'u' && i + 4 < text.size()) {
      // i stands on the 'u', so the digits are at i + 1 to i + 4.
      unsigned code = 0;
      for (size_t k = 1; k <= 4; ++k) {
        const char h = text[i + k];
        code = code * 16 + (h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                   : 0);
      }
      AppendUtf8(code, &value);
      // Moves to the last digit; the loop's own ++i then steps past it.
      i += 4;
    } else {
      // Covers \" and \\, which stand for the second character itself.
      value += escaped;
    }
  }
  return std::nullopt;
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// A user_pref line's name and value (a string's text, or the word or number as written).
bool ReadPref(std::string_view line, std::string* name, std::string* value) {
  // Every failing check returns before name or value is assigned, so a false result leaves both as
  // they were.
  size_t at = SkipBlanks(line, 0);
  constexpr std::string_view kCall = "user_pref(";
  // SkipBlanks does not go past the end of the line, so substr cannot throw; a short line gives a
  // shorter view, which compares unequal.
  if (line.substr(at, kCall.size()) != kCall) return false;
  at = SkipBlanks(line, at + kCall.size());
  if (at >= line.size() || line[at] != '"') return false;
  std::optional<std::string> key = JsString(line, &at);
  if (!key) return false;
  at = SkipBlanks(line, at);
  if (at >= line.size() || line[at] != ',') return false;
  at = SkipBlanks(line, at + 1);
  if (at < line.size() && line[at] == '"') {
    std::optional<std::string> text = JsString(line, &at);
    if (!text) return false;
    *value = *text;
  } else {
    // An unquoted value runs up to the ')' or a blank: "true);" gives "true". With neither, the
    // line counts as damaged.
    const size_t end = line.find_first_of(") \t", at);
    if (end == std::string_view::npos) return false;
    *value = std::string(line.substr(at, end - at));
  }
  *name = *key;
  return true;
}

}  // namespace

std::vector<ThunderbirdIdentity> ReadThunderbirdIdentities(std::string_view prefs) {
  // Sorted by key as text, so id10 comes before id2.
  std::map<std::string, ThunderbirdIdentity> identities;
  std::string name, value;
  for (const std::string& line : SplitLines(prefs)) {
    if (!ReadPref(line, &name, &value) || !name.starts_with(kIdentityPrefix)) continue;
    // In mail.identity.id1.useremail the prefix is 14 characters long and the next dot is at 17,
    // which gives the key id1 and the setting useremail.
    const size_t dot = name.find('.', kIdentityPrefix.size());
    if (dot == std::string::npos) continue;
    const std::string key = name.substr(kIdentityPrefix.size(), dot - kIdentityPrefix.size());
    // The defaults of every identity are not one.
    if (key == "default") continue;
    const std::string setting = name.substr(dot + 1);
    // The first setting seen for a key creates its entry, even one not read below, so an identity
    // may have an empty email.
    ThunderbirdIdentity& identity = identities[key];
    identity.key = key;
    if (setting == "useremail") identity.email = value;
    if (setting == "attach_signature") identity.attach_signature = value == "true";
    if (setting == "sig_file") identity.sig_file = value;
  }
  std::vector<ThunderbirdIdentity> found;
  for (auto& [key, identity] : identities) found.push_back(std::move(identity));
  return found;
}

std::vector<ThunderbirdProfile> ReadThunderbirdProfiles(std::string_view profiles_ini) {
  std::vector<ThunderbirdProfile> profiles;
  for (const IniSection& section : ReadIniSections(profiles_ini)) {
    if (!section.name.starts_with("Profile")) continue;
    const std::string path = section.Value("Path");
    if (path.empty()) continue;
    // Any value but "0" counts as relative.
    profiles.push_back({path, section.Value("IsRelative", "1") != "0"});
  }
  return profiles;
}

}  // namespace plumo
