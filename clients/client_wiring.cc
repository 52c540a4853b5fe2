/*
 * Offers and makes the one-line change that connects a mail client to this store. PlanWiring
 * checks the client, the store path and the settings file, and returns the line, the lines it
 * replaces and a free backup name without touching the disk. ApplyWiring plans again, goes on only
 * if the result matches what the caller passes in, gives the old file a second name and then
 * replaces the file. Both build the new content with Edited, so the lines shown as replaced are
 * found by the same code that later drops them.
 */
#include "clients/client_wiring.h"

#include <algorithm>
#include <vector>

#include "clients/bounded_read.h"
#include "clients/ini_sections.h"
#include "clients/shell_words.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"

namespace plumo {

namespace {

constexpr size_t kMostRcBytes = 1 << 20;
// Counts the name without a number too: .before-plumo, then .before-plumo.2 up to .before-plumo.9.
constexpr int kMostBackups = 9;
constexpr std::string_view kBackupSuffix = ".before-plumo";

bool Clickable(ClientKind kind) {
  return kind == ClientKind::kMutt || kind == ClientKind::kNeomutt || kind == ClientKind::kAerc;
}

// In mutt's syntax a signature ending in | is a command whose output is used, and the double
// quotes keep the command one value. The single quotes around the store path come from
// PrintCommand, which is why QuotableForClients has to pass before this line is offered.
std::string LineFor(const FoundClient& client, const std::string& store) {
  const std::string command = PrintCommand(store);
  return client.kind == ClientKind::kAerc ? "signature-cmd = " + command
                                          : "set signature=\"" + command + "|\"";
}

// The file's own line end, LF where it has none yet.
std::string_view LineEndOf(const std::string& content) {
  // The first line end decides for the whole file. In "a\r\nb" the LF is at 2 and the byte at 1 is
  // CR, so CR LF is used. The test lf > 0 keeps content[lf - 1] in range when the file starts with
  // LF.
  const size_t lf = content.find('\n');
  return lf != std::string::npos && lf > 0 && content[lf - 1] == '\r' ? "\r\n" : "\n";
}

// The new content, with the lines `line` takes the place of.
std::string Edited(const std::string& content, const FoundClient& client, const std::string& line,
                   std::vector<std::string>* replaced) {
  const std::string_view end = LineEndOf(content);
  // A later `set` overrides an earlier one in mutt, so the line goes at the end and nothing is
  // removed; `replaced` stays as it was. A last line without an end gets one first, or the new
  // line would run on from it.
  if (client.kind != ClientKind::kAerc) {
    std::string edited = content;
    if (!edited.empty() && edited.back() != '\n') edited += end;
    return edited + line + std::string(end);
  }
  std::vector<std::string> lines = SplitLines(content);
  std::vector<size_t> old;
  // One past the last line stands for "section not found"; then no index matches and nothing is
  // inserted.
  size_t header = lines.size();
  for (const IniSection& section : ReadIniSections(content)) {
    if (section.name != client.section) continue;
    header = section.line;
    for (const IniKey& key : section.keys) {
      // IniKey::line indexes into `lines`, because ReadIniSections numbers what the same
      // SplitLines returns.
      if (key.name == "signature-file" || key.name == "signature-cmd") old.push_back(key.line);
    }
    break;
  }
  std::string edited;
  // With [Home] at 0, from at 1 and the signature keys at 2 and 3, old is {2, 3}: the new line is
  // written at 2, and 3 is dropped. With no old keys it goes right below the header. Kept lines
  // are written again with the file's line end.
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool is_old = std::find(old.begin(), old.end(), i) != old.end();
    if (is_old) replaced->push_back(lines[i]);
    if (is_old && i == old.front()) edited += line + std::string(end);
    if (!is_old) edited += lines[i] + std::string(end);
    if (i == header && old.empty()) edited += line + std::string(end);
  }
  return edited;
}

// Why the file may not be changed by a click; empty when it may.
std::string FileRefusal(FileSystem& files, const UserFolders& folders, const std::string& file) {
  std::optional<std::string> target = files.ResolvedPath(file);
  std::optional<std::string> home =
      folders.home.empty() ? std::nullopt : files.ResolvedPath(folders.home);
  const char separator = files.PathSeparator();
  if (!target || !files.IsOrdinaryFile(*target)) return file + " is no ordinary file.";
  // The prefix alone is not enough: with home /home/ada, the path /home/adam/x also starts with
  // it, but has 'm' instead of the separator at index 9. The size test comes first so that this
  // index exists. An unknown home folder refuses the file.
  if (!home || !target->starts_with(*home) || target->size() <= home->size() ||
      (*target)[home->size()] != separator) {
    return file + " leads to " + *target + ", outside your home folder.";
  }
  if (!files.OwnedByThisUser(*target)) return file + " belongs to another user.";
  return "";
}

}  // namespace

