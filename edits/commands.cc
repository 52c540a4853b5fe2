#include "edits/commands.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "edits/entry_edit.h"
#include "edits/entry_text.h"
#include "edits/fortune_format.h"
#include "edits/input_lines.h"
#include "edits/preview.h"
#include "edits/rules_edit.h"
#include "edits/store_check.h"
#include "edits/store_rewrite.h"
#include "edits/text_bytes.h"
#include "platform/copy_range.h"
#include "platform/lock_writers.h"
#include "platform/result_codes.h"
#include "platform/string_file.h"
#include "product/product.h"
#include "signature/drawn_entries.h"
#include "signature/entry_filter.h"
#include "store/entry_tags.h"
#include "store/files_keys.h"
#include "store/files_settings.h"
#include "store/filter_words.h"
#include "store/line_rules.h"
#include "store/line_walk.h"
#include "store/path.h"
#include "store/profile_reader.h"
#include "store/profile_writer.h"
#include "store/store_map.h"
#include "store/text_writer.h"

namespace plumo {

BufferedOutput& CommandContext::output() {
  if (!output_) output_ = std::make_unique<ReplacingFile>(platform, platform.StandardOutput());
  return output_->output();
}

std::optional<EditFailure> CommandContext::FinishOutput() {
  if (!output_) return std::nullopt;
  int code = output_->Commit();
  // A reader that stopped reading (`plumo-edit list | head -1`) is no failure: it wants
  // no more, so the command stops writing and ends as done.
  if (code == 0 || code == result_code::kBrokenPipe) return std::nullopt;
  return message::OutputFailed(code);
}

namespace {

constexpr std::string_view kStandardInput = "-";

// An editor that returns sooner, with the text unchanged, is taken for one that did not
// wait for the user.
constexpr int64_t kEditorWaitsAtLeast = 1000;  // milliseconds

// Lines of a listing are cut here, far beyond the 81 characters plumo keeps.
constexpr size_t kListLineLimit = 256;
// Lines of an entry that list reads in turn before it scans for the separator.
constexpr int kListLinesReadInTurn = 4;

void Print(CommandContext& context, std::string_view text) { context.output().Write(text); }

void PrintLine(CommandContext& context, std::string_view text) {
  Print(context, text);
  Print(context, "\n");
}

// For the commands that leave the store's reading to the code they call.
std::optional<EditFailure> RequireStore(CommandContext& context) {
  int code = 0;
  std::unique_ptr<File> file = context.platform.OpenForReading(context.store, &code);
  if (!file) return StoreOpenFailure(context.store, code);
  file->Close();
  return std::nullopt;
}

// Takes the writers' lock of the store, held by `lock` for the rest of the change: one
// writer at a time, or the later one's change would be lost.
std::optional<EditFailure> LockStore(CommandContext& context, std::unique_ptr<WriterLock>* lock) {
  int code = 0;
  *lock = LockWriters(
      context.platform, context.store,
      [&] { context.console.WriteError(message::WaitingForWriter(context.store)); }, &code);
  if (*lock) {
    if (context.expected_identity &&
        context.platform.IdentityOf(context.store) != context.expected_identity) {
      lock->reset();
      return message::StoreChangedFailure(context.store);
    }
    return std::nullopt;
  }
  switch (code) {
    case result_code::kLockViolation:
      return message::StoreBusy(context.store);
    case result_code::kNotSupported:
      return message::LocksUnsupported(context.store);
    case result_code::kFileExists:
      return message::LockFileRefused(context.store);
    default:
      return message::WriteFailed(context.store, code);
  }
}

// Whether a command can work on a store without a "[Body]" line: a change that writes
// the store can, by adding one.
enum class Body { kRequired, kMayBeMissing };

std::optional<EditFailure> OpenMapped(CommandContext& context, OpenedStore* store,
                                      Body body = Body::kRequired,
                                      Mapping mapping = Mapping::kWhole) {
  if (auto failure = OpenStore(context.platform, context.store, store, mapping)) return failure;
  return body == Body::kRequired ? RequireBody(*store) : std::nullopt;
}

// The start of a change: the writers' lock, then the store opened and mapped under it,
// so that what the change copies is what no other writer is changing.
struct LockedStore {
  std::unique_ptr<WriterLock> lock;
  OpenedStore store;
};

std::optional<EditFailure> LockAndOpen(CommandContext& context, LockedStore* locked) {
  if (auto failure = LockStore(context, &locked->lock)) return failure;
  return OpenMapped(context, &locked->store, Body::kMayBeMissing);
}

bool IsOneLine(const std::string& value) {
  return value.find_first_of("\r\n\x1A") == std::string::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether plumo reads `key` from [Files], whose names match without regard to case.
bool IsFilesKey(std::string_view key) {
  auto lower = [](std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lowered;
  };
  for (std::string_view known : {kMailClientKey, kSigFileKey, kSig2FileKey, kSigsKey, kRevKey}) {
    if (lower(key) == lower(known)) return true;
  }
  return false;
}

// A profile read drops blanks around a value and one pair of quotes around it.
bool ReadsBackAsGiven(const std::string& value) {
  if (value.empty()) return true;
  if (IsBlank(value.front()) || IsBlank(value.back())) return false;
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return !quoted;
}

// The directory plumo runs in for this store, where relative names start.
std::string StoreDirectory(CommandContext& context) {
  std::string directory = DirectoryOf(context.store, context.platform.PathSeparator());
  if (directory.empty()) return context.platform.WorkingDirectory().value_or(".");
  return directory;
}

// An input as its messages name it: a file, standard input, or what the user typed.
struct InputSource {
  std::string name;
  bool typed = false;  // the page's text: named as the user knows it, without our name
};

InputSource SourceOf(const CommandContext& context, const std::string& name) {
  if (!name.empty() && name != kStandardInput) return {name};
  if (context.typed_input) return {*context.typed_input, true};
  return {"standard input"};
}

EditFailure Refused(const InputSource& source, const std::string& reason) {
  if (source.typed) return message::TypedTextRefused(source.name, reason);
  return message::InputRefused(source.name, reason);
}

EditFailure RefusedAsNoText(const InputSource& source, const NoText& why) {
  if (source.typed) return message::TypedTextNotText(source.name, why);
  return message::InputRefused(source.name, message::NotText(why));
}

std::string Warned(const InputSource& source, const std::string& warning) {
  if (source.typed) return message::TypedTextWarning(source.name, warning);
  return message::InputWarning(source.name, warning);
}

// The lines given in the file `name`, or on standard input.
std::optional<EditFailure> ReadGivenLines(CommandContext& context, const std::string& name,
                                          EntryLines* lines, InputSource* source) {
  *source = SourceOf(context, name);
  std::unique_ptr<File> file;
  if (name.empty() || name == kStandardInput) {
    file = context.console.StandardInput();
  } else {
    int code = 0;
    file = context.platform.OpenForReading(name, &code);
    if (!file) return message::InputUnreadable(name, code);
  }
  InputLines input(file.get());
  std::string line;
  while (!input.no_text() && input.Next(&line)) lines->push_back(line);
  file->Close();
  if (input.failure()) return message::InputUnreadable(source->name, input.failure());
  if (input.no_text()) return RefusedAsNoText(*source, *input.no_text());
  return std::nullopt;
}

// Reads and judges the text for an entry or a header.
std::optional<EditFailure> ReadAcceptedLines(CommandContext& context, const std::string& name,
                                             TextKind kind, EntryLines* lines) {
  if ((name.empty() || name == kStandardInput) && context.console.StandardInputIsTerminal()) {
    context.console.WriteError(
        message::TypeText(kind == TextKind::kHeader ? "header" : "entry", kEndOfInputKeys));
  }
  InputSource source;
  if (auto failure = ReadGivenLines(context, name, lines, &source)) return failure;
  TextVerdict verdict = JudgeLines(*lines, 1, kind);
  if (verdict.refusal) return Refused(source, *verdict.refusal);
  for (const std::string& warning : verdict.warnings) {
    context.console.WriteError(Warned(source, warning));
  }
  return std::nullopt;
}

// Reads the text for an entry or a header, then opens the store and changes it with
// `change`. The store is opened only then: it may change while the text is typed.
template <typename Change>
std::optional<EditFailure> ChangeWithText(CommandContext& context, const std::string& file,
                                          TextKind kind, const Change& change) {
  if (auto failure = RequireStore(context)) return failure;
  EntryLines lines;
  if (auto failure = ReadAcceptedLines(context, file, kind, &lines)) return failure;
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  OpenedStore& store = locked.store;
  return change(store, lines);
}

// Copies bytes [from, to) of the open store to standard output.
std::optional<EditFailure> PrintRange(CommandContext& context, OpenedStore& store, uint64_t from,
                                      uint64_t to) {
  if (int code = store.file->Seek(from)) return message::ReadFailed(store.path, code);
  CopiedRange copied =
      CopyRange(*store.file, to - from, [&](std::string_view piece) { Print(context, piece); });
  if (copied.code) return message::ReadFailed(store.path, copied.code);
  return std::nullopt;
}

// Appends what is left of `file` to *bytes. Returns 0, or the code of a read that failed.
int ReadToEnd(File& file, std::string* bytes) {
  return CopyToEnd(file, [bytes](std::string_view piece) { bytes->append(piece); }).code;
}

// The encoding of the store's bytes, all of them: paths and header count as entries do.
std::optional<EditFailure> ReadEncoding(OpenedStore& store, TextEncoding* encoding) {
  EncodingScan scan;
  int code = store.file->Seek(0);
  if (code == 0)
    code = CopyToEnd(*store.file, [&](std::string_view piece) { scan.Add(piece); }).code;
  if (code != 0) return message::ReadFailed(store.path, code);
  *encoding = scan.encoding();
  return std::nullopt;
}

// Entry `number`'s bytes as stored.
std::optional<EditFailure> ReadEntryBytes(OpenedStore& store, int64_t number, std::string* bytes) {
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  bytes->assign(span.separator - span.begin, '\0');
  int code = store.file->Seek(span.begin);
  std::ptrdiff_t got = 0;
  size_t done = 0;
  while (code == 0 && done < bytes->size() &&
         (got = store.file->Read(bytes->data() + done, bytes->size() - done, &code)) > 0) {
    done += static_cast<size_t>(got);
  }
  if (code != 0 || done < bytes->size()) {
    return message::ReadFailed(store.path, code ? code : result_code::kDiskRead);
  }
  return std::nullopt;
}

// The editor command: VISUAL, else EDITOR, else the system's, split on blanks.
std::vector<std::string> EditorCommand(Console& console) {
  std::string command;
  for (const char* name : {"VISUAL", "EDITOR"}) {
    std::optional<std::string> value = console.Environment(name);
    if (value && value->find_first_not_of(" \t") != std::string::npos) {
      command = *value;
      break;
    }
  }
  if (command.empty()) command = console.DefaultEditor();
  std::vector<std::string> argv;
  std::istringstream words(command);
  for (std::string word; words >> word;) argv.push_back(word);
  return argv;
}

// Writes the entry's text into a scratch file beside the store for the user's editor.
// The scratch file is never put in place; it is kept whenever the text in it could
// still be wanted.
std::optional<EditFailure> WriteScratchFile(CommandContext& context, const std::string& text,
                                            std::string* path) {
  Replacement scratch;
  int code = 0;
  std::unique_ptr<File> file = context.platform.CreateBeside(
      context.store + ".entry", Placement::kBesideName, &scratch, &code);
  if (!file) return message::WriteFailed(context.store, code);
  code = file->Write(text);
  int close_code = file->Close();
  if (code == 0) code = close_code;
  if (code != 0) {
    context.platform.Remove(scratch.temp_path);
    return message::WriteFailed(context.store, code);
  }
  *path = scratch.temp_path;
  return std::nullopt;
}

// A store that could not be made for want of its folder: the fix is the folder, not
// its permissions or space.
EditFailure FolderMissingInstead(CommandContext& context, EditFailure failure) {
  const size_t separator = context.store.find_last_of("/\\");
  if (separator == std::string::npos || separator == 0) return failure;
  const std::string folder = context.store.substr(0, separator);
  if (context.platform.KindOf(folder) != FileSystem::Kind::kNothing) return failure;
  return message::FolderMissing(context.store, folder);
}

// The filter of `list --tag` and `--no-tag`.
std::optional<EditFailure> TagFilter(const EditRequest& request, EntryFilter* filter) {
  for (const auto& [names, mark] : {std::pair{&request.tags, "#"}, {&request.no_tags, "-#"}}) {
    for (const std::string& name : *names) {
      std::string_view bare = name;
      if (bare.starts_with(kTagMark)) bare.remove_prefix(1);
      if (!IsTagName(bare)) return message::NoTagName(name);
      AddFilterWord(mark + std::string(bare), filter);
    }
  }
  return std::nullopt;
}

// "#work #short".
std::string TagsText(const std::vector<std::string>& tags) {
  std::string text;
  for (const std::string& tag : tags) text += (text.empty() ? "#" : " #") + tag;
  return text;
}

// The closing line of entries added with --tag: ";", or one that carries the tags.
std::optional<EditFailure> ClosingLine(const EditRequest& request, std::string* line) {
  *line = ";";
  if (request.tags.empty()) return std::nullopt;
  const TagEdit edit = AddTags(*line, request.tags);
  if (edit.refusal == TagRefusal::kBadName) return message::NoTagName(edit.bad_name);
  if (edit.refusal != TagRefusal::kNone) return message::TagsTooLong(kSignatureLineLimit);
  *line = edit.line;
  return std::nullopt;
}

// Whether preview was given a message or a filter, and so applies the store's rules as
// plumo --print does; without them it previews as plumo's plain run.
bool PreviewsMessage(const EditRequest& request) {
  return !request.to.empty() || !request.from.empty() || !request.kind.empty() ||
         !request.tags.empty() || !request.no_tags.empty() || request.max_lines;
}

std::optional<EditFailure> MessageOf(const EditRequest& request, MessageContext* message) {
  message->to = request.to;
  message->from = request.from;
  if (request.kind.empty() || request.kind == "new") {
    message->kind = MessageKind::kNew;
  } else if (request.kind == "reply") {
    message->kind = MessageKind::kReply;
  } else if (request.kind == "forward") {
    message->kind = MessageKind::kForward;
  } else {
    return message::NoMessageKind(request.kind);
  }
  return std::nullopt;
}

std::string_view SeverityLabel(Problem::Severity severity) {
  switch (severity) {
    case Problem::Severity::kNote:
      return ": note: ";
    case Problem::Severity::kWarning:
      return ": warning: ";
    case Problem::Severity::kError:
      break;
  }
  return ": error: ";
}

}  // namespace

namespace command {

std::optional<EditFailure> Init(CommandContext& context, const EditRequest& request) {
  const Console::StoreDefaults defaults = context.console.NewStoreDefaults();
  const bool lf = request.lf || (!request.crlf && defaults.lf);
  // A store meant for the other system gets standard output, which every system has.
  const std::string sig2_file =
      request.sig2_file.value_or(lf == defaults.lf ? defaults.sig2_file : "");
  for (const auto& [key, value] :
       {std::pair<std::string_view, const std::string&>{kMailClientKey, request.mail_client},
        {kSigFileKey, request.sig_file},
        {kSig2FileKey, sig2_file}}) {
    if (!IsOneLine(value)) return message::ValueRefused(key);
  }
  NewStore settings{request.mail_client, request.sig_file, sig2_file,
                    lf ? LineEnds::kLf : LineEnds::kCrLf};
  std::unique_ptr<WriterLock> lock;
  std::optional<EditFailure> failure = LockStore(context, &lock);
  if (!failure) failure = InitStore(context.platform, context.store, settings);
  if (failure) return FolderMissingInstead(context, std::move(*failure));
  if (request.mail_client.empty()) {
    context.console.WriteError(message::InitNote(kMailClientKey, "PROGRAM"));
  }
  if (request.sig_file.empty()) context.console.WriteError(message::InitNote(kSigFileKey, "PATH"));
  return std::nullopt;
}

// The tags a separator line carries; a bare one, the most, is not parsed.
std::vector<std::string> TagsOfSeparator(std::string_view line) {
  if (line.size() <= 1) return {};
  return TagsOfLine(line).value_or(std::vector<std::string>());
}

std::optional<EditFailure> List(CommandContext& context, const EditRequest& request) {
  EntryFilter filter;
  if (auto failure = TagFilter(request, &filter)) return failure;
  // One pass: the entries are walked from the first as they are found, never counted
  // first.
  OpenedStore store;
  if (auto failure = OpenMapped(context, &store, Body::kRequired, Mapping::kToFirstEntry)) {
    return failure;
  }
  const int32_t sigs = ReadFilesSettings(context.platform, context.store).sigs;
  // No count is needed either to tell the entries never drawn: an entry beyond Sigs is
  // one only while Sigs is within the closed entries, and every entry listed is closed.
  const int64_t drawn = DrawnEntries(sigs, INT64_MAX);
  const std::string flag = "\t(never drawn: Sigs is " + std::to_string(sigs) + ")";
  BufferedOutput& out = context.output();
  // Each row is made where its entry's first line is read, once: that line is gone from
  // the reader's buffer once its separator is found.
  std::string row;
  auto start_row = [&](int64_t entry, std::string_view first_line) {
    char number[24];
    row.assign(number, std::to_chars(number, number + sizeof number, entry).ptr);
    row += '\t';
    row += first_line;
  };
  auto finish_row = [&](int64_t entry, const std::vector<std::string>& tags) {
    if (!PassesFilter(filter, tags, 0)) return;
    if (!tags.empty()) row += "\t" + TagsText(tags);
    if (entry > drawn) row += flag;
    row += '\n';
    out.Write(row);
  };
  // From each entry's first line straight to its separator: the lines between are
  // never looked at.
  TextReader& reader = *store.reader;
  reader.Seek(store.map.first_separator_end);
  SplitLines lines(reader, kListLineLimit);
  std::string_view line;
  uint64_t after = 0;  // where the line after `line` begins
  for (int64_t entry = 1; store.map.separators > 0 && lines.Next(&line, &after); ++entry) {
    if (IsSeparator(line)) {
      start_row(entry, "");  // no lines
      finish_row(entry, TagsOfSeparator(line));
      continue;
    }
    start_row(entry, line);
    // Most entries are a few lines, which are read one by one quicker than scanned.
    bool closed = false;
    for (int read = 0; read < kListLinesReadInTurn && !closed && lines.Next(&line, &after);
         ++read) {
      closed = IsSeparator(line);
    }
    if (closed) {
      finish_row(entry, TagsOfSeparator(line));
      continue;
    }
    lines.Stop(after);
    std::string spill;
    uint64_t separator = 0;
    if (reader.SkipPastLinesBeginningWith(kSeparator, 1, &separator) != 1) break;
    const uint64_t next = reader.Tell();
    reader.Seek(separator);
    line = reader.NextLine(kListLineLimit, &spill);
    finish_row(entry, TagsOfSeparator(line));
    reader.Seek(next);
  }
  if (int code = store.result.Examine()) return message::ReadFailed(context.store, code);
  return std::nullopt;
}

std::optional<EditFailure> Show(CommandContext& context, const EditRequest& request) {
  OpenedStore store;
  EntrySpan span;
  if (auto failure = OpenMapped(context, &store)) return failure;
  if (auto failure = FindClosedEntry(store, request.number, &span)) return failure;
  return PrintRange(context, store, span.begin, span.separator);
}

std::optional<EditFailure> Add(CommandContext& context, const EditRequest& request) {
  std::string closing;
  if (auto failure = ClosingLine(request, &closing)) return failure;
  return ChangeWithText(context, request.file, TextKind::kEntry,
                        [&](OpenedStore& store, const EntryLines& lines) {
                          return AddEntry(context.platform, store, lines, closing);
                        });
}

std::optional<EditFailure> Replace(CommandContext& context, const EditRequest& request) {
  return ChangeWithText(context, request.file, TextKind::kEntry,
                        [&](OpenedStore& store, const EntryLines& lines) {
                          return ReplaceEntry(context.platform, store, request.number, lines);
                        });
}

std::optional<EditFailure> Remove(CommandContext& context, const EditRequest& request) {
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  OpenedStore& store = locked.store;
  return RemoveEntry(context.platform, store, request.number);
}

std::optional<EditFailure> Tag(CommandContext& context, const EditRequest& request) {
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  return EditEntryTags(context.platform, locked.store, request.number, request.tags, false);
}

std::optional<EditFailure> Untag(CommandContext& context, const EditRequest& request) {
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  return EditEntryTags(context.platform, locked.store, request.number, request.tags, true);
}

std::optional<EditFailure> Edit(CommandContext& context, const EditRequest& request) {
  const int64_t number = request.number;
  std::string original;
  {
    OpenedStore store;
    if (auto failure = OpenMapped(context, &store)) return failure;
    if (auto failure = ReadEntryBytes(store, number, &original)) return failure;
  }
  std::string temp_path;
  if (auto failure = WriteScratchFile(context, original, &temp_path)) return failure;
  std::vector<std::string> argv = EditorCommand(context.console);
  const std::string editor = argv.empty() ? std::string() : argv[0];
  argv.push_back(temp_path);
  const Console::EditorRun run =
      context.console.RunEditor(argv, message::EditInterrupted(temp_path));
  if (run.status < 0) {
    context.platform.Remove(temp_path);
    return message::EditorNotStarted(editor);
  }
  // From here on the scratch file may hold the user's text: it goes only once that
  // text is in the store, or is known to be unchanged.
  if (run.status != 0) return message::EditorFailed(editor, run.status, temp_path);
  EntryLines lines;
  InputSource source;
  if (auto failure = ReadGivenLines(context, temp_path, &lines, &source)) {
    failure->text += message::TextKept(temp_path);
    return failure;
  }
  if (lines == SplitInputLines(original)) {
    // An editor that returns at once (a graphical one without --wait) saves later, into
    // a file nobody reads: keep it, and say so.
    if (run.milliseconds < kEditorWaitsAtLeast) return message::EditorDidNotWait(temp_path);
    context.platform.Remove(temp_path);
    context.console.WriteError(message::EditUnchanged(number));
    return std::nullopt;
  }
  TextVerdict verdict = JudgeLines(lines, 1, TextKind::kEntry);
  if (verdict.refusal) return message::EditRefused(*verdict.refusal, temp_path);
  for (const std::string& warning : verdict.warnings) {
    context.console.WriteError(message::InputWarning(temp_path, warning));
  }
  // The store may have changed while the editor ran: only the same entry is replaced.
  std::unique_ptr<WriterLock> lock;
  if (auto failure = LockStore(context, &lock)) {
    failure->text += message::TextKept(temp_path);
    return failure;
  }
  OpenedStore store;
  std::string now;
  if (OpenMapped(context, &store) || ReadEntryBytes(store, number, &now) || now != original) {
    return message::EditConflict(context.store, temp_path);
  }
  if (auto failure = ReplaceEntry(context.platform, store, number, lines)) {
    failure->text += message::TextKept(temp_path);
    return failure;
  }
  context.platform.Remove(temp_path);
  return std::nullopt;
}

std::optional<EditFailure> Header(CommandContext& context, const EditRequest& request) {
  if (request.empty_header) {
    LockedStore locked;
    if (auto failure = LockAndOpen(context, &locked)) return failure;
    OpenedStore& store = locked.store;
    return ReplaceHeader(context.platform, store, {});
  }
  const bool from_standard_input = request.file.empty() || request.file == kStandardInput;
  const bool print = request.file.empty() && context.console.StandardInputIsTerminal();
  if (!print) {
    return ChangeWithText(
        context, request.file, TextKind::kHeader,
        [&](OpenedStore& store, const EntryLines& lines) -> std::optional<EditFailure> {
          // A script, cron or ssh gives an empty standard input without meaning it.
          if (lines.empty() && from_standard_input) return message::HeaderInputEmpty();
          return ReplaceHeader(context.platform, store, lines);
        });
  }
  OpenedStore store;
  if (auto failure = OpenMapped(context, &store, Body::kMayBeMissing)) return failure;
  if (!store.map.has_header) return std::nullopt;
  const StoreMap& map = store.map;
  return PrintRange(context, store, map.header_block, map.header_close.value_or(map.text_end));
}

std::optional<EditFailure> Get(CommandContext& context, const EditRequest& request) {
  if (auto failure = RequireStore(context)) return failure;
  // Read as plumo reads it: a name whole, not cut where other values are.
  auto values = ReadProfileKeys(context.platform, context.store, kFilesSection,
                                {{request.key, FilesKeyLimit(request.key)}});
  if (!values[0]) return message::KeyNotSet(request.key, context.store);
  PrintLine(context, *values[0]);
  return std::nullopt;
}

std::optional<EditFailure> Set(CommandContext& context, const EditRequest& request) {
  if (auto failure = RequireStore(context)) return failure;
  // A key that could read as a section, a comment or another key is no key.
  const std::string& key = request.key;
  if (key.empty() || !IsOneLine(key) || key.find_first_of("=[];") != std::string::npos ||
      IsBlank(key.front()) || IsBlank(key.back())) {
    return message::KeyRefused(key);
  }
  if (!IsOneLine(request.value)) return message::ValueRefused(key);
  if (!ReadsBackAsGiven(request.value)) return message::ValueChangedByReading(key);
  std::unique_ptr<WriterLock> lock;
  if (auto failure = LockStore(context, &lock)) return failure;
  if (int code =
          WriteProfileString(context.platform, context.store, kFilesSection, key, request.value)) {
    return message::WriteFailed(context.store, code);
  }
  if (!IsFilesKey(key)) {
    context.console.WriteError(message::UnknownKey(key));
    return std::nullopt;
  }
  // What plumo would meet with the new value, said now rather than first by check.
  CheckSetting(context.platform, context.store, StoreDirectory(context), key,
               [&](const Problem& problem) {
                 context.console.WriteError(problem.severity == Problem::Severity::kNote
                                                ? message::SettingNote(problem.what)
                                                : message::SettingWarning(problem.what));
               });
  return std::nullopt;
}

std::optional<EditFailure> Import(CommandContext& context, const EditRequest& request) {
  std::string closing;
  if (auto failure = ClosingLine(request, &closing)) return failure;
  if (auto failure = RequireStore(context)) return failure;
  ImportReport report;
  // The entries are read twice, to count them and then to write them: standard input,
  // which cannot be read again, is held, read before the lock is taken as `add` reads
  // its text, since it may wait for the user as long as it likes.
  std::vector<std::optional<std::string>> held(request.files.size());
  for (size_t index = 0; index < request.files.size(); ++index) {
    if (request.files[index] != kStandardInput) continue;
    std::unique_ptr<File> input = context.console.StandardInput();
    held[index].emplace();
    const int code = ReadToEnd(*input, &*held[index]);
    input->Close();
    if (code != 0) return message::InputUnreadable("standard input", code);
  }
  auto open = [&](size_t index, std::unique_ptr<File>* file) -> std::optional<EditFailure> {
    const std::string& name = request.files[index];
    if (held[index]) {
      *file = std::make_unique<StringFile>(StringFile::Borrowed(), *held[index]);
      return std::nullopt;
    }
    int code = 0;
    *file = context.platform.OpenForReading(name, &code);
    if (!*file) return message::InputUnreadable(name, code);
    return std::nullopt;
  };
  EntrySource source = [&](const EntrySink& sink) -> std::optional<EditFailure> {
    report = ImportReport();
    for (size_t index = 0; index < request.files.size(); ++index) {
      std::unique_ptr<File> file;
      if (auto failure = open(index, &file)) return failure;
      const InputSource shown = SourceOf(context, request.files[index]);
      int code = ReadFortuneEntries(file.get(), shown.name, sink, &report);
      file->Close();
      if (code != 0) return message::InputUnreadable(shown.name, code);
      if (report.no_text) return RefusedAsNoText(shown, *report.no_text);
    }
    return std::nullopt;
  };
  EntryCount count = [&](int64_t* entries) -> std::optional<EditFailure> {
    *entries = 0;
    for (size_t index = 0; index < request.files.size(); ++index) {
      std::unique_ptr<File> file;
      if (auto failure = open(index, &file)) return failure;
      const InputSource shown = SourceOf(context, request.files[index]);
      int64_t in_file = 0;
      std::optional<NoText> no_text;
      int code = CountFortuneEntries(file.get(), &in_file, &no_text);
      file->Close();
      if (code != 0) return message::InputUnreadable(shown.name, code);
      if (no_text) return RefusedAsNoText(shown, *no_text);
      *entries += in_file;
    }
    return std::nullopt;
  };
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  OpenedStore& store = locked.store;
  TextEncoding stored = TextEncoding::kAscii;
  if (auto failure = ReadEncoding(store, &stored)) return failure;
  if (auto failure = AppendEntries(context.platform, store, count, source, closing)) {
    return failure;
  }
  for (const std::string& note : report.notes) context.console.WriteError(note + "\n");
  for (size_t index = 0; index < report.encodings.size(); ++index) {
    if (!EncodingsDiffer(stored, report.encodings[index])) continue;
    context.console.WriteError(Warned(SourceOf(context, request.files[index]),
                                      report.encodings[index] == TextEncoding::kUtf8
                                          ? message::ImportedUtf8IntoCodePage()
                                          : message::ImportedCodePageIntoUtf8()));
  }
  context.console.WriteError(
      message::ImportSummary(report.added, report.skipped, report.overstrike_runs));
  return std::nullopt;
}

std::optional<EditFailure> Export(CommandContext& context, const EditRequest&) {
  OpenedStore store;
  if (auto failure = OpenMapped(context, &store)) return failure;
  PendingResult output_result;
  TextWriter out(context.output(), &output_result);
  const ExportReport report = ExportFortunes(*store.reader, store.map, out);
  if (int code = store.result.Examine()) return message::ReadFailed(context.store, code);
  if (auto failure = context.FinishOutput()) return failure;
  if (report.cut_line > 0) {
    return message::ExportLineTooLong(context.store, report.cut_line, kExportLineLimit);
  }
  if (report.ambiguous > 0) context.console.WriteError(message::ExportAmbiguous(report.ambiguous));
  return std::nullopt;
}

std::optional<EditFailure> Check(CommandContext& context, const EditRequest&) {
  if (auto failure = RequireStore(context)) return failure;
  int64_t errors = 0;
  int64_t warnings = 0;
  auto report = [&](const Problem& problem) {
    if (problem.severity == Problem::Severity::kError) ++errors;
    if (problem.severity == Problem::Severity::kWarning) ++warnings;
    Print(context, context.store);
    if (problem.line > 0) Print(context, ":" + std::to_string(problem.line));
    Print(context, SeverityLabel(problem.severity));
    PrintLine(context, problem.what);
    Print(context, "    ");
    PrintLine(context, problem.todo);
  };
  if (auto failure = CheckStore(context.platform, context.store, StoreDirectory(context), report)) {
    return failure;
  }
  // Notes are no findings: they neither fail check nor count in its summary.
  if (errors + warnings == 0) return std::nullopt;
  Print(context, message::CheckSummary(errors, warnings));
  if (auto failure = context.FinishOutput()) return failure;
  // The findings are the message: the status alone says there were some.
  return EditFailure::Findings();
}

std::optional<EditFailure> Rules(CommandContext& context, const EditRequest& request) {
  if (!request.new_rules) {
    OpenedStore store;
    if (auto failure = OpenMapped(context, &store, Body::kMayBeMissing)) return failure;
    std::string text;
    if (auto failure = ReadRulesText(store, &text)) return failure;
    Print(context, text);
    return std::nullopt;
  }
  if (auto failure = RequireStore(context)) return failure;
  const std::string& name = *request.new_rules;
  if (name == kStandardInput && context.console.StandardInputIsTerminal()) {
    context.console.WriteError(message::TypeText("rules", kEndOfInputKeys));
  }
  EntryLines lines;
  InputSource source;
  if (auto failure = ReadGivenLines(context, name, &lines, &source)) return failure;
  if (auto reason = JudgeRuleLines(lines)) return Refused(source, *reason);
  LockedStore locked;
  if (auto failure = LockAndOpen(context, &locked)) return failure;
  return ReplaceRules(context.platform, locked.store, lines);
}

std::optional<EditFailure> Preview(CommandContext& context, const EditRequest& request) {
  if (auto failure = RequireStore(context)) return failure;
  if (PreviewsMessage(request)) {
    MessageContext message;
    if (auto failure = MessageOf(request, &message)) return failure;
    EntryFilter narrowing;
    if (auto failure = TagFilter(request, &narrowing)) return failure;
    narrowing.max_lines = request.max_lines;
    return PreviewForMessage(context.platform, context.store, message, narrowing,
                             context.platform.TimeOfDay(),
                             [&](const std::string& note) { context.console.WriteError(note); });
  }
  std::optional<int64_t> entry;
  if (request.number > 0) entry = request.number;
  return PreviewSignature(context.platform, context.store, entry, context.platform.TimeOfDay());
}

}  // namespace command

}  // namespace plumo
