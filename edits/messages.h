#ifndef PLUMO_EDITS_MESSAGES_H_
#define PLUMO_EDITS_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "edits/text_bytes.h"
#include "store/rules.h"

namespace plumo {

// What ends a plumo-edit command early: its kind, which callers branch on, and the whole
// message to show. Every message below that ends in a newline is the text of one.
struct EditFailure {
  enum class Kind {
    kFailed,        // the command could not do what was asked; the text says why
    kUsage,         // the command line asks for nothing this program does
    kStoreChanged,  // another program changed the store since the change was asked for
    kFindings,      // check found problems: its output is the message, the text is empty
    kHelpShown,     // the help or the version was printed: nothing failed, the text is empty
  };

  EditFailure(std::string message)  // NOLINT: a message is a failure
      : text(std::move(message)) {}
  EditFailure(Kind failure_kind, std::string message)
      : kind(failure_kind), text(std::move(message)) {}
  static EditFailure Findings() { return EditFailure(Kind::kFindings, ""); }
  static EditFailure HelpShown() { return EditFailure(Kind::kHelpShown, ""); }

  // What the program ends with: 0 after help, 2 for a usage error, 1 for the rest.
  int exit_status() const;
  // Whether `text` is to be shown: findings and help were printed already.
  bool has_text() const { return kind != Kind::kFindings && kind != Kind::kHelpShown; }

  Kind kind = Kind::kFailed;
  std::string text;
};

}  // namespace plumo

