/*
 * Judges what a detected mail client does about its signature and builds the card that tells a
 * user how to set it up for one store. StoreFilesOf comes first and makes the store and its
 * signature files whole paths, which the later comparisons and commands rely on. CardOf then takes
 * one FoundClient through StateOf, puts the result into words, and adds steps and a planned change
 * only where the client is not fresh. PrintCommand and RunsPrintFor keep one rule between them: a
 * command written by the first has to be recognised by the second once it stands in a client's
 * settings.
 */
#include "clients/client_cards.h"

#include "clients/client_wiring.h"
#include "clients/ini_sections.h"
#include "clients/shell_words.h"
#include "store/files_settings.h"
#include "store/path.h"

namespace plumo {

namespace {

std::string Absolute(FileSystem& files, const std::string& path) {
  // An empty path stays empty here instead of turning into the working directory.
  if (path.empty() || files.IsAbsolute(path)) return path;
  return JoinPath(files.WorkingDirectory().value_or(""), path, files.PathSeparator());
}

bool SameFileName(FileSystem& files, const std::string& a, const std::string& b) {
  // Empty names match nothing, not even each other: an empty sig_file stands for standard output
  // and must not equal a setting the client lacks. Equal spellings match before NameOneFile is
  // asked.
  return !a.empty() && !b.empty() && (a == b || NameOneFile(files, a, b));
}

std::string BaseName(const std::string& path) {
  // Both slashes count on every system, so "/usr/bin/plumo" gives "plumo" and "C:\bin\plumo.exe"
  // gives "plumo.exe".
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadsStoreFile(FileSystem& files, const StoreFiles& store, const std::string& file) {
  return SameFileName(files, file, store.sig_file) || SameFileName(files, file, store.sig2_file);
}

// A script runs plumo --print on one of its lines, or shows a signature file with cat.
bool ScriptIsFresh(FileSystem& files, const UserFolders& folders, const StoreFiles& store,
                   const std::string& script) {
  for (const std::string& line : SplitLines(script)) {
    if (RunsPrintFor(files, folders, line, store.store)) return true;
    const std::vector<std::string> words = ShellWords(line);
    // Written as i + 1 < size() because size() - 1 would wrap round on a line without words. In
    // "exec cat /s/sig.txt" the match comes at i = 1, where "cat" stands right before the file.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if ((words[i] == "cat" || words[i] == "exec") && ReadsStoreFile(files, store, words[i + 1]))
        return true;
    }
  }
  return false;
}

std::string What(const FoundClient& client) {
  if (!client.reads.empty()) return "reads " + client.reads;
  if (client.kind == ClientKind::kEvolution) return "runs the script " + client.settings_file;
  if (!client.runs.empty()) return "runs " + client.runs;
  // Reached by a client that signs with neither a file nor a command, such as a Claws Mail account
  // whose signature_type is 2.
  return "has a signature of its own";
}

std::string Summary(ClientState state, const FoundClient& client) {
  switch (state) {
    case ClientState::kFresh:
      return What(client) + ": Plumo keeps it fresh";
    case ClientState::kOther:
      return What(client) + ", which Plumo does not make";
    case ClientState::kNone:
      return "has no signature";
    case ClientState::kUnreadable:
      return "its settings in " + client.settings_file + " could not be read: " + client.problem;
  }
  return "";
}

// Where the store has no signature file, the steps say so first.
std::string SigFileOrHint(const StoreFiles& store) {
  return store.sig_file.empty() ? "the store's signature file (set SigFile first)" : store.sig_file;
}

std::vector<std::string> Steps(const StoreFiles& store, const FoundClient& client, char separator) {
  // The command carries the store's whole path, since a mail client may run it from another
  // working directory.
  const std::string command = PrintCommand(store.store);
  const std::string file = SigFileOrHint(store);
  switch (client.kind) {
    case ClientKind::kThunderbird:
      return {
          "Close Thunderbird: it rewrites its settings when it ends.",
          "Start it again, open Account Settings and choose " + client.account + ".",
          "Tick \"Attach the signature from a file instead\" and choose " + file + ".",
          "Keep the watcher running, so that each new message gets a fresh signature.",
          "For rules by recipient, install the Plumo add-on instead: Add-ons and Themes, "
          "the gear, Install Add-on From File, " +
              std::string(separator == '/' ? "/usr/share/plumo/thunderbird@plumo.example.xpi"
                                           : "thunderbird@plumo.example.xpi in Plumo's folder") +
              "."};
    case ClientKind::kClawsMail:
      return {"In Claws Mail, open Configuration, Preferences for current account, Compose.",
              "Keep \"Automatically insert signature\" ticked, choose File, and name " + file +
                  " in Signature.",
              "Keep the watcher running, so that each new message gets a fresh signature."};
    case ClientKind::kMutt:
    case ClientKind::kNeomutt:
      // The "|" at the end of the value makes mutt run it as a command. DetectMuttLike takes that
      // "|" off again, so RunsPrintFor sees just what PrintCommand wrote.
      return {"Add this line at the end of " + client.settings_file + ":",
              "set signature=\"" + command + "|\"",
              "Each new message then gets its own signature; a running " +
                  std::string(ClientName(client.kind)) + " takes it at its next start."};
    case ClientKind::kAerc:
      return {"In " + client.settings_file + ", in the section [" + client.section +
                  "], put this line in place of signature-file and signature-cmd:",
              "signature-cmd = " + command};
    case ClientKind::kEvolution:
      return {"Close Evolution.",
              "Make a script that shows the signature file, holding the two lines #!/bin/sh and "
              "cat " +
                  SingleQuoted(file) + ", and make it executable.",
              "In Evolution, open Preferences, Composer Preferences, Signatures, Add Script, and "
              "choose that script.",
              "Keep the watcher running, so that each new message gets a fresh signature."};
  }
  return {};
}

std::string SeparatorAdvice(ClientKind kind) {
  switch (kind) {
    case ClientKind::kThunderbird:
      return "Thunderbird puts its own \"-- \" line above a signature from a file: drop the "
             "\"-- \" line from the store's header, or set "
             "mail.identity.default.suppress_signature_separator to true in its Config Editor.";
    case ClientKind::kClawsMail:
      return "Claws Mail puts its own \"-- \" line above the signature: empty its Signature "
             "separator field, or drop the \"-- \" line from the store's header.";
    case ClientKind::kMutt:
    case ClientKind::kNeomutt:
      return "It puts a \"-- \" line above the signature while sig_dashes is set, as it is by "
             "default: add \"unset sig_dashes\", or drop the \"-- \" line from the store's "
             "header.";
    case ClientKind::kAerc:
      return "aerc takes the signature's lines as they are: keep the \"-- \" line in the "
             "store's header.";
    case ClientKind::kEvolution:
      return "Evolution adds a \"-- \" line only where the signature does not start with one: "
             "keep the store's header as it is.";
  }
  return "";
}

}  // namespace

StoreFiles StoreFilesOf(FileSystem& files, const std::string& store) {
  StoreFiles found;
  found.store = Absolute(files, store);
  const FilesSettings settings = ReadFilesSettings(files, store);
  const std::string folder = DirectoryOf(found.store, files.PathSeparator());
  // With the store at /s/main and a setting of sig.txt this gives /s/sig.txt. An empty name is
  // passed through, as joining it to the folder would lose its meaning of standard output.
  auto in_folder = [&](const std::string& name) {
    if (name.empty() || files.IsAbsolute(name)) return name;
    return JoinPath(folder, name, files.PathSeparator());
  };
  found.sig_file = in_folder(settings.sig_file);
  found.sig2_file = in_folder(settings.sig2_file);
  return found;
}

std::string_view StateName(ClientState state) {
  switch (state) {
    case ClientState::kFresh:
      return "fresh";
    case ClientState::kOther:
      return "other";
    case ClientState::kNone:
      return "none";
    case ClientState::kUnreadable:
      return "unreadable";
  }
  return "";
}

bool RunsPrintFor(FileSystem& files, const UserFolders& folders, const std::string& command,
                  const std::string& store) {
  const std::vector<std::string> words = ShellWords(command);
  const char separator = files.PathSeparator();
  // Looks at every word, not just the first, so a command that has something before plumo, such as
  // "env plumo --print", is still found.
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string name = BaseName(words[i]);
    if (name != "plumo" && name != "plumo.exe") continue;
    bool print = false;
    std::string named;
    // The options may come in either order, and the last --store wins. Without one, `named` stays
    // empty and SameFileName refuses it, so --print alone never counts for this store.
    for (size_t k = i + 1; k < words.size(); ++k) {
      if (words[k] == "--print") print = true;
      if (words[k] == "--store" && k + 1 < words.size()) named = words[k + 1];
      // "--store=" is 8 characters long, so "--store=/s/main" leaves "/s/main".
      if (words[k].starts_with("--store=")) named = words[k].substr(8);
    }
    if (print && SameFileName(files, ExpandHome(named, folders, separator), store)) return true;
  }
  return false;
}

