/*
 * Edits a store file by writing a changed copy beside it and moving that copy into place. An edit
 * of an existing store opens and maps it, checks that the part to change is there, calls Begin on
 * a StoreRewrite, copies the untouched byte ranges around the new lines and ends with Commit. The
 * functions return a message on failure and std::nullopt on success, and a failure before the move
 * leaves the store as it was. InitStore has nothing to copy from and builds its file from text.
 */
#include "editor/entry_edit.h"

#include "editor/messages.h"
#include "editor/store_rewrite.h"
#include "store/line_rules.h"

namespace plumo {

namespace {

constexpr std::string_view kSeparatorLine = ";";

void WriteLines(StoreRewrite& rewrite, const EntryLines& lines) {
  for (const std::string& line : lines) rewrite.Line(line);
}

std::optional<std::string> OpenWithBody(FileSystem& files, const std::string& path,
                                        OpenedStore* store) {
  if (auto failure = OpenStore(files, path, store)) return failure;
  if (!store->map.has_body) return message::NoBody(path);
  return std::nullopt;
}

// Fills span only when the entry is found; the message for a missing number also carries how many
// closed entries there are.
std::optional<std::string> FindClosedEntry(OpenedStore& store, int64_t number, EntrySpan* span) {
  std::optional<EntrySpan> found = FindEntry(*store.reader, store.map, number);
  if (!found) return message::NoSuchEntry(store.path, number, store.map.closed_entries());
  *span = *found;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AppendEntries(FileSystem& files, const std::string& path,
                                         const EntrySource& source, int64_t* added) {
  OpenedStore store;
  if (auto failure = OpenWithBody(files, path, &store)) return failure;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  // Entries go in at this offset, not at the end of the file: whatever follows it is copied back
  // behind them by CopyToEnd.
  const uint64_t at = store.map.append_point();
  rewrite.Copy(0, at);
  // The bytes before the append point may lack a final line end, and the next line would otherwise
  // be glued to them.
  rewrite.StartLine();
  // A body without separator lines gets the first one, which opens entry 1.
  if (store.map.separators == 0) rewrite.Line(kSeparatorLine);
  int64_t count = 0;
  // Runs once for each entry while the source is still producing, so entries stream into the copy
  // and need not be held together in memory. Each one is closed by its own separator line.
  auto sink = [&](const EntryLines& lines) {
    WriteLines(rewrite, lines);
    rewrite.Line(kSeparatorLine);
    ++count;
  };
  // When the source fails halfway, the entries already written are only in the copy, which is
  // dropped without a Commit.
  if (auto failure = source(sink)) return failure;
  rewrite.CopyToEnd(at);
  // With 3 closed entries and 2 added, the count written is 5.
  if (auto failure = rewrite.Commit(store.map.closed_entries() + count)) return failure;
  if (added) *added = count;
  return std::nullopt;
}

std::optional<std::string> AddEntry(FileSystem& files, const std::string& path,
                                    const EntryLines& lines) {
  // Wraps the single entry as a source that calls the sink once, so both ways of adding share one
  // path.
  return AppendEntries(files, path, [&lines](const EntrySink& sink) -> std::optional<std::string> {
    sink(lines);
    return std::nullopt;
  });
}

std::optional<std::string> ReplaceEntry(FileSystem& files, const std::string& path, int64_t number,
                                        const EntryLines& lines) {
  OpenedStore store;
  if (auto failure = OpenWithBody(files, path, &store)) return failure;
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  rewrite.Copy(0, span.begin);
  WriteLines(rewrite, lines);
  // Copying resumes at the old separator line, so the entry stays closed and the count needs no
  // change; hence the std::nullopt below.
  rewrite.CopyToEnd(span.separator);
  return rewrite.Commit(std::nullopt);
}

std::optional<std::string> RemoveEntry(FileSystem& files, const std::string& path, int64_t number) {
  OpenedStore store;
  if (auto failure = OpenWithBody(files, path, &store)) return failure;
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  rewrite.Copy(0, span.begin);
  // Resumes behind the separator, unlike ReplaceEntry: leaving it would keep an empty entry in
  // place of the removed one.
  rewrite.CopyToEnd(span.separator_end);
  return rewrite.Commit(store.map.closed_entries() - 1);
}

std::optional<std::string> ReplaceHeader(FileSystem& files, const std::string& path,
                                         const EntryLines& lines) {
  OpenedStore store;
  if (auto failure = OpenStore(files, path, &store)) return failure;
  const StoreMap& map = store.map;
  StoreRewrite rewrite(files, store);
  // A closed header keeps its surrounding lines and only the text between header_block and
  // header_close is exchanged.
  if (map.has_header && map.header_close) {
    if (auto failure = rewrite.Begin()) return failure;
    rewrite.Copy(0, map.header_block);
    WriteLines(rewrite, lines);
    rewrite.CopyToEnd(*map.header_close);
  } else if (!map.has_header && map.has_body) {
    if (auto failure = rewrite.Begin()) return failure;
    // Without a header, a whole block goes in just before the body line: the header line, the
    // text, a closing separator and an empty line.
    rewrite.Copy(0, map.body_line);
    rewrite.StartLine();
    rewrite.Line(kHeaderLine);
    WriteLines(rewrite, lines);
    rewrite.Line(kSeparatorLine);
    rewrite.Line("");
    rewrite.CopyToEnd(map.body_line);
  } else {
    return message::HeaderNotEditable(path, map.has_header);
  }
  return rewrite.Commit(std::nullopt);
}

std::optional<std::string> InitStore(FileSystem& files, const std::string& path,
                                     const NewStore& settings) {
  int code = 0;
  if (std::unique_ptr<File> existing = files.OpenForReading(path, &code)) {
    existing->Close();
    return message::StoreExists(path);
  }
  // Catches a file that exists but could not be opened for reading.
  if (files.IsOrdinaryFile(path)) return message::StoreExists(path);
  Replacement replacement;
  std::unique_ptr<File> out = files.CreateBeside(path, Placement::kBesideTarget, &replacement, &code);
  if (!out) return message::WriteFailed(path, code);
  const std::string end(LineEndText(settings.line_ends));
  std::string text;
  for (const std::string& line :
       {std::string("[Files]"), "MailClient=" + settings.mail_client,
        "SigFile=" + settings.sig_file, "Sig2File=" + settings.sig2_file, std::string("Sigs=0"),
        std::string("Rev=0"), std::string(), std::string(kHeaderLine), std::string(kSeparatorLine),
        std::string(), std::string(kBodyLine), std::string(kSeparatorLine)}) {
    text += line + end;
  }
  code = out->Write(text);
  int close_code = out->Close();
  // An error from Close counts only when the write went well, so the first failure is the one
  // reported.
  if (code == 0) code = close_code;
  // Checked again right before the move: a store made meanwhile is not replaced.
  if (code == 0 && files.IsOrdinaryFile(path)) {
    Discard(files, replacement);
    return message::StoreExists(path);
  }
  if (code == 0) code = files.Replace(replacement);
  if (code != 0) {
    Discard(files, replacement);
    return message::WriteFailed(path, code);
  }
  return std::nullopt;
}

}  // namespace plumo
