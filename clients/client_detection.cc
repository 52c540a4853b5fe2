/*
 * Finds the mail clients a user has set up by reading their settings files, and reports what each
 * account, identity or rc file does about signatures. UserFoldersOf works out the base folders
 * from the environment, and DetectMailClients passes them in a Reader to one detector per family
 * of clients. The detectors append to a shared list in a fixed order: an absent file adds nothing,
 * an unreadable one usually adds an entry that carries its problem. A client that signs has
 * `reads` or `runs` filled, or neither when it keeps the text itself, and StateOf draws its
 * verdict from these fields.
 */
#include "clients/client_detection.h"

#include <algorithm>
#include <optional>
#include <set>

#include "clients/bounded_read.h"
#include "clients/ini_sections.h"
#include "clients/mutt_rc.h"
#include "clients/thunderbird_prefs.h"
#include "store/path.h"

namespace plumo {

namespace {

// Bounds on what another program's files may make this one read.
constexpr size_t kMostSettingsBytes = 1 << 20;
constexpr size_t kMostPrefsBytes = 16 << 20;  // prefs.js grows with every add-on
// 65536 bytes. A script is kept whole in FoundClient::runs, so this also bounds what one Evolution
// entry holds.
constexpr size_t kMostScriptBytes = 64 << 10;
constexpr size_t kMostProfiles = 32;
constexpr size_t kMostSignatures = 64;

// Borrows the file system and the folders by reference, so it must not outlive the
// DetectMailClients call that makes it.
struct Reader {
  FileSystem& files;
  const UserFolders& folders;
  char separator;