std::string PrintCommand(const std::string& store) {
  return "plumo --print --store " + SingleQuoted(store);
}

ClientState StateOf(FileSystem& files, const UserFolders& folders, const StoreFiles& store,
                    const FoundClient& client) {
  // This has to come before the test of `signs`: Unreadable leaves that false, and the client
  // would otherwise pass for one that has no signature.
  if (!client.problem.empty()) return ClientState::kUnreadable;
  if (!client.signs) return ClientState::kNone;
  // A file decides the state by itself; `runs` matters only when no file is named.
  if (!client.reads.empty()) {
    return ReadsStoreFile(files, store, client.reads) ? ClientState::kFresh : ClientState::kOther;
  }
  // For Evolution `runs` holds the text of the whole script, which is searched line by line; for
  // the others it is a single command. An empty `runs` matches nothing and ends as kOther.
  const bool fresh = client.kind == ClientKind::kEvolution
                         ? ScriptIsFresh(files, folders, store, client.runs)
                         : RunsPrintFor(files, folders, client.runs, store.store);
  return fresh ? ClientState::kFresh : ClientState::kOther;
}

ClientCard CardOf(FileSystem& files, const UserFolders& folders, const StoreFiles& store,
                  const FoundClient& client) {
  ClientCard card;
  card.id = client.id;
  card.name = ClientName(client.kind);
  card.account = client.account;
  // Left unset when there is no file, so a reader of the card can tell "none" from a path.
  if (!client.reads.empty()) card.reads = client.reads;
  card.state = StateOf(files, folders, store, client);
  card.summary = Summary(card.state, client);
  card.separator = SeparatorAdvice(client.kind);
  // A fresh client needs no setting up, so its card goes out with empty steps and no wire.
  if (card.state == ClientState::kFresh) return card;
  card.steps = Steps(store, client, files.PathSeparator());
  std::string why;
  card.wire = PlanWiring(files, folders, store, client, &why);
  // The reason PlanWiring gives for offering no click becomes the last step, after those for doing
  // it by hand.
  if (!card.wire && !why.empty()) card.steps.push_back(why);
  return card;
}

}  // namespace plumo
