/*
 * Turns the outcomes of the store's editing commands into the words shown to the user. Nothing
 * here prints or keeps state: each function builds its result from its arguments and constants, so
 * calls need no order. Texts that begin with the program's name are complete messages and end with
 * a line break. Many of the others are fragments without prefix or full stop, which wrappers such
 * as Usage, InputRefused or EditRefused turn into a message, and some are whole sentences or
 * result lines. The functions in the check namespace return a finding paired with its remedy
 * instead of one string.
 */
#include "edits/messages.h"

#include <cstdio>

#include "platform/result_codes.h"

namespace plumo {

// Scripts can tell a wrong command line (2) from a command that failed (1), while asking for help
// counts as success. The default also covers kinds such as kStoreChanged, so a kind added later
// exits with 1 unless it gets a case here.
int EditFailure::exit_status() const {
  switch (kind) {
    case Kind::kHelpShown:
      return 0;
    case Kind::kUsage:
      return 2;
    default:
      return 1;
  }
}

}  // namespace plumo

namespace plumo::message {

namespace {

// Belongs only in texts that are complete by themselves. A fragment that called it would repeat
// the program's name in the middle of the message its wrapper builds.
std::string Prefix() { return std::string(kProgram) + ": "; }

// The name of the file at the end of `path`.
std::string FileName(const std::string& path) {
  // Both kinds of slash count on every platform, so "a/b.ini" and "a\b.ini" both give "b.ini". A
  // path without a slash is returned whole, and one that ends in a slash gives an empty name.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "1 entry", "2 entries", "0 entries".
std::string Counted(int64_t count, std::string_view one, std::string_view more) {
  // Only exactly 1 takes the first form. The forms may carry a verb with them, as in "entry holds"
  // and "entries hold", so that the whole phrase agrees with the number.
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// The folder that `path` names a file in.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  // A bare file name lies in the current directory, and "." keeps the sentence around it from
  // having a gap.
  if (slash == std::string::npos) return ".";
  // For "/s.ini" the slash is at 0 and cutting before it would leave nothing, so the root slash
  // itself is kept. For "/a/s.ini" it is at 2 and the result is "/a".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Gives a fragment that callers set after a colon or in parentheses and close themselves, so a new
// text needs no capital and no full stop. The same codes serve reads, writes and starting
// programs, so the wording must not name one operation's file. A code without a case still shows
// its number, so the reason is never blank.
std::string CodeText(int code) {
  switch (code) {
    case result_code::kFileNotFound:
      return "the file does not exist";
    case result_code::kPathNotFound:
      return "a directory on the way does not exist";
    case result_code::kTooManyOpenFiles:
      return "too many open files";
    case result_code::kAccessDenied:
      return "access denied (a read-only file or directory?)";
    case result_code::kDiskRead:
      return "a read failed";
    case result_code::kDiskWrite:
      return "a write failed (is the disk full?)";
    default:
      return "error " + std::to_string(code);
  }
}

// A whole sentence with its line break, so further advice can follow directly on a new line, as in
// WriteFailed. Use it only on paths where the store has certainly not been replaced, since users
// rely on it when they decide whether to repeat a change.
std::string Unchanged(const std::string& path) { return FileName(path) + " was left unchanged.\n"; }

}  // namespace

// `error` is a fragment such as the result of UnknownCommand or MissingValue: the program's name
// goes before it and a line break after it, and no full stop is added.
std::string Usage(std::string_view error, std::string_view usage_line) {
  return Prefix() + std::string(error) + "\n" + std::string(usage_line) +
         "\nRun 'plumo-edit --help' to see the commands.\n";
}

// Ties the usage text to kUsage, which exit_status turns into 2. Building the failure by hand with
// another kind would print the same words but exit with 1.
EditFailure UsageFailure(std::string_view error, std::string_view usage_line) {
  return EditFailure(EditFailure::Kind::kUsage, Usage(error, usage_line));
}

namespace {

// An empty `meant` stands for no close match and adds nothing, so callers can pass it on without a
// test. With "lst" and "list", UnknownCommand gives "unknown command lst; did you mean list?".
std::string Meant(std::string_view meant) {
  return meant.empty() ? "" : "; did you mean " + std::string(meant) + "?";
}

}  // namespace

std::string UnknownCommand(std::string_view word, std::string_view meant) {
  return "unknown command " + std::string(word) + Meant(meant);
}

std::string NoCommand() { return "a command is needed, such as list or add"; }

std::string UnknownOption(std::string_view command, std::string_view word, std::string_view meant) {
  return std::string(command) + " has no option " + std::string(word) + Meant(meant);
}

std::string UnexpectedArgument(std::string_view command, std::string_view word) {
  return std::string(command) + " takes no further argument, such as " + std::string(word);
}

std::string MissingArgument(std::string_view command, std::string_view name) {
  return std::string(command) + " needs " + std::string(name);
}

std::string MissingValue(std::string_view option) { return std::string(option) + " needs a value"; }

std::string NotTogether(std::string_view first, std::string_view second) {
  return std::string(first) + " and " + std::string(second) + " cannot be given together";
}

// Shows the full path as well as the name, since the name alone would not tell which directory was
// searched.
std::string StoreNotFound(const std::string& path) {
  return Prefix() + FileName(path) + " was not found: " + path +
         "\nStart a store there with 'plumo-edit init', or name another with --store FILE.\n";
}

std::string StoreExists(const std::string& path) {
  return Prefix() + FileName(path) + " already exists: " + path +
         "\nIt was left unchanged. Change it with the other commands, or name a new file "
         "with --store FILE.\n";
}

std::string ReadFailed(const std::string& path, int code) {
  return Prefix() + "could not read " + path + ": " + CodeText(code) + ".\n" + Unchanged(path);
}

// The write that failed was to a new file beside the store, not to the store itself. That is why
// the text can promise that the store is unchanged, and why its advice is about the directory and
// free space.
std::string WriteFailed(const std::string& path, int code) {
  return Prefix() + "could not write the new " + FileName(path) + " beside " + path + ": " +
         CodeText(code) + ".\n" + Unchanged(path) +
         "Make its directory writable or free some space, then try again.\n";
}

std::string FolderMissing(const std::string& path, const std::string& folder) {
  return Prefix() + "cannot make " + path + ": the folder " + folder + " does not exist.\n" +
         "Create it (mkdir -p " + folder + "), then run 'plumo-edit init' again.\n";
}

std::string NoBody(const std::string& path) {
  return Prefix() + path + " has no [Body] section, so it holds no entries plumo can find.\n" +
         "Run 'plumo-edit check' to see why; a store needs a line [Body] followed by a line ;\n";
}

std::string NoSuchEntry(const std::string& path, int64_t number, int64_t count) {
  // An empty store needs its own words, because the range would otherwise read "1 to 0". Asking
  // for entry 7 of 3 gives "has no entry 7: its entries are numbered 1 to 3".
  std::string which = count == 0 ? "it has no entries yet"
                                 : "its entries are numbered 1 to " + std::to_string(count);
  return Prefix() + path + " has no entry " + std::to_string(number) + ": " + which +
         ".\nRun 'plumo-edit list' to see them.\n";
}

// `has_header` chooses between two different faults. False claims that both sections are absent,
// so a store that has a [Body] but no [Header] must not be reported through here.
std::string HeaderNotEditable(const std::string& path, bool has_header) {
  return Prefix() + path +
         (has_header ? ": its [Header] section is never closed by a ; line.\n"
                     : " has no [Header] and no [Body] section.\n") +
         "Run 'plumo-edit check' to see what to change. " + Unchanged(path);
}

std::string PreviewFailed(const std::string& path, int code) {
  return Prefix() + "could not preview " + path + ": " + CodeText(code) + ".\n";
}

std::string OutputFailed(int code) {
  return Prefix() + "could not write to standard output: " + CodeText(code) + ".\n";
}

std::string NotAStore(const std::string& path) {
  return Prefix() + path +
         " is no ordinary file (a directory, device, FIFO, socket or a loop of links); a store "
         "must be one.\nName a store with --store FILE.\n";
}

std::string WaitingForWriter(const std::string& path) {
  return Prefix() + "waiting for another program that is changing " + FileName(path) + "...\n";
}

std::string StoreBusy(const std::string& path) {
  return Prefix() + FileName(path) + " is being changed by another program; try again.\n";
}

// Locks depend on the file system, so the folder is named beside the file. For a bare "s.ini"
// FolderOf gives ".", and the text speaks of the file system of the current directory.
std::string LocksUnsupported(const std::string& path) {
  return Prefix() + "the file system of " + FolderOf(path) +
         " gives no locks (a network file system?), so " + FileName(path) +
         " cannot be kept from two changes at once there.\n" + Unchanged(path) +
         "Keep the store on a local disk, or mount that file system with locks.\n";
}

// Spells out the lock file's name as the store's name plus ".lock", so "/a/s.ini" is reported as
// "s.ini.lock beside /a/s.ini". The user is told to delete that file, so this name has to stay the
// same as the one the locking code uses.
std::string LockFileRefused(const std::string& path) {
  return Prefix() + FileName(path) + ".lock beside " + path +
         " is no lock file of this store's writers: it is no ordinary file, or another user "
         "owns it, who could hold it.\n" +
         Unchanged(path) + "Remove it (the next change makes a new one), then try again.\n";
}

std::string StoreChanged(const std::string& path) {
  return Prefix() + FileName(path) +
         " was changed by another program since it was shown; nothing was changed. Look at"
         " it again, then make the change again.\n";
}

// The kind of its own lets a caller tell a stale view from other failures without comparing texts.
// The exit status is still 1, through the default in exit_status. The text says nothing was
// changed, so the failure has to be raised before anything is written.
EditFailure StoreChangedFailure(const std::string& path) {
  return EditFailure(EditFailure::Kind::kStoreChanged, StoreChanged(path));
}

std::string PortTaken(int port, const std::string& reason) {
  return Prefix() + "cannot serve the page on 127.0.0.1:" + std::to_string(port) + ": " + reason +
         ".\nChoose another port with --port, or none for a free one.\n";
}

std::string GuiAddress(const std::string& path, const std::string& address) {
  return "Plumo Editor for " + path + ": " + address + "\n";
}

std::string BrowserNotOpened(const std::string& reason, const std::string& page,
                             const std::string& address) {
  // The comma after the address belongs to this piece, because it is right only when two choices
  // are given: "Open PAGE, or ADDRESS, in a browser". With an empty `page` the line reads "Open
  // ADDRESS in a browser".
  const std::string open = page.empty() ? address : page + ", or " + address + ",";
  return Prefix() + "the browser could not be opened: " + reason + ".\nOpen " + open +
         " in a browser.\n";
}

std::string GuiNotBuilt() {
  return Prefix() + "this plumo-edit was built without its page (gui); use the other commands.\n";
}

// This and the next few texts are reasons without a full stop, and they do not say where the text
// came from. InputRefused puts a source before them, TypedTextRefused a subject, and EditRefused
// adds where the edited text is kept.
std::string NoLines() { return "the entry has no line; give it at least one"; }

// A ';' in the first column closes whatever is being read, so stored as it is, the line would cut
// the text short and leave the rest as a separate entry or section. Any character before the ';'
// prevents that, hence the advice to add a space.
std::string LineIsSeparator(int64_t line, bool header) {
  return "line " + std::to_string(line) + " begins with ';', which would end the " +
         (header ? "header" : "entry") + " there; put a space or another character before it";
}

std::string LineHoldsEndOfText(int64_t line) {
  return "line " + std::to_string(line) +
         " holds a 0x1A byte, which would end the store's text there; remove it";
}

// This limit is in bytes, while the one in LineCut is in characters, and the two differ for text
// beyond ASCII: 70 letters é in UTF-8 are 70 characters but 140 bytes. Pass each function the
// count it names.
std::string LineTooLong(int64_t line, size_t limit) {
  return "line " + std::to_string(line) + " is longer than " + std::to_string(limit) + " bytes";
}

std::string LineCut(int64_t line, size_t characters, size_t limit) {
  return "line " + std::to_string(line) + " has " + std::to_string(characters) +
         " characters; plumo cuts it after " + std::to_string(limit);
}

std::string EntryTooLarge(size_t limit) {
  return "the entry is larger than " + std::to_string(limit) + " bytes";
}

std::string NotTextByteOrderMark() {
  return "it is no text: it begins with a UTF-16 or UTF-32 byte-order mark; save it as UTF-8 "
         "first";
}

namespace {

// "a NUL byte at byte 4", "the control byte 0x07 at byte 6".
std::string ControlByteAt(unsigned char byte, uint64_t at) {
  // Holds "0x", two digits and the closing NUL, five bytes in all. An unsigned char never needs
  // more than two hex digits, so nothing is cut off.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  // A zero byte is named in words and its hex form is dropped. `at` is printed as it comes, so the
  // caller decides whether counting starts at 0 or 1.
  return (byte == 0 ? std::string("a NUL byte") : std::string("the control byte ") + hex) +
         " at byte " + std::to_string(at);
}

}  // namespace

std::string NotTextControlByte(unsigned char byte, uint64_t at) {
  return "it is no text: it holds " + ControlByteAt(byte, at) + " (a program, or UTF-16 text?)";
}

// Any kind other than kByteOrderMark is reported as a control byte, so `byte` and `at` must be
// filled in for it. For a byte-order mark they are not looked at.
std::string NotText(const NoText& why) {
  return why.kind == NoText::Kind::kByteOrderMark ? NotTextByteOrderMark()
                                                  : NotTextControlByte(why.byte, why.at);
}

// Makes the same choice as NotText, but `subject` opens the sentence, so it has to read well
// before "begins with" and "holds". The result has no full stop. TypedTextNotText adds it, along
// with the assurance that nothing was changed.
std::string TypedNotText(std::string_view subject, const NoText& why) {
  if (why.kind == NoText::Kind::kByteOrderMark) {
    return std::string(subject) +
           " begins with a UTF-16 or UTF-32 byte-order mark; save it as UTF-8 first";
  }
  return std::string(subject) + " holds " + ControlByteAt(why.byte, why.at) +
         ", which no signature holds";
}

std::string TypedTextRefused(std::string_view subject, const std::string& reason) {
  return std::string(subject) + ": " + reason + ". Nothing was changed.";
}

std::string TypedTextNotText(std::string_view subject, const NoText& why) {
  return TypedNotText(subject, why) + ". Nothing was changed.";
}

std::string TypedTextWarning(std::string_view subject, const std::string& warning) {
  return std::string(subject) + ": " + warning + ".\n";
}

// A warning and not a refusal: it states that the entries were imported, so it is true only once
// that has succeeded. The missing full stop at the end is the one InputWarning adds.
std::string ImportedUtf8IntoCodePage() {
  return "its text is UTF-8, but the store's is not (a code page such as Latin-1); its "
         "letters beyond ASCII will look wrong in one of the two. The entries were imported";
}

std::string ImportedCodePageIntoUtf8() {
  return "its text is not UTF-8 (a code page such as Latin-1), but the store's is; its "
         "letters beyond ASCII will look wrong in one of the two. The entries were imported";
}

std::string InputUnreadable(const std::string& source, int code) {
  return Prefix() + "could not read " + source + ": " + CodeText(code) +
         ".\nNothing was changed.\n";
}

std::string InputChanged() {
  return Prefix() +
         "the entries to add changed while they were read; try again.\n"
         "Nothing was changed.\n";
}

std::string InputRefused(const std::string& source, const std::string& reason) {
  return Prefix() + source + ": " + reason + ".\nNothing was changed.\n";
}

std::string InputWarning(const std::string& source, const std::string& warning) {
  return Prefix() + "warning: " + source + ": " + warning + ".\n";
}

// Names the key but does not repeat the value, since a value with a line break in it would tear
// the message apart.
std::string ValueRefused(std::string_view key) {
  return Prefix() + "the value of " + std::string(key) +
         " must be one line, without CR, LF or 0x1A.\nNothing was changed.\n";
}

// The quotes around the key make blanks at its ends, or an empty key, visible to the user.
std::string KeyRefused(std::string_view key) {
  return Prefix() + "\"" + std::string(key) +
         "\" is no key name: it must be one line without =, [, ] or ;, and no blanks around it." +
         "\nNothing was changed.\n";
}

// Refuses a value that the store could hold but that would come back different. Given "a b" with
// its quotes, a later read would return a b without them, so the user would not get what was set.
std::string ValueChangedByReading(std::string_view key) {
  return Prefix() + "the value of " + std::string(key) +
         " would not read back as given: blanks at either end and a pair of quotes around it "
         "are dropped when it is read.\nNothing was changed.\n";
}

// Empty input is not taken as a wish to delete: a pipe whose first command failed also delivers
// nothing, and would otherwise wipe the header. Emptying it takes the explicit --empty.
std::string HeaderInputEmpty() {
  return Prefix() + "standard input was empty; the header was kept.\n" +
         "To empty the header on purpose, run 'plumo-edit header --empty'.\n";
}

// The texts for the page are whole sentences without program name or line break. The number
// appears twice, the second time inside a command the user can copy, which is the way to change
// such an entry without altering its bytes.
std::string PageCannotShowEntry(int64_t number) {
  return "Entry " + std::to_string(number) +
         " holds bytes that are not UTF-8, which this page cannot show as they are; saving "
         "it here would change them. Change it with 'plumo-edit edit " +
         std::to_string(number) + "', which keeps them.";
}

std::string WatcherProgramMissing() {
  return "The watcher cannot be started: plumo is not installed beside this program.";
}

// Three texts separate the ways a start can fail. Here the program could not be launched and a
// system code tells why. WatcherEndedAtOnce is for one that ran and exited, and WatcherNotUp for
// one that was launched but is not yet known to be watching, which may still come right.
std::string WatcherNotStarted(const std::string& program, int code) {
  return "The watcher could not be started (" + program + "): " + CodeText(code) + ".";
}

std::string WatcherEndedAtOnce(int status) {
  return "The watcher stopped right after it started (exit status " + std::to_string(status) +
         "). It says why in a message of its own; mend that, then start it again.";
}

std::string WatcherNotUp(int seconds) {
  return "The watcher was started but has not begun watching after " + std::to_string(seconds) +
         " seconds. Look again in a moment.";
}

std::string WatcherRunsAlready() { return "A watcher runs for this store already."; }

std::string NoWatcherRuns() { return "No watcher runs for this store."; }

std::string WatcherNotAnswering(int64_t pid) {
  // A pid of 0 or less means the process is not known, and the parenthesis is left out. The outer
  // brackets are needed because + binds more tightly than ?:.
  return "The watcher does not answer" +
         (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
         ". End it with the system's task manager.";
}

std::string ForeignWatcher() {
  return "What answers in this store's watcher's place is not yours; it was sent nothing.";
}

std::string WatcherNotStopped(int code) {
  return "The watcher could not be stopped: " + CodeText(code) + ".";
}

std::string LoginPathUnquotable(const std::string& path) {
  return "This path cannot be written safely into an autostart entry, since it holds a line "
         "break, a control character or bytes that are not UTF-8: " +
         path + ". Move the store to a plainer path to start its watcher at login.";
}

std::string NoAutostartFolder() {
  return "The watcher cannot be set to start at login: neither XDG_CONFIG_HOME nor HOME names "
         "your folder.";
}

std::string LoginKindUnavailable(std::string_view kind) {
  return "Starting the watcher at login by " + std::string(kind) +
         " is not possible for this store here.";
}

// A negative `status` is the sign that there is no exit status at all, because the command did not
// start or did not finish. A status of 0 would be worded as a failure too, so call this only after
// one.
std::string SystemctlFailed(const std::string& command, int status) {
  return command +
         (status < 0 ? std::string(" could not be run, or did not end")
                     : " ended with exit status " + std::to_string(status)) +
         "; nothing was changed.";
}

// The limits differ from those in LoginPathUnquotable because a Windows command line quotes
// differently. In "C:\mail\" the last backslash joins the closing quote and makes it a literal
// character, so the argument would run on into what follows.
std::string ShortcutPathUnquotable(const std::string& path) {
  return "This path cannot be written safely into a shortcut's command line, since it holds a "
         "double quote or a control character, or ends in a backslash: " +
         path + ". Move the store to a plainer path to start its watcher at login.";
}

std::string StartupShortcutTaken(const std::string& path) {
  return "The watcher cannot be set to start at login: " + path +
         " starts another store's watcher, or another program. Turn it off there first, or "
         "remove the shortcut.";
}

std::string LoginNotRemoved(const std::string& path) {
  return "The watcher still starts at login: " + path + " could not be removed.";
}

std::string PageCannotShowRules() {
  return "The rules hold bytes that are not UTF-8, which this page cannot show as they are; "
         "saving them here would change them. Change them with 'plumo-edit rules --set FILE'.";
}

std::string PageCannotShowHeader() {
  return "The header holds bytes that are not UTF-8, which this page cannot show as they "
         "are; saving it here would change them. Change it with 'plumo-edit header'.";
}

std::string KeyNotSet(std::string_view key, const std::string& path) {
  return Prefix() + std::string(key) + " is not set in the [Files] section of " + path +
         ".\nSet it with 'plumo-edit set " + std::string(key) + " VALUE'.\n";
}

// Only a warning, since the key is stored anyway. The five names are written out here and again in
// check::NoFilesSection, so a key added to one list must be added to the other.
std::string UnknownKey(std::string_view key) {
  return Prefix() + "warning: " + std::string(key) +
         " is no key plumo reads (MailClient, SigFile, Sig2File, Sigs, Rev); it was set all "
         "the same.\n";
}

std::string SettingWarning(const std::string& finding) {
  return Prefix() + "warning: " + finding + ".\n";
}

std::string SettingNote(const std::string& finding) {
  return Prefix() + "note: " + finding + ".\n";
}

std::string PageCannotShowSetting(std::string_view key) {
  return std::string(key) +
         " holds bytes that are not UTF-8, which this page cannot show as they are; saving it "
         "here would change them. Change it with 'plumo-edit set " +
         std::string(key) + " VALUE', which keeps them.";
}

std::string PageFlagRefused(std::string_view key) {
  return std::string(key) + " is 1 (on) or 0 (off); plumo reads any other value as 0.";
}

std::string PageNoSuchUser(std::string_view name) {
  // `name` comes without its tilde, which is put back here: "mail" becomes "~mail". The text warns
  // that the path stays literal, so plumo would use a folder really named "~mail" and not
  // somebody's home.
  const std::string typed = "~" + std::string(name);
  return "No user here is named " + std::string(name) + ", so " + typed +
         " was kept as typed, which plumo reads as a folder named " + typed + ".";
}

// Differs from PageNoSuchUser in the cause: here no form but a lone ~ is expanded, whether or not
// such a user exists. The outcome is the same, a path kept as typed.
std::string PageOnlyOwnHome(std::string_view name) {
  const std::string typed = "~" + std::string(name);
  return "Only ~ alone, your own home folder, is expanded here, so " + typed +
         " was kept as typed, which plumo reads as a folder named " + typed + ".";
}

std::string TypeText(std::string_view what, std::string_view keys) {
  return Prefix() + "type the " + std::string(what) + "; end it with " + std::string(keys) + ".\n";
}

// Puts file and line first, in the form many editors and tools can jump to, for example
// "more.txt:12: skipped: ...". There is no line break at the end, so the caller has to add one.
std::string Skipped(const std::string& file, int64_t line, const std::string& reason) {
  return file + ":" + std::to_string(line) + ": skipped: " + reason;
}

std::string AtFile(const std::string& file, const std::string& note) { return file + ": " + note; }

std::string ImportSummary(int64_t added, int64_t skipped, int64_t overstrike_runs) {
  std::string text = Prefix() + "imported " + Counted(added, "entry", "entries") + ", skipped " +
                     std::to_string(skipped);
  // Runs are mentioned only when there were some. With 1 added, 2 skipped and 0 runs the text is
  // "imported 1 entry, skipped 2."; with 3 runs, "; dropped 3 overstrike runs" and its explanation
  // come before the full stop.
  if (overstrike_runs > 0) {
    text += "; dropped " + Counted(overstrike_runs, "overstrike run", "overstrike runs") +
            " (underlining or bold for terminals), keeping the letters";
  }
  return text + ".\n";
}

// fortune files separate entries by a line holding a lone %, so an entry with such a line would
// come back as two. The export only warns about it and leaves the text as it is.
std::string ExportAmbiguous(int64_t entries) {
  return Prefix() + "warning: " + Counted(entries, "entry holds", "entries hold") +
         " a line that is only \"%\"; fortune takes it for the end of the entry.\n";
}

std::string ExportLineTooLong(const std::string& path, int64_t line, size_t limit) {
  return Prefix() + path + ":" + std::to_string(line) + ": the line has more than " +
         std::to_string(limit) +
         " characters, which export does not cut; the export stopped before it.\n"
         "Shorten the line, then export again.\n";
}

// The line that closes an entry may hold free text after its ';', and writing tags there would
// destroy it. The line is quoted so that the user can judge whether its text may go; a bare ; can
// take tags.
std::string NotATagLine(const std::string& path, int64_t number, std::string_view line) {
  return Prefix() + path + ": entry " + std::to_string(number) + " is closed by the line \"" +
         std::string(line) +
         "\", whose text is not tags; it is not overwritten. Nothing was changed.\n"
         "Make that line a bare ; in an editor first, if its text can go.\n";
}

// The rule of 1 to 32 characters from this set is also spelled out in RuleFault and
// check::TagLineMalformed. Change all three together, or the commands will contradict each other.
std::string NoTagName(std::string_view name) {
  return Prefix() + "\"" + std::string(name) +
         "\" is no tag: a tag is 1 to 32 of A-Z a-z 0-9 _ -, with or without a # before them. "
         "Nothing was changed.\n";
}

// Here the entry's closing line as a whole would pass the limit, so removing an old tag can help.
// In TagsTooLong the given tags are too long by themselves, whatever the entry carries. Both
// refuse, because tags beyond the limit would be stored but never read.
std::string TagLineTooLong(const std::string& path, int64_t number, size_t limit) {
  return Prefix() + path + ": the line that closes entry " + std::to_string(number) +
         " would have more than " + std::to_string(limit) +
         " characters, and plumo reads tags only from the first " + std::to_string(limit) +
         ". Nothing was changed.\nRemove a tag with 'plumo-edit untag', or choose shorter ones.\n";
}

std::string TagsTooLong(size_t limit) {
  return Prefix() + "the tags given make a line of more than " + std::to_string(limit) +
         " characters, and plumo reads tags only from the first " + std::to_string(limit) +
         ". Nothing was changed.\nGive fewer tags, or shorter ones.\n";
}

std::string RuleFault(const RuleError& error) {
  const std::string word = "\"" + error.word + "\"";
  // Has no default, so compilers that check enum switches can point out a RuleProblem without a
  // text. The cases that do not use `word` are about something absent or about the whole action,
  // where there is no single word to quote.
  switch (error.problem) {
    case RuleProblem::kNoEquals:
      return "no = between a condition and an action";
    case RuleProblem::kNoCondition:
      return "no condition before the =";
    case RuleProblem::kBadCondition:
      return word + " is no condition: to:GLOB, from:GLOB, new, reply, forward or *";
    case RuleProblem::kEmptyPattern:
      return word + " has no address pattern after its colon";
    case RuleProblem::kNoAction:
      return "no action after the =";
    case RuleProblem::kNoneWithOthers:
      return "none stands alone: no filter word goes beside it";
    case RuleProblem::kBadAction:
      return word + " is no action: #tag, -#tag, lines<=N, or none alone";
    case RuleProblem::kBadTag:
      return word + " names no tag: a tag is 1 to 32 of A-Z a-z 0-9 _ -";
    // Takes the upper bound from the constant, so the text follows when the limit changes.
    case RuleProblem::kBadNumber:
      return word + " needs a number of lines from 1 to " + std::to_string(kMostLines);
  }
  // Reached only if `problem` holds none of the listed values; without it the function would run
  // off its end without returning a string.
  return "no rule";
}

std::string RuleProblemText(const RuleError& error) {
  return "line " + std::to_string(error.line) + ": " + RuleFault(error);
}

std::string RuleLineOpensSection(int64_t line) {
  return "line " + std::to_string(line) + " begins with [, which would end the [Rules] section";
}

std::string RuleLineTooLong(int64_t line, size_t limit) {
  return "line " + std::to_string(line) + " is longer than " + std::to_string(limit) +
         " characters, the most of a rule line that is read";
}

// `fault` should come from RuleFault and not from RuleProblemText: the line number already stands
// after the path, and the latter would give it a second time.
std::string RulesBroken(const std::string& path, int64_t line, const std::string& fault) {
  return Prefix() + path + ":" + std::to_string(line) + ": the rule cannot be read: " + fault +
         ".\nRun 'plumo-edit check', then mend the rules with 'plumo-edit rules "
         "--set FILE'.\n";
}

std::string NoMessageKind(std::string_view kind) {
  return Prefix() + "\"" + std::string(kind) +
         "\" is no kind of message: give new, reply or forward.\n";
}

std::string RuleMatched(int number, int64_t line, std::string_view text) {
  return "rule " + std::to_string(number) + " (line " + std::to_string(line) +
         "): " + std::string(text) + "\n";
}

std::string NoRuleMatched() { return "no rule\n"; }

// Not the same as NoRuleMatched: a rule did match, and its action asks for no signature.
std::string NoSignatureByRule() { return "the rule's action is none: no signature\n"; }

std::string FilterRelaxed(std::string_view dropped) {
  return "no entry passes " + std::string(dropped) + "; drawn without them\n";
}

// The counterpart of FilterRelaxed. There the filter words are dropped and an entry is drawn all
// the same; here the filter holds, so no entry is used.
std::string HeaderAlone(std::string_view filter) {
  return "no entry passes " + std::string(filter) + "; the header alone\n";
}

std::string EditorNotStarted(const std::string& editor) {
  return Prefix() + "could not start the editor " + editor +
         ".\nSet VISUAL or EDITOR to a program that exists. Nothing was changed.\n";
}

std::string EditorFailed(const std::string& editor, int status, const std::string& kept) {
  return Prefix() + "the editor " + editor + " ended with status " + std::to_string(status) +
         "; the entry was not changed.\nYour text is kept in " + kept + ".\n";
}

std::string EditUnchanged(int64_t number) {
  return Prefix() + "entry " + std::to_string(number) + " was not changed.\n";
}

// The store now holds someone else's change, so saving the edit would overwrite it. The user's own
// text survives in `kept`, which is why the message must name that file.
std::string EditConflict(const std::string& path, const std::string& kept) {
  return Prefix() + path + " was changed by someone else while you edited; it was left as it is." +
         "\nYour text is kept in " + kept + "; use 'plumo-edit replace' with it.\n";
}

std::string EditRefused(const std::string& reason, const std::string& kept) {
  return Prefix() + "the edited entry cannot be stored: " + reason +
         ".\nNothing was changed; your text is kept in " + kept + ".\n";
}

std::string TextKept(const std::string& kept) { return "Your text is kept in " + kept + ".\n"; }

std::string EditInterrupted(const std::string& kept) {
  // Starts with a line break because the interrupted editor may have left the cursor in the middle
  // of a line.
  return "\n" + Prefix() + "stopped while the editor ran; the entry was not changed.\n" +
         TextKept(kept);
}

// An editor that returns at once has not let the user type yet, so reading the file then would
// give the old text while the window is still open. The file is kept, so whatever is saved there
// later is not lost.
std::string EditorDidNotWait(const std::string& kept) {
  return Prefix() +
         "the editor returned without waiting; use one that waits, e.g. `code --wait`.\n"
         "The entry was not changed. " +
         TextKept(kept);
}

// `what` is a placeholder for the value, not a value: with SigFile and PATH the advice is
// 'plumo-edit set SigFile PATH'.
std::string InitNote(std::string_view key, std::string_view what) {
  return Prefix() + "note: " + std::string(key) + " is empty; set it with 'plumo-edit set " +
         std::string(key) + " " + std::string(what) + "'.\n";
}

std::string CheckSummary(int64_t errors, int64_t warnings) {
  return Counted(errors, "error", "errors") + ", " + Counted(warnings, "warning", "warnings") +
         ".\n";
}

namespace check {

// The first string of the pair is the finding, the second the remedy. Both are plain strings, so
// swapping them would still compile. Neither has a prefix, full stop or line number.
Advice ByteOrderMark() {
  return {
      "the file begins with a byte-order mark, which plumo passes over but other programs "
      "may take for part of the first line",
      "save it as UTF-8 without a BOM"};
}
Advice NoHeader() {
  return {"no [Header] section: signatures hold the entry alone",
          "add one with 'plumo-edit header FILE' if you want a header"};
}
Advice HeaderNeverClosed() {
  return {"the [Header] section is never closed by a ; line, so plumo finds no [Body]",
          "end the header with a line holding only ;"};
}
Advice NoBody() {
  return {"no [Body] section: plumo stops with \"Plumo.ini has no [Body] section!\"",
          "add a line [Body] and a line ; at the end, after the header"};
}
// Once [Body] has begun, a section name in brackets is ordinary entry text. RulesAfterBody reports
// the same effect for [Rules].
Advice HeaderAfterBody() {
  return {"[Header] after [Body]: plumo reads it as part of the entries",
          "move the [Header] section before the [Body] line"};
}
// In a CR LF store a lone LF does not end a line. In "text", LF, ";" the semicolon is therefore
// not at the start of a line, and the entry runs on into the next one.
Advice BareLineFeed() {
  return {
      "a bare LF inside a line of this CR LF store: plumo keeps it in the line, and a ; "
      "after it ends no entry",
      "save the store with CR LF line ends throughout (unix2dos)"};
}
Advice CarriageReturnInLfStore() {
  return {"a CR LF line end in this LF store", "save the store with one kind of line ends"};
}
Advice LineCut(size_t characters, size_t limit) {
  // 0 means that the line was not counted to its end, only that it passed 1024 characters. Any
  // other count is printed exactly.
  std::string count = characters == 0 ? "more than 1024" : std::to_string(characters);
  return {"the line has " + count + " characters; plumo cuts it after " + std::to_string(limit),
          "split it into shorter lines"};
}
// Only a ; line completes an entry, so an unclosed one is not part of the `closed` counts that the
// Sigs advice below recommends.
Advice UnclosedEntry() {
  return {"the last entry is not closed by a ; line, so plumo never draws it",
          "add a line ; after it"};
}
Advice EndOfTextByte() {
  return {"a 0x1A byte ends the text here: plumo never reads the lines behind it",
          "remove the byte"};
}
Advice NoFilesSection() {
  return {
      "no [Files] section with MailClient, SigFile, Sig2File, Sigs or Rev: plumo uses its "
      "Windows defaults",
      "put a [Files] section at the top; 'plumo-edit init --store NEW' shows one"};
}
Advice NoEntries() {
  return {"the store holds no entries: every signature is the header alone",
          "add one with 'plumo-edit add'"};
}
Advice SigsMissing(int64_t closed) {
  return {"Sigs is not set: plumo counts the entries on every start",
          "run 'plumo-edit set Sigs " + std::to_string(closed) + "'"};
}
// `never_drawn` is printed as passed and not worked out here, so it has to match the other two.
// Sigs 5 with 8 closed entries and 3 never drawn gives "3 of them are never drawn", and the remedy
// sets Sigs to 8.
Advice SigsTooSmall(int32_t sigs, int64_t closed, int64_t never_drawn) {
  return {"Sigs is " + std::to_string(sigs) + " but the body closes " +
              Counted(closed, "entry", "entries") + ": " +
              Counted(never_drawn, "of them is", "of them are") + " never drawn",
          "run 'plumo-edit set Sigs " + std::to_string(closed) + "'"};
}
// Milder than SigsTooSmall: plumo does not use this value and counts for itself, so no entry is
// lost. The value is shown as text, just as it was passed.
Advice SigsWrong(const std::string& value, int64_t closed) {
  return {"Sigs is " + value + " but the body closes " + Counted(closed, "entry", "entries") +
              ": plumo counts them itself on every start",
          "run 'plumo-edit set Sigs " + std::to_string(closed) + "'"};
}
Advice MailClientUnset(const std::string& fallback) {
  return {"MailClient is not set: plumo starts " + (fallback.empty() ? "nothing" : fallback),
          "run 'plumo-edit set MailClient PROGRAM'"};
}
// Empty and unset are different settings. Unset falls back to a default, while empty deliberately
// starts no mail client; SigFileEmpty and SigFileUnset make the same distinction for the
// signature.
Advice MailClientEmpty() {
  return {"MailClient is empty: plumo writes the signature files and starts no mail client",
          "start your mail client yourself, and keep the signatures fresh with 'plumo --watch'"};
}
Advice MailClientNotFound(const std::string& value) {
  return {"MailClient " + value + " names no program on PATH, no file and no URL",
          "give the program's full path, or its name as found on PATH"};
}
Advice SigFileUnset(const std::string& fallback) {
  return {"SigFile is not set: plumo writes the first signature to " + fallback,
          "run 'plumo-edit set SigFile PATH'"};
}
Advice SigFileEmpty() {
  return {"SigFile is empty: the first signature goes to standard output",
          "run 'plumo-edit set SigFile PATH' with your mail client's signature file"};
}
Advice WindowsPath(std::string_view key, const std::string& value) {
  return {std::string(key) + " " + value + " is a Windows path, which names nothing here",
          "run 'plumo-edit set " + std::string(key) + " PATH' with a path of this system"};
}
// A change puts a new file in the store's place, so only this name leads to the new content and
// the other hard links stay with the old file. Symbolic links point to the name and follow the
// replacement.
Advice HardLinked(const std::string& path, uint64_t names) {
  return {path + " has " + std::to_string(names) +
              " names (hard links): replacing it breaks the link to the others, which keep the "
              "old content",
          "keep one name and use symbolic links for the others"};
}

Advice StoreLeftover(const std::string& path) {
  return {path + " was left by a writer that was killed while it wrote a new store",
          "nothing: the next change of the store removes it"};
}

// Needs no action, like StoreLeftover, but this file may outlast the next run: it is removed only
// once it is a minute old.
Advice SignatureLeftover(const std::string& path) {
  return {path + " was left by a plumo run that was killed while it wrote a signature",
          "nothing: the next plumo run removes it once it is a minute old"};
}

Advice SignatureFileRefused(std::string_view key, const std::string& value, int code) {
  return {std::string(key) + " " + value + " cannot be written (" + CodeText(code) +
              "): every run of plumo stops there",
          "name a file that plumo may replace: not a directory, and not write-protected"};
}

Advice DirectoryMissing(std::string_view key, const std::string& value) {
  return {"the directory of " + std::string(key) + " " + value +
              " does not exist: plumo stops with \"Could not write signature file!\"",
          "create the directory, or correct the path"};
}
Advice SignatureFileIsStore(std::string_view key, const std::string& value) {
  return {std::string(key) + " " + value +
              " is the store itself: plumo refuses to write it and stops with \"Could not write "
              "signature file!\"",
          "name another file"};
}

// Applies only to a separator whose text begins with #. "; #one, #two" is reported because of the
// comma, while "; old ones" is plain text and no fault.
Advice TagLineMalformed() {
  return {
      "the separator looks like tags but is none: each tag is # and 1 to 32 of A-Z a-z 0-9 _ "
      "-, and nothing else may follow the ;",
      "write it as ; #tag #tag, or as text that does not begin with #"};
}

Advice TagLineCut(size_t limit) {
  return {"the separator's tags go on past its first " + std::to_string(limit) +
              " characters, the only ones plumo reads",
          "drop some tags with 'plumo-edit untag'"};
}

Advice RuleBroken(const std::string& reason) {
  return {"the rule cannot be read: " + reason +
              "; plumo --print and a preview with a message fail on this store",
          "mend it, with 'plumo-edit rules' and 'plumo-edit rules --set FILE'"};
}

Advice RulesAfterBody() {
  return {"a [Rules] line after [Body] is entry text, not rules",
          "put the section before [Header], with 'plumo-edit rules --set FILE'"};
}

// `tag` comes without its #. The finding adds it, but the command leaves it out, because a shell
// takes a word that begins with # as the start of a comment and would drop the tag.
Advice RuleTagUnknown(std::string_view tag) {
  return {"the rule names the tag #" + std::string(tag) + ", which no entry carries",
          "tag entries with 'plumo-edit tag N " + std::string(tag) + "', or mend the rule"};
}

}  // namespace check

}  // namespace plumo::message