  std::string Join(std::string_view directory, std::string_view name) const {
    return JoinPath(directory, name, separator);
  }
  std::string Expand(const std::string& path) const { return ExpandHome(path, folders, separator); }
};

// Why a file found could not be read, in a user's words; empty once it was.
std::string ReadProblem(ReadOutcome outcome, int code) {
  switch (outcome) {
    case ReadOutcome::kRead:
    case ReadOutcome::kMissing:
      return "";
    // The code is left out here because ReadBounded leaves it at 0 for a file that is too large.
    case ReadOutcome::kTooLarge:
      return "it is too large to be a settings file";
    case ReadOutcome::kFailed:
      return "it could not be read (code " + std::to_string(code) + ")";
  }
  return "";
}

// The file stands in for the account, as no account could be read from it. `signs`, `reads` and
// `runs` keep their empty defaults, so `problem` is what marks the entry and must not be empty.
FoundClient Unreadable(ClientKind kind, const std::string& file, std::string problem) {
  FoundClient found;
  found.kind = kind;
  found.id = std::string(ClientName(kind)) + ":" + file;
  found.account = file;
  found.settings_file = file;
  found.problem = std::move(problem);
  return found;
}

// Relative folders in profiles.ini use '/' on every system.
std::string ProfileFolder(const Reader& reader, const std::string& root,
                          const ThunderbirdProfile& profile) {
  std::string path = profile.path;
  // On Windows "Profiles/ab.default" becomes "Profiles\ab.default"; where the separator is '/'
  // nothing changes.
  std::replace(path.begin(), path.end(), '/', reader.separator);
  return profile.relative ? reader.Join(root, path) : path;
}

void DetectThunderbirdIn(const Reader& reader, const std::string& root,
                         std::vector<FoundClient>* found) {
  const std::string ini = reader.Join(root, "profiles.ini");
  std::string text;
  int code = 0;
  const ReadOutcome outcome = ReadBounded(reader.files, ini, kMostSettingsBytes, &text, &code);
  // No profiles.ini means no Thunderbird under this root, which is no problem to report. A file
  // that is there but names no profile is reported, further down.
  if (outcome == ReadOutcome::kMissing) return;
  if (outcome != ReadOutcome::kRead) {
    found->push_back(Unreadable(ClientKind::kThunderbird, ini, ReadProblem(outcome, code)));
    return;
  }
  std::vector<ThunderbirdProfile> profiles = ReadThunderbirdProfiles(text);
  if (profiles.empty()) {
    found->push_back(Unreadable(ClientKind::kThunderbird, ini, "it names no profile"));
    return;
  }
  // The test is needed: resize on a shorter list would pad it with blank profiles up to the bound.
  if (profiles.size() > kMostProfiles) profiles.resize(kMostProfiles);
  for (const ThunderbirdProfile& profile : profiles) {
    const std::string prefs = reader.Join(ProfileFolder(reader, root, profile), "prefs.js");
    const ReadOutcome read = ReadBounded(reader.files, prefs, kMostPrefsBytes, &text, &code);
    // A profile never started has no prefs.js yet, and no identity.
    if (read == ReadOutcome::kMissing) continue;
    if (read != ReadOutcome::kRead) {
      found->push_back(Unreadable(ClientKind::kThunderbird, prefs, ReadProblem(read, code)));
      // One profile's bad prefs.js must not hide the others, so the loop goes on where a bad
      // profiles.ini ends the search.
      continue;
    }
    for (const ThunderbirdIdentity& identity : ReadThunderbirdIdentities(text)) {
      // The address is what the user knows the identity by, and the steps name it as the account
      // to choose.
      if (identity.email.empty()) continue;
      FoundClient client;
      client.kind = ClientKind::kThunderbird;
      // The identity's key tells apart two identities in one prefs.js, even when they share an
      // address.
      client.id = "Thunderbird:" + prefs + ":" + identity.key;
      client.account = identity.email;
      client.settings_file = prefs;
      // Both are needed: a ticked box without a file, or a file left behind under an unticked box,
      // counts as no signature.
      client.signs = identity.attach_signature && !identity.sig_file.empty();
      if (client.signs) client.reads = identity.sig_file;
      found->push_back(std::move(client));
    }
  }
}

void DetectThunderbird(const Reader& reader, std::vector<FoundClient>* found) {
  std::set<std::string> seen;
  for (const std::string& root :
       {reader.folders.home.empty() ? "" : reader.Join(reader.folders.home, ".thunderbird"),
        reader.folders.appdata.empty() ? "" : reader.Join(reader.folders.appdata, "Thunderbird")}) {
    if (root.empty()) continue;
    // Both roots may lead to one folder, say through a link, and its identities would then be
    // listed twice. The resolved path serves only for this comparison; entries keep the root as
    // first spelled. A root that cannot be resolved stands for itself.
    const std::string known = reader.files.ResolvedPath(root).value_or(root);
    if (seen.insert(known).second) DetectThunderbirdIn(reader, root, found);
  }
}

void DetectClaws(const Reader& reader, std::vector<FoundClient>* found) {
  if (reader.folders.home.empty()) return;
  const std::string file =
      reader.Join(reader.Join(reader.folders.home, ".claws-mail"), "accountrc");
  std::string text;
  int code = 0;
  const ReadOutcome outcome = ReadBounded(reader.files, file, kMostSettingsBytes, &text, &code);
  if (outcome == ReadOutcome::kMissing) return;
  if (outcome != ReadOutcome::kRead) {
    found->push_back(Unreadable(ClientKind::kClawsMail, file, ReadProblem(outcome, code)));
    return;
  }
  for (const IniSection& section : ReadIniSections(text)) {
    if (!section.name.starts_with("Account:")) continue;
    FoundClient client;
    client.kind = ClientKind::kClawsMail;
    client.id = "Claws Mail:" + file + ":" + section.name;
    // Falls back from the address to the account's name, then to the section's name, so the
    // account is never empty.
    client.account = section.Value("address", section.Value("account_name", section.name));
    client.settings_file = file;
    const std::string path = section.Value("signature_path");
    // Claws Mail's kinds: 0 a file, 1 a command's output, 2 a text of its own.
    const std::string type = section.Value("signature_type", "0");
    // A missing auto_signature counts as on. Type 2 needs no path, as its text is in the settings;
    // it leaves both `reads` and `runs` empty and so ends as kOther. With type 0 or 1 and no path
    // there is nothing to add, and `signs` is false.
    client.signs = section.Value("auto_signature", "1") != "0" && (type == "2" || !path.empty());
    if (client.signs && type == "0") client.reads = reader.Expand(path);
    if (client.signs && type == "1") client.runs = path;
    found->push_back(std::move(client));
  }
}

// The first of `candidates` that exists.
std::optional<std::string> FirstPresent(FileSystem& files,
                                        const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // Anything present at the path ends the search, even a folder: ReadBounded then fails on it
    // and the user sees a problem, not the settings of a later candidate.
    if (files.KindOf(candidate) != FileSystem::Kind::kNothing) return candidate;
  }
  return std::nullopt;
}

void DetectMuttLike(const Reader& reader, ClientKind kind, const std::vector<std::string>& rcs,
                    std::vector<FoundClient>* found) {
  std::optional<std::string> rc = FirstPresent(reader.files, rcs);
  if (!rc) return;
  std::string text;
  int code = 0;
  const ReadOutcome outcome = ReadBounded(reader.files, *rc, kMostSettingsBytes, &text, &code);
  if (outcome != ReadOutcome::kRead) {
    found->push_back(Unreadable(kind, *rc, ReadProblem(outcome, code)));
    return;
  }
  FoundClient client;
  client.kind = kind;
  client.id = std::string(ClientName(kind)) + ":" + *rc;
  client.account = *rc;
  client.settings_file = *rc;
  // Without a setting, both read ~/.signature when it is there.
  std::optional<MuttSignature> signature = ReadMuttSignature(text);
  // An rc file that sets the signature to nothing differs from one that does not set it: the first
  // gives an empty value and ends with `signs` false, the second gets the default file.
  std::string value = signature ? signature->value : "~/.signature";
  // A trailing "|" marks a command: "plumo --print --store '/s/main'|" leaves "plumo --print
  // --store '/s/main'" in `runs`.
  if (value.ends_with('|')) {
    value.pop_back();
    client.runs = value;
  } else if (!value.empty()) {
    const std::string file = reader.Expand(value);
    // A file the user named is reported even if it does not exist yet; the default one counts only
    // when it is there.
    if (signature || reader.files.KindOf(file) != FileSystem::Kind::kNothing) client.reads = file;
  }
  client.signs = !client.runs.empty() || !client.reads.empty();
  found->push_back(std::move(client));
}

void DetectAerc(const Reader& reader, std::vector<FoundClient>* found) {
  if (reader.folders.config.empty()) return;
  const std::string file = reader.Join(reader.Join(reader.folders.config, "aerc"), "accounts.conf");
  std::string text;
  int code = 0;
  const ReadOutcome outcome = ReadBounded(reader.files, file, kMostSettingsBytes, &text, &code);
  if (outcome == ReadOutcome::kMissing) return;
  if (outcome != ReadOutcome::kRead) {
    found->push_back(Unreadable(ClientKind::kAerc, file, ReadProblem(outcome, code)));
    return;
  }
  for (const IniSection& section : ReadIniSections(text)) {
    if (section.name.empty()) continue;
    FoundClient client;
    client.kind = ClientKind::kAerc;
    client.id = "aerc:" + file + ":" + section.name;
    client.account = section.Value("from", section.name);
    client.settings_file = file;
    client.section = section.name;
    // aerc prefers the command's output to the file.
    client.runs = section.Value("signature-cmd");
    // With both settings present `reads` stays empty. StateOf looks at `reads` first, so filling
    // it here would judge the account by a file aerc does not use.
    if (client.runs.empty()) client.reads = reader.Expand(section.Value("signature-file"));
    client.signs = !client.runs.empty() || !client.reads.empty();
    found->push_back(std::move(client));
  }
}

// Evolution keeps each signature in a file named by its source's id, and says in the
// source (~/.config/evolution/sources/ID.source) what it is called and whether it is a
// script, which Evolution runs for each message.
void DetectEvolution(const Reader& reader, std::vector<FoundClient>* found) {
  if (reader.folders.data.empty()) return;
  const std::string folder =
      reader.Join(reader.Join(reader.folders.data, "evolution"), "signatures");
  std::vector<std::string> names;
  // A folder that cannot be listed, most often because Evolution is not in use, gives no entries
  // and no problem.
  if (reader.files.ListDirectory(folder, kMostSignatures, &names) != 0) return;
  // The order a directory is listed in is not fixed; sorting keeps the entries in the same order
  // from one run to the next.
  std::sort(names.begin(), names.end());
  const std::string sources =
      reader.Join(reader.Join(reader.folders.config, "evolution"), "sources");
  for (const std::string& name : names) {
    const std::string script = reader.Join(folder, name);
    std::string text;
    int code = 0;
    std::string display = name;
    bool is_script = false;
    const std::string source = reader.Join(sources, name + ".source");
    // The source only adds a name and the script mark. If it cannot be read, the file's own name
    // is shown and the "#!" test below still finds scripts. Its text must be used before the next
    // read, which clears the same string.
    if (ReadBounded(reader.files, source, kMostSettingsBytes, &text) == ReadOutcome::kRead) {
      for (const IniSection& section : ReadIniSections(text)) {
        if (section.name == "Data Source") display = section.Value("DisplayName", name);
        if (section.name == "Mail Signature") {
          is_script = section.Value("MimeType") == "text/x-shell-script";
        }
      }
    }
    const ReadOutcome outcome = ReadBounded(reader.files, script, kMostScriptBytes, &text, &code);
    // The file was listed a moment ago, so this means it has been removed since.
    if (outcome == ReadOutcome::kMissing) continue;
    if (outcome != ReadOutcome::kRead) {
      found->push_back(Unreadable(ClientKind::kEvolution, script, ReadProblem(outcome, code)));
      continue;
    }
    FoundClient client;
    client.kind = ClientKind::kEvolution;
    client.id = "Evolution:" + script;
    client.account = display;
    client.settings_file = script;
    // Each file here is a signature, whether or not an account uses it. One that is no script
    // leaves `runs` empty, and StateOf then gives kOther.
    client.signs = true;
    // A script is what it runs; any other signature is a text of Evolution's own.
    if (is_script || text.starts_with("#!")) client.runs = text;
    found->push_back(std::move(client));
  }
}

}  // namespace