std::optional<Wiring> PlanWiring(FileSystem& files, const UserFolders& folders,
                                 const StoreFiles& store, const FoundClient& client,
                                 std::string* why) {
  // An empty `why` with nullopt means that no click exists for this client; a filled one means
  // that it is refused. Text left by an earlier call would blur the two.
  why->clear();
  if (!Clickable(client.kind) || !client.problem.empty()) return std::nullopt;
  if (StateOf(files, folders, store, client) == ClientState::kFresh) return std::nullopt;
  if (!QuotableForClients(store.store)) {
    *why =
        "Plumo cannot set this up for you: the store's path holds a quote, a backslash, "
        "`, $, # or ; or a control character, which the line could not carry safely.";
    return std::nullopt;
  }
  const std::string refusal = FileRefusal(files, folders, client.settings_file);
  if (!refusal.empty()) {
    *why = "Plumo does not change it for you: " + refusal;
    return std::nullopt;
  }
  std::string content;
  if (ReadBounded(files, client.settings_file, kMostRcBytes, &content) != ReadOutcome::kRead) {
    *why = "Plumo does not change it for you: " + client.settings_file + " could not be read.";
    return std::nullopt;
  }
  Wiring wiring;
  wiring.file = client.settings_file;
  wiring.line = LineFor(client, store.store);
  // Run only for `replaces`; the edited text is dropped here and built again in ApplyWiring from a
  // fresh read.
  Edited(content, client, wiring.line, &wiring.replaces);
  const std::string target = *files.ResolvedPath(client.settings_file);
  // The name is built from the resolved target, so the backup of a linked file lies beside the
  // real one. This is a forecast: ApplyWiring looks for a free name again when it makes the
  // backup.
  for (int n = 1; n <= kMostBackups && wiring.backup.empty(); ++n) {
    std::string name = target + std::string(kBackupSuffix) + (n > 1 ? "." + std::to_string(n) : "");
    if (files.KindOf(name) == FileSystem::Kind::kNothing && !files.ResolvedPath(name)) {
      wiring.backup = name;
    }
  }
  if (wiring.backup.empty()) {
    *why = "Plumo does not change it for you: " + target + " has " + std::to_string(kMostBackups) +
           " backups beside it already; remove those you no longer need.";
    return std::nullopt;
  }
  return wiring;
}

std::optional<WiringFailure> ApplyWiring(FileSystem& files, const UserFolders& folders,
                                         const StoreFiles& store, const FoundClient& client,
                                         const std::string& file, const std::string& line,
                                         std::string* backup) {
  using enum WiringFailure::Kind;
  std::string why;
  // The caller's line and file come from an earlier plan, so everything is checked again against
  // the disk as it is now.
  std::optional<Wiring> plan = PlanWiring(files, folders, store, client, &why);
  if (!plan) {
    if (why.empty()) return WiringFailure{kRefused, "Plumo sets this mail client up only by hand."};
    return WiringFailure{kRefused, why};
  }
  if (plan->file != file || plan->line != line) {
    return WiringFailure{kStale, "The change is no longer the one shown: look at it again."};
  }
  const std::string target = *files.ResolvedPath(file);
  // Taken before the read, so that a change during the read or later shows up when the identity is
  // compared below.
  const std::optional<FileIdentity> before = files.IdentityOf(target);
  std::string content;
  if (!before || ReadBounded(files, target, kMostRcBytes, &content) != ReadOutcome::kRead) {
    return WiringFailure{kFailed, file + " could not be read."};
  }
  std::vector<std::string> replaced;
  const std::string edited = Edited(content, client, line, &replaced);
  // A second name keeps the old file whole, beside it, once the new one takes its place.
  int code = result_code::kFileExists;
  for (int n = 1; n <= kMostBackups && code == result_code::kFileExists; ++n) {
    *backup = target + std::string(kBackupSuffix) + (n > 1 ? "." + std::to_string(n) : "");
    // Until Commit, both names lead to the same file. The new content therefore has to go into
    // another file; writing into this one would change the backup as well.
    code = files.AddName(target, *backup);
  }
  if (code != 0) {
    return WiringFailure{kFailed, "No backup of " + file + " could be made (code " +
                                      std::to_string(code) + "); it was left as it was."};
  }
  ReplacingFile out(files, file, Placement::kBesideTarget);
  out.Write(edited);
  // Compared after the new content is written and just before Commit, to keep the time in which an
  // edit could go unnoticed short. On a mismatch the new file and the backup name are both taken
  // away again.
  std::optional<FileIdentity> now = files.IdentityOf(target);
  if (!now || !SameFile(*now, *before) || now->size != before->size ||
      now->modified != before->modified) {
    out.Discard();
    files.Remove(*backup);
    return WiringFailure{kStale, file + " changed meanwhile, and was left as it is."};
  }
  if (int failed = out.Commit()) {
    files.Remove(*backup);
    return WiringFailure{kFailed, file + " could not be written (code " + std::to_string(failed) +
                                      "); it was left as it was."};
  }
  return std::nullopt;
}

}  // namespace plumo