// Every text plumo-edit shows. Whole messages end in a newline and say what to do;
// fragments (reasons, notes) are parts of them.
namespace plumo::message {

inline constexpr std::string_view kProgram = "plumo-edit";

// Usage errors: what is wrong, then the usage line of the command (or the program).
std::string Usage(std::string_view error, std::string_view usage_line);
EditFailure UsageFailure(std::string_view error, std::string_view usage_line);
std::string UnknownCommand(std::string_view word, std::string_view meant);
std::string NoCommand();
std::string UnknownOption(std::string_view command, std::string_view word, std::string_view meant);
std::string UnexpectedArgument(std::string_view command, std::string_view word);
std::string MissingArgument(std::string_view command, std::string_view name);
std::string MissingValue(std::string_view option);
std::string NotTogether(std::string_view first, std::string_view second);

// The store.
std::string StoreNotFound(const std::string& path);
std::string StoreExists(const std::string& path);
std::string ReadFailed(const std::string& path, int code);
std::string WriteFailed(const std::string& path, int code);
// init, where the store's folder does not exist.
std::string FolderMissing(const std::string& path, const std::string& folder);
std::string NoBody(const std::string& path);
std::string NoSuchEntry(const std::string& path, int64_t number, int64_t count);
std::string HeaderNotEditable(const std::string& path, bool has_header);
std::string PreviewFailed(const std::string& path, int code);
std::string StoreChanged(const std::string& path);
EditFailure StoreChangedFailure(const std::string& path);

// The page server.
std::string PortTaken(int port, const std::string& reason);
// `address` holds the one-time code only where the user must open it by hand.
std::string GuiAddress(const std::string& path, const std::string& address);
// `page`: the file that opens the page, or empty when none could be written; `address`:
// the page's address with its code, which the user may open instead.
std::string BrowserNotOpened(const std::string& reason, const std::string& page,
                             const std::string& address);
std::string GuiNotBuilt();
std::string OutputFailed(int code);
std::string NotAStore(const std::string& path);
std::string WaitingForWriter(const std::string& path);
std::string StoreBusy(const std::string& path);
// The writers' lock could not be taken: the file system gives none, or the lock file's
// name is taken by a file that is not one.
std::string LocksUnsupported(const std::string& path);
std::string LockFileRefused(const std::string& path);

// Asks for the text of `what` ("entry", "header") typed at a terminal, ended with `keys`.
std::string TypeText(std::string_view what, std::string_view keys);

// Text given for an entry or a header: reasons and notes.
std::string NoLines();
std::string LineIsSeparator(int64_t line, bool header);
std::string LineHoldsEndOfText(int64_t line);
std::string LineTooLong(int64_t line, size_t limit);
std::string LineCut(int64_t line, size_t characters, size_t limit);
std::string EntryTooLarge(size_t limit);
// Reasons an input is no text (edits/text_bytes.h); `at` counts bytes from 1.
std::string NotTextByteOrderMark();
std::string NotTextControlByte(unsigned char byte, uint64_t at);
std::string NotText(const NoText& why);
// The same, of what the user typed or chose on the page, named by `subject` ("the
// entry's text"), which leads the reason.
std::string TypedNotText(std::string_view subject, const NoText& why);
// The page's refusals of, and warnings about, what the user typed, named by `subject`
// ("The entry's text"), without the program's name: the page is the program.
std::string TypedTextRefused(std::string_view subject, const std::string& reason);
std::string TypedTextNotText(std::string_view subject, const NoText& why);
std::string TypedTextWarning(std::string_view subject, const std::string& warning);
// Warnings of an import whose file is UTF-8 and the store in a code page, or the reverse.
std::string ImportedUtf8IntoCodePage();
std::string ImportedCodePageIntoUtf8();
std::string InputUnreadable(const std::string& source, int code);
std::string InputRefused(const std::string& source, const std::string& reason);
std::string InputChanged();
std::string InputWarning(const std::string& source, const std::string& warning);
std::string ValueRefused(std::string_view key);
std::string KeyRefused(std::string_view key);
std::string ValueChangedByReading(std::string_view key);
std::string HeaderInputEmpty();
std::string PageCannotShowEntry(int64_t number);
std::string PageCannotShowHeader();
std::string PageCannotShowRules();
std::string KeyNotSet(std::string_view key, const std::string& path);
std::string UnknownKey(std::string_view key);
// What check would find in the value just set (a check::Advice's what).
std::string SettingWarning(const std::string& finding);
// What check would note about the value just set, which is no problem.
std::string SettingNote(const std::string& finding);
// The page's own refusals of a setting.
std::string PageCannotShowSetting(std::string_view key);
std::string PageFlagRefused(std::string_view key);
// Why the page left "~name/" as typed where it expands ~.
std::string PageNoSuchUser(std::string_view name);
std::string PageOnlyOwnHome(std::string_view name);

// The page's watcher: started, stopped, and started at login.
std::string WatcherProgramMissing();
std::string WatcherNotStarted(const std::string& program, int code);
std::string WatcherEndedAtOnce(int status);
std::string WatcherNotUp(int seconds);
std::string WatcherRunsAlready();
std::string NoWatcherRuns();
std::string WatcherNotAnswering(int64_t pid);
std::string ForeignWatcher();
std::string WatcherNotStopped(int code);
std::string LoginPathUnquotable(const std::string& path);
std::string NoAutostartFolder();
std::string LoginKindUnavailable(std::string_view kind);
std::string SystemctlFailed(const std::string& command, int status);
std::string ShortcutPathUnquotable(const std::string& path);
std::string StartupShortcutTaken(const std::string& path);
std::string LoginNotRemoved(const std::string& path);

// Import and export.
std::string Skipped(const std::string& file, int64_t line, const std::string& reason);
std::string AtFile(const std::string& file, const std::string& note);
std::string ImportSummary(int64_t added, int64_t skipped, int64_t overstrike_runs = 0);
std::string ExportAmbiguous(int64_t entries);
std::string ExportLineTooLong(const std::string& path, int64_t line, size_t limit);

// tag and untag.
std::string NotATagLine(const std::string& path, int64_t number, std::string_view line);
std::string NoTagName(std::string_view name);
std::string TagLineTooLong(const std::string& path, int64_t number, size_t limit);
// add --tag and import --tag.
std::string TagsTooLong(size_t limit);

// rules and preview's rules. Reasons name the line, from 1, of the text they judge.
std::string RuleFault(const RuleError& error);
std::string RuleProblemText(const RuleError& error);  // "line N: " and the fault
std::string RuleLineOpensSection(int64_t line);
std::string RuleLineTooLong(int64_t line, size_t limit);
// A store whose [Rules] cannot be read.
std::string RulesBroken(const std::string& path, int64_t line, const std::string& fault);
// preview's notes on standard error: which rule chose, and what the choice gave.
std::string NoMessageKind(std::string_view kind);
std::string RuleMatched(int number, int64_t line, std::string_view text);
std::string NoRuleMatched();
std::string NoSignatureByRule();
std::string FilterRelaxed(std::string_view dropped);
std::string HeaderAlone(std::string_view filter);

// Editing in the user's editor.
std::string EditorNotStarted(const std::string& editor);
std::string EditorFailed(const std::string& editor, int status, const std::string& kept);
std::string EditUnchanged(int64_t number);
std::string EditConflict(const std::string& path, const std::string& kept);
std::string EditRefused(const std::string& reason, const std::string& kept);
// Follows a failure to store the edited text.
std::string TextKept(const std::string& kept);
std::string EditInterrupted(const std::string& kept);
std::string EditorDidNotWait(const std::string& kept);

// init.
std::string InitNote(std::string_view key, std::string_view what);

// check.
std::string CheckSummary(int64_t errors, int64_t warnings);

struct Advice {
  std::string what;
  std::string todo;
};

namespace check {
Advice ByteOrderMark();
Advice NoHeader();
Advice HeaderNeverClosed();
Advice NoBody();
Advice HeaderAfterBody();
Advice BareLineFeed();
Advice CarriageReturnInLfStore();
Advice LineCut(size_t characters, size_t limit);  // characters 0: more than could be counted
Advice UnclosedEntry();
Advice EndOfTextByte();
Advice NoFilesSection();
Advice NoEntries();
Advice SigsMissing(int64_t closed);
Advice SigsTooSmall(int32_t sigs, int64_t closed, int64_t never_drawn);
Advice SigsWrong(const std::string& value, int64_t closed);
Advice MailClientUnset(const std::string& fallback);
Advice MailClientEmpty();
Advice MailClientNotFound(const std::string& value);
Advice SigFileUnset(const std::string& fallback);
Advice SigFileEmpty();
Advice WindowsPath(std::string_view key, const std::string& value);
Advice DirectoryMissing(std::string_view key, const std::string& value);
Advice SignatureFileRefused(std::string_view key, const std::string& value, int code);
Advice HardLinked(const std::string& path, uint64_t names);
Advice StoreLeftover(const std::string& path);
Advice SignatureLeftover(const std::string& path);
Advice SignatureFileIsStore(std::string_view key, const std::string& value);
Advice TagLineMalformed();
Advice TagLineCut(size_t limit);
Advice RuleBroken(const std::string& reason);
Advice RulesAfterBody();
Advice RuleTagUnknown(std::string_view tag);
}  // namespace check

}  // namespace plumo::message

#endif  // PLUMO_EDITS_MESSAGES_H_