std::string_view ClientName(ClientKind kind) {
  switch (kind) {
    case ClientKind::kThunderbird:
      return "Thunderbird";
    case ClientKind::kClawsMail:
      return "Claws Mail";
    case ClientKind::kMutt:
      return "mutt";
    case ClientKind::kNeomutt:
      return "neomutt";
    case ClientKind::kAerc:
      return "aerc";
    case ClientKind::kEvolution:
      return "Evolution";
  }
  return "";
}

UserFolders UserFoldersOf(Console& console, const FileSystem& files) {
  const char separator = files.PathSeparator();
  UserFolders folders;
  // Has to be set before the calls of or_under_home below, which reads it by reference.
  folders.home =
      console.Environment("HOME").value_or(console.Environment("USERPROFILE").value_or(""));
  auto or_under_home = [&](const char* variable, std::initializer_list<std::string_view> parts) {
    std::optional<std::string> value = console.Environment(variable);
    // A variable set to nothing is treated as unset, so an empty XDG_CONFIG_HOME still gives
    // ~/.config.
    if (value && !value->empty()) return *value;
    // Without a home the result is empty, not a relative path, and detectors test for that. It is
    // written std::string() because all returns of the lambda must have one type.
    if (folders.home.empty()) return std::string();
    std::string path = folders.home;
    for (std::string_view part : parts) path = JoinPath(path, part, separator);
    return path;
  };
  folders.config = or_under_home("XDG_CONFIG_HOME", {".config"});
  folders.data = or_under_home("XDG_DATA_HOME", {".local", "share"});
  folders.appdata = console.Environment("APPDATA").value_or("");
  return folders;
}

