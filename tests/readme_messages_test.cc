// Every message the programs show has a row in one of README.md's tables, word for word.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "converter/messages.h"
#include "edits/input_lines.h"
#include "edits/messages.h"
#include "platform/result_codes.h"
#include "product/product.h"
#include "rotator/messages.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/rules.h"
#include "store/rules_section.h"

namespace plumo {
namespace {

// Sample values given to the messages; AsReadme turns them into the README's names.
const std::string kPath = "/home/ada/.plumo/Plumo.ini";
// Each number differs from the others and none is part of another, so a message with two or three
// numbers shows whether they stand in the right places.
constexpr int kN = 90001, kM = 90002, kK = 90003, kCode = 90004;

std::string AsReadme(std::string text) {
  // The order matters: the folder is the start of kPath, so if it came first, the path would turn
  // into "FOLDER/Plumo.ini" and never into PATH.
  const std::pair<std::string, std::string> names[] = {
      {kPath, "PATH"},
      {"/home/ada/.plumo", "FOLDER"},
      {"error 90004", "REASON"},
      {"90001", "N"},
      {"90002", "M"},
      {"90003", "K"},
      {"0x1F", "0xHH"},
      // The README shows the default support address.
      {std::string(kSupportAddress), "help@plumo.example"},
  };
  for (const auto& [sample, name] : names) {
    // Goes on behind the inserted name. With the default support address, sample and name are the
    // same text, and a search from `at` would find it again forever.
    for (size_t at = text.find(sample); at != std::string::npos;
         at = text.find(sample, at + name.size())) {
      text.replace(at, sample.size(), name);
    }
  }
  return text;
}

// A message as a table row shows it: its lines joined by blanks, without the prefix that
// every plumo-edit message has.
std::string AsRow(const std::string& message) {
  // For a message "plumo-edit: one\r\n  two\n", with that program name as prefix, the row is "one
  // two".
  const std::string prefix = std::string(message::kProgram) + ": ";
  std::string row;
  size_t begin = 0;
  while (begin < message.size()) {
    // Either character ends a line, so "\r\n" gives an empty line between the two, which is
    // dropped below like a line of blanks.
    size_t end = message.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(begin, end - begin);
    if (line.starts_with(prefix)) line.erase(0, prefix.size());
    size_t first = line.find_first_not_of(' ');
    // Only leading blanks are cut; blanks at the end of a line stay and must be in the README too.
    if (first != std::string::npos) row += (row.empty() ? "" : " ") + line.substr(first);
    begin = end + 1;
  }
  return AsReadme(row);
}

std::vector<std::string> TableRows() {
  std::ifstream readme(README_PATH, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string line; std::getline(readme, line);) {
    // Takes the heading and divider lines of the tables as well; they do no harm, as a row only
    // has to contain the text looked for.
    if (line.starts_with("|")) rows.push_back(line);
  }
  return rows;
}

// Whether one row holds every part.
testing::AssertionResult InOneRow(const std::vector<std::string>& parts) {
  static const std::vector<std::string> rows = TableRows();
  for (const std::string& row : rows) {
    bool all = true;
    // The parts may stand anywhere in the row and in any order, but must share it: two parts found
    // in two different rows are a failure. An empty part would match every row.
    for (const std::string& part : parts) all = all && row.find(part) != std::string::npos;
    if (all) return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  // The count tells a missing row from a README that was not read: with an unreadable file it is
  // 0.
  failure << "no README table row (of " << rows.size() << ") holds";
  for (const std::string& part : parts) failure << "\n  " << part;
  return failure;
}

void ExpectRows(const std::vector<std::string>& messages) {
  // EXPECT, not ASSERT, so that one run lists every message without a row.
  for (const std::string& message : messages) EXPECT_TRUE(InOneRow({AsRow(message)}));
}

TEST(ReadmeMessagesTest, RotatorFailures) {
  using Kind = RunFailure::Kind;
  ExpectRows({MessageText({Kind::kStoreMissing}), MessageText({Kind::kIoError, kN}),
              MessageText({Kind::kWriteFailure}), MessageText({Kind::kNoBody}),
              MessageText({Kind::kMailClientNotStarted})});
  // The same kind is tried with different paths or none. A hint that quotes kPath is looked up
  // with PATH, but "~/.signature" and "~/bin/mutt" are no samples of AsReadme and would have to
  // stand in the README as they are.
  ExpectRows({FailureHint({Kind::kStoreMissing, 0, kPath}), FailureHint({Kind::kStoreMissing}),
              FailureHint({Kind::kWriteFailure, 0, kPath}),
              FailureHint({Kind::kWriteFailure, 0, "~/.signature"}),
              FailureHint({Kind::kMailClientNotStarted, 0, kPath}),
              FailureHint({Kind::kMailClientNotStarted, 0, "~/bin/mutt"})});
}

TEST(ReadmeMessagesTest, PrintMessages) {
  using Kind = RunFailure::Kind;
  std::vector<std::string> messages = {MessageText({Kind::kStoreChanging})};
  for (RuleProblem problem :
       {RuleProblem::kNoEquals, RuleProblem::kNoCondition, RuleProblem::kBadCondition,
        RuleProblem::kEmptyPattern, RuleProblem::kNoAction, RuleProblem::kNoneWithOthers,
        RuleProblem::kBadAction, RuleProblem::kBadTag, RuleProblem::kBadNumber}) {
    // One failure with every detail filled in serves all the problems. The number is looked up as
    // N and the path as PATH, while WORD is already the README's form.
    RunFailure failure{Kind::kBrokenRule, kN};
    failure.rule_problem = problem;
    failure.word = "WORD";
    failure.store_name = kPath;
    messages.push_back(MessageText(failure));
  }
  EntryFilter filter;
  AddFilterWord("#work", &filter);
  AddFilterWord("-#off", &filter);
  FilteredEntries filtered;
  // The result is filled in by hand instead of by filtering entries, so that FilterNotes has a
  // relaxed filter to report.
  filtered.relaxed = true;
  filtered.dropped = DroppedByRelaxing(filter);
  for (const std::string& note : FilterNotes(filter, filtered)) messages.push_back(note);
  ExpectRows(messages);
}

TEST(ReadmeMessagesTest, WatcherMessages) {
  // WatcherNotAnsweringText is tried with a number and with 0. Zero is no sample value, so if the
  // text showed it, it would be looked up as 0.
  ExpectRows({WatcherRunningText(),
              NoWatcherText(),
              WatcherNotAnsweringText(kN),
              WatcherNotAnsweringText(0),
              ForeignWatcherText(),
              WatchSetupText(result_code::kNoMoreWatches),
              WatchSetupText(result_code::kNoMoreWatchInstances),
              NothingToWatchText(),
              BadIntervalText(),
              LeftOutNote(kPath),
              FolderGoneNote(kPath),
              UnknownOptionText("--wacth", "--watch"),
              NeedsModeText("--stop", "--watch"),
              TakesNoValueText("--watch"),
              NeedsModeText("--to", "--print"),
              NeedsValueText("--store", "FILE"),
              NotTogetherText("--print", "--watch"),
              NotTogetherText("--tag", "--stop"),
              BadKindText("later"),
              BadTagText("--tag", "#work,"),
              BadMaxLinesText(kMostLines)});
}

TEST(ReadmeMessagesTest, ConverterMessages) {
  using Kind = ConversionFailure::Kind;
  ExpectRows({CompletionText(), BackupNote(), MessageText({Kind::kBackupFailed, kN}),
              MessageText({Kind::kDataFileMissing}), MessageText({Kind::kIoError, kN}),
              MessageText({Kind::kNoBody})});
}

TEST(ReadmeMessagesTest, EditorMessages) {
  using namespace message;
  // Built once, because it is then wrapped in two ways below, by InputWarning and by AtFile.
  const std::string cut = LineCut(kN, kM, kSignatureLineLimit);
  // Arguments in capitals, such as "COMMAND" or "REFUSAL", are the README's own names and pass
  // through AsReadme unchanged. Words such as "lst" and "--stor" are literal examples, which the
  // rows must hold exactly if the message quotes them.
  ExpectRows({
      Usage("ERROR", "USAGE"),
      UnknownCommand("lst", "list"),
      UnknownCommand("frobnicate", ""),
      NoCommand(),
      UnknownOption("COMMAND", "--stor", "--store"),
      UnexpectedArgument("COMMAND", "x"),
      MissingArgument("COMMAND", "N"),
      MissingValue("--store"),
      NotTogether("FILE", "--empty"),
      StoreNotFound(kPath),
      StoreExists(kPath),
      NotAStore(kPath),
      WaitingForWriter(kPath),
      StoreBusy(kPath),
      LocksUnsupported(kPath),
      LockFileRefused(kPath),
      ReadFailed(kPath, kCode),
      WriteFailed(kPath, kCode),
      FolderMissing(kPath, "FOLDER"),
      NoBody(kPath),
      NoSuchEntry(kPath, kN, kM),
      NoSuchEntry(kPath, kN, 0),
      HeaderNotEditable(kPath, true),
      HeaderNotEditable(kPath, false),
      PreviewFailed(kPath, kCode),
      OutputFailed(kCode),
      InputUnreadable("FILE", kCode),
      InputChanged(),
      InputRefused("FILE", "REFUSAL"),
      InputWarning("FILE", cut),
      InputWarning("FILE", ImportedUtf8IntoCodePage()),
      InputWarning("FILE", ImportedCodePageIntoUtf8()),
      UnknownKey("KEY"),
      SettingWarning("FINDING"),
      SettingNote("FINDING"),
      ValueRefused("KEY"),
      KeyRefused("KEY"),
      ValueChangedByReading("KEY"),
      HeaderInputEmpty(),
      KeyNotSet("KEY", kPath),
      Skipped("FILE", kN, "REFUSAL"),
      AtFile("FILE", cut),
      ImportSummary(kN, kM),
      ImportSummary(kN, kM, kK),
      ExportAmbiguous(kN),
      ExportLineTooLong(kPath, kN, kM),
      NotATagLine(kPath, kN, "TEXT"),
      NoTagName("TAG"),
      TagLineTooLong(kPath, kN, kM),
      TagsTooLong(kN),
      EditorNotStarted("EDITOR"),
      EditorFailed("EDITOR", kN, "TEMP"),
      EditUnchanged(kN),
      EditConflict(kPath, "TEMP"),
      EditRefused("REFUSAL", "TEMP"),
      EditorDidNotWait("TEMP"),
      EditInterrupted("TEMP"),
      InitNote("MailClient", "PROGRAM"),
      InitNote("SigFile", "PATH"),
      TypeText("entry", "KEYS"),
      TypeText("header", "KEYS"),
      TypeText("rules", "KEYS"),
      RulesBroken(kPath, kN, "FAULT"),
      NoMessageKind("KIND"),
      RuleMatched(kN, kM, "RULE"),
      NoRuleMatched(),
      NoSignatureByRule(),
      FilterRelaxed("FILTER"),
      HeaderAlone("FILTER"),
  });
}

// The REASON and REFUSAL parts of plumo-edit's messages.
TEST(ReadmeMessagesTest, EditorReasonsAndRefusals) {
  // A reason is only reachable inside a whole message, so each one is cut out of OutputFailed's
  // text: what stands between this beginning and the final period.
  const std::string before = "could not write to standard output: ";
  using namespace result_code;
  // The last code is kN and not kCode, because AsReadme turns "error 90004" as a whole into
  // REASON, which would leave no wording to look up.
  for (int code : {kFileNotFound, kPathNotFound, kTooManyOpenFiles, kAccessDenied, kDiskRead,
                   kDiskWrite, kN}) {
    const std::string text = AsRow(message::OutputFailed(code));
    // Must hold before the cut: on a shorter text the length computed below would wrap around, and
    // on a different one the wrong part would be compared.
    ASSERT_TRUE(text.starts_with(before) && text.ends_with(".")) << text;
    const std::string reason = text.substr(before.size(), text.size() - before.size() - 1);
    // The bars make the reason fill a cell of its own, so a longer sentence that contains it does
    // not count.
    EXPECT_TRUE(InOneRow({"| " + reason + " |"}));
  }
  // These are refusals without a program name or file in front. The two control bytes cover
  // separate cases: 0x1F is looked up as 0xHH, whereas a zero byte has no sample to replace.
  ExpectRows({
      message::NoLines(),
      message::LineIsSeparator(kN, false),
      message::LineHoldsEndOfText(kN),
      message::LineTooLong(kN, kLongestInputLine),
      message::EntryTooLarge(size_t{1} << 20),   // import's limit
      "line " + std::to_string(kN) + ": FAULT",  // a rule line, as RuleProblemText says it
      message::RuleLineOpensSection(kN),
      message::RuleLineTooLong(kN, kRuleLineLimit),
      message::NotTextControlByte(0, kN),
      message::NotTextControlByte(0x1F, kN),
      message::NotTextByteOrderMark(),
  });
  // The FAULT of a rule line.
  const std::pair<RuleProblem, const char*> faults[] = {
      {RuleProblem::kNoEquals, ""},         {RuleProblem::kNoCondition, ""},
      {RuleProblem::kBadCondition, "WORD"}, {RuleProblem::kEmptyPattern, "WORD"},
      {RuleProblem::kNoAction, ""},         {RuleProblem::kNoneWithOthers, ""},
      {RuleProblem::kBadAction, "WORD"},    {RuleProblem::kBadTag, "WORD"},
      {RuleProblem::kBadNumber, "WORD"},
  };
  for (const auto& [problem, word] : faults) {
    // This text does not go through AsReadme, so a line number in it would be looked up as 90001.
    // An empty word marks the faults tried without one.
    EXPECT_TRUE(InOneRow({"| " + message::RuleFault({kN, problem, word}) + " |"})) << word;
  }
}

TEST(ReadmeMessagesTest, CheckFindings) {
  using namespace message::check;
  // The advice on unset keys is given the real default settings, so a changed default that the
  // advice quotes also requires a change in the README.
  const FilesSettings defaults;
  for (const message::Advice& advice : {
           ByteOrderMark(),
           NoHeader(),
           HeaderNeverClosed(),
           NoBody(),
           HeaderAfterBody(),
           BareLineFeed(),
           CarriageReturnInLfStore(),
           LineCut(kN, kSignatureLineLimit),
           UnclosedEntry(),
           EndOfTextByte(),
           NoFilesSection(),
           NoEntries(),
           SigsMissing(kN),
           SigsTooSmall(kN, kM, kK),
           SigsWrong("VALUE", kM),
           MailClientUnset(defaults.mail_client),
           MailClientEmpty(),
           MailClientNotFound("VALUE"),
           SigFileUnset(defaults.sig_file),
           SigFileEmpty(),
           WindowsPath("KEY", "VALUE"),
           DirectoryMissing("KEY", "VALUE"),
           SignatureFileIsStore("KEY", "VALUE"),
           SignatureFileRefused("KEY", "VALUE", kCode),
           HardLinked(kPath, kN),
           StoreLeftover(kPath),
           SignatureLeftover(kPath),
           TagLineMalformed(),
           TagLineCut(kSignatureLineLimit),
           RuleBroken("FAULT"),
           RulesAfterBody(),
           RuleTagUnknown("TAG"),
       }) {
    EXPECT_TRUE(
        InOneRow({"| " + AsReadme(advice.what) + " |", "| " + AsReadme(advice.todo) + " |"}));
  }
}

}  // namespace
}  // namespace plumo
