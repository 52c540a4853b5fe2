/*
 * Changes a store by writing a new one beside the old: a StoreRewrite copies the bytes before the
 * change, takes the new lines, copies the rest and commits. The offsets come from the store's map
 * or an entry's span and refer to the old file, so they stay valid while the new one grows.
 * Whatever can be refused early is checked before Begin, and a return before Commit leaves the old
 * store in place. A new store has nothing to copy and goes through a ReplacingFile directly.
 */
#include "edits/entry_edit.h"

#include "edits/messages.h"
#include "edits/store_rewrite.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/entry_tags.h"
#include "store/files_keys.h"
#include "store/line_rules.h"

namespace plumo {

namespace {

constexpr std::string_view kSeparatorLine = ";";

std::string Setting(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

void WriteLines(StoreRewrite& rewrite, const EntryLines& lines) {
  for (const std::string& line : lines) rewrite.Line(line);
}

// Bytes [from, to) of `file` into *bytes; returns 0 or the code of the failure.
int ReadBytes(File& file, uint64_t from, uint64_t to, std::string* bytes) {
  bytes->assign(to - from, '\0');
  int code = file.Seek(from);
  size_t done = 0;
  std::ptrdiff_t got = 0;
  // A read may give fewer bytes than asked for, so it is repeated until the range is full, the
  // file ends or a read fails.
  while (code == 0 && done < bytes->size() &&
         (got = file.Read(bytes->data() + done, bytes->size() - done, &code)) > 0) {
    done += static_cast<size_t>(got);
  }
  // The file ended before `to`: a short range is reported as a read failure, not handed on as if
  // complete.
  if (code == 0 && done < bytes->size()) code = result_code::kDiskRead;
  return code;
}

// The length of the line end that `line` ends with: CR LF, LF, CR or none.
size_t LineEndLength(std::string_view line) {
  // Tested first, because CR LF also ends with LF and would otherwise count as 1.
  if (line.ends_with("\r\n")) return 2;
  return line.ends_with('\n') || line.ends_with('\r') ? 1 : 0;
}

}  // namespace

std::optional<EditFailure> AppendEntries(FileSystem& files, OpenedStore& store,
                                         const EntrySource& source, std::string_view closing_line) {
  // Counts by running the source once into a sink that drops the entries. It sets no `text`, so
  // the source has to give lines.
  auto count = [&source](int64_t* entries) {
    *entries = 0;
    return source(EntrySink{[entries](const EntryLines&) { ++*entries; }});
  };
  return AppendEntries(files, store, count, source, closing_line);
}

std::optional<EditFailure> AppendEntries(FileSystem& files, OpenedStore& store,
                                         const EntryCount& count_entries, const EntrySource& source,
                                         std::string_view closing_line) {
  if (auto failure = RequireBody(store)) return failure;
  int64_t count = 0;
  if (auto failure = count_entries(&count)) return failure;
  StoreRewrite rewrite(files, store);
  // The total is needed before the first byte is copied: 3 closed entries and 2 new ones make a
  // Sigs of 5.
  if (auto failure = rewrite.Begin(store.map.closed_entries() + count)) return failure;
  const uint64_t at = store.map.append_point();
  rewrite.Copy(0, at);
  rewrite.StartLine();
  // A body without separator lines gets the first one, which opens entry 1.
  if (store.map.separators == 0) rewrite.Line(kSeparatorLine);
  int64_t written = 0;
  // An entry's lines are written at once: each write passes through the Sigs setter.
  std::string entry;
  // Closes the entry gathered in `entry` and writes it. Both ways into the sink end here, so the
  // count holds for either.
  auto write = [&] {
    entry.append(closing_line).append(rewrite.line_end());
    rewrite.Text(entry);
    ++written;
  };
  EntrySink sink;
  sink.lines = [&](const EntryLines& lines) {
    entry.clear();
    for (const std::string& line : lines) entry.append(line).append(rewrite.line_end());
    write();
  };
  // The text already has a line end after each line, so the closing line can follow directly:
  // "a\nb\n" becomes "a\nb\n;\n".
  sink.text = [&](std::string_view text) {
    entry.assign(text);
    write();
  };
  sink.line_end = rewrite.line_end();
  if (auto failure = source(sink)) return failure;
  // Sigs was set from the first count, so a differing second pass would leave it wrong; returning
  // here skips the commit.
  if (written != count) return message::InputChanged();
  // What followed the last closed entry now follows the new ones.
  rewrite.CopyToEnd(at);
  return rewrite.Commit();
}

std::optional<EditFailure> AddEntry(FileSystem& files, OpenedStore& store, const EntryLines& lines,
                                    std::string_view closing_line) {
  return AppendEntries(
      files, store,
      [&lines](const EntrySink& sink) -> std::optional<EditFailure> {
        sink.lines(lines);
        return std::nullopt;
      },
      closing_line);
}

std::optional<EditFailure> ReplaceEntry(FileSystem& files, OpenedStore& store, int64_t number,
                                        const EntryLines& lines) {
  if (auto failure = RequireBody(store)) return failure;
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  rewrite.Copy(0, span.begin);
  WriteLines(rewrite, lines);
  // Goes on at the old closing separator, which keeps its tags. The number of entries stays the
  // same, so Begin gets none.
  rewrite.CopyToEnd(span.separator);
  return rewrite.Commit();
}

std::optional<EditFailure> RemoveEntry(FileSystem& files, OpenedStore& store, int64_t number) {
  if (auto failure = RequireBody(store)) return failure;
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin(store.map.closed_entries() - 1)) return failure;
  rewrite.Copy(0, span.begin);
  // Skips the entry together with its closing separator; the separator before it now opens the
  // next entry.
  rewrite.CopyToEnd(span.separator_end);
  return rewrite.Commit();
}

std::optional<EditFailure> EditEntryTags(FileSystem& files, OpenedStore& store, int64_t number,
                                         const std::vector<std::string>& names, bool remove) {
  if (auto failure = RequireBody(store)) return failure;
  EntrySpan span;
  if (auto failure = FindClosedEntry(store, number, &span)) return failure;
  std::string line;
  if (int code = ReadBytes(*store.file, span.separator, span.separator_end, &line)) {
    return message::ReadFailed(store.path, code);
  }
  // The tags are edited without the line end: ";\r\n" is cut to ";". A separator that ends the
  // file may have nothing to cut.
  line.resize(line.size() - LineEndLength(line));
  const TagEdit edit = remove ? RemoveTags(line, names) : AddTags(line, names);
  switch (edit.refusal) {
    case TagRefusal::kNone:
      break;
    case TagRefusal::kNotTags:
      return message::NotATagLine(store.path, number, line);
    case TagRefusal::kBadName:
      return message::NoTagName(edit.bad_name);
    case TagRefusal::kTooLong:
      return message::TagLineTooLong(store.path, number, kSignatureLineLimit);
  }
  // Nothing to change, so the store is not rewritten.
  if (edit.line == line) return std::nullopt;
  StoreRewrite rewrite(files, store);
  if (auto failure = rewrite.Begin()) return failure;
  rewrite.Copy(0, span.separator);
  rewrite.Text(edit.line);
  // The line end as it was, or none where the line ends the file.
  rewrite.CopyToEnd(span.separator + line.size());
  return rewrite.Commit();
}

std::optional<EditFailure> ReplaceHeader(FileSystem& files, OpenedStore& store,
                                         const EntryLines& lines) {
  const StoreMap& map = store.map;
  StoreRewrite rewrite(files, store);
  // A closed block has its lines swapped and keeps its closing separator. Without a header, a
  // whole section goes in before [Body]. A header that is never closed, or a store with neither
  // section, is refused.
  if (map.has_header && map.header_close) {
    if (auto failure = rewrite.Begin()) return failure;
    rewrite.Copy(0, map.header_block);
    WriteLines(rewrite, lines);
    rewrite.CopyToEnd(*map.header_close);
  } else if (!map.has_header && map.has_body) {
    if (auto failure = rewrite.Begin()) return failure;
    rewrite.Copy(0, map.body_line);
    rewrite.StartLine();
    rewrite.Line(kHeaderLine);
    WriteLines(rewrite, lines);
    rewrite.Line(kSeparatorLine);
    // An empty line sets the new section apart from [Body].
    rewrite.Line("");
    rewrite.CopyToEnd(map.body_line);
  } else {
    return message::HeaderNotEditable(store.path, map.has_header);
  }
  return rewrite.Commit();
}

std::optional<EditFailure> InitStore(FileSystem& files, const std::string& path,
                                     const NewStore& settings) {
  int code = 0;
  if (std::unique_ptr<File> existing = files.OpenForReading(path, &code)) {
    existing->Close();
    return message::StoreExists(path);
  }
  // Catches a store that is there but could not be opened for reading.
  if (files.IsOrdinaryFile(path)) return message::StoreExists(path);
  ReplacingFile out(files, path, Placement::kNewTarget);
  const std::string end(LineEndText(settings.line_ends));
  // The one separator under [Body] opens entry 1 but closes none, which agrees with Sigs=0.
  for (const std::string& line :
       {std::string(kFilesLine), Setting(kMailClientKey, settings.mail_client),
        Setting(kSigFileKey, settings.sig_file), Setting(kSig2FileKey, settings.sig2_file),
        Setting(kSigsKey, "0"), Setting(kRevKey, "0"), std::string(), std::string(kHeaderLine),
        std::string(kSeparatorLine), std::string(), std::string(kBodyLine),
        std::string(kSeparatorLine)}) {
    out.Write(line + end);
  }
  // A store made meanwhile is not replaced: the move itself refuses to.
  if (int code = out.Commit()) {
    return code == result_code::kFileExists ? message::StoreExists(path)
                                            : message::WriteFailed(path, code);
  }
  return std::nullopt;
}

}  // namespace plumo