std::string ExpandHome(const std::string& path, const UserFolders& folders, char separator) {
  // Without a home the path is returned with its "~" still in place.
  if (folders.home.empty() || path.empty() || path[0] != '~') return path;
  if (path == "~") return folders.home;
  // Reading path[1] is in range, since the empty path and the lone "~" have already returned.
  if (path[1] != '/' && path[1] != separator) return path;  // ~other is another user's
  // With the home /home/u, "~/.signature" drops its first two characters and gives
  // /home/u/.signature.
  return JoinPath(folders.home, path.substr(2), separator);
}

std::vector<FoundClient> DetectMailClients(FileSystem& files, const UserFolders& folders) {
  const Reader reader{files, folders, files.PathSeparator()};
  std::vector<FoundClient> found;
  DetectThunderbird(reader, &found);
  DetectClaws(reader, &found);
  // In folders made by UserFoldersOf, `config` is never empty when `home` is set, so one test
  // covers both places where the rc files are looked for.
  if (!folders.home.empty()) {
    const std::string& home = folders.home;
    // The order of the list is the order of preference: only the first rc file present is read, so
    // with both a ~/.muttrc and a ~/.mutt/muttrc the second is ignored.
    DetectMuttLike(reader, ClientKind::kMutt,
                   {reader.Join(home, ".muttrc"), reader.Join(reader.Join(home, ".mutt"), "muttrc"),
                    reader.Join(reader.Join(folders.config, "mutt"), "muttrc")},
                   &found);
    DetectMuttLike(reader, ClientKind::kNeomutt,
                   {reader.Join(reader.Join(folders.config, "neomutt"), "neomuttrc"),
                    reader.Join(home, ".neomuttrc")},
                   &found);
  }
  DetectAerc(reader, &found);
  DetectEvolution(reader, &found);
  return found;
}

}  // namespace plumo
