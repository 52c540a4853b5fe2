#include "rotator/signature_pass.h"

#include "rotator/random_draw.h"
#include "store/line_rules.h"
#include "store/text_writer.h"

namespace plumo {

namespace {

TextWriter CreateOutput(FileSystem& files, const std::string& name, PendingResult& result) {
  if (name.empty()) return TextWriter(files.StandardOutput(), &result);
  int code = 0;
  std::unique_ptr<File> file = files.Create(name, &code);
  result.Record(code);
  return TextWriter(std::move(file), &result);
}

// Copies lines up to the next separator line, which is consumed, or up to the end.
// They end as the store's lines do; its first line end has been read by now.
void CopyUntilSeparator(TextReader& in, TextWriter& out) {
  out.set_line_ends(in.line_ends());
  std::string line;
  while (!in.AtEnd()) {
    in.ReadLine(kSignatureLineLimit, &line);
    if (IsSeparator(line)) return;
    out.WriteLine(line);
  }
}

// Passes over the lines before "[Body]", copying every header block met on the way.
// Returns false when the text ends first.
bool ScanToBody(TextReader& store, TextWriter& out) {
  std::string line;
  while (!store.AtEnd()) {
    store.ReadLine(kSectionScanLimit, &line);
    if (BeginsWith(line, kHeaderLine)) CopyUntilSeparator(store, out);
    if (BeginsWith(line, kBodyLine)) return true;
  }
  return false;
}

// Reads past up to `count` separator lines; returns how many there were.
int64_t SkipSeparators(TextReader& store, int64_t count) {
  return store.SkipPastLinesBeginningWith(kSeparator, count);
}

// Entry i lies between the i-th and the (i+1)-th separator line after "[Body]".
int64_t CountClosedEntries(TextReader& store) {
  int64_t separators = SkipSeparators(store, INT64_MAX);
  return separators > 0 ? separators - 1 : 0;
}

// Leaves the store at the first line of the entry to copy. Sigs is trusted while the
// entry it leads to is closed; otherwise the draw is made among the entries the body
// really closes, and a body that closes none gives entry 1, up to the end.
void GoToChosenEntry(TextReader& store, int32_t sigs, const ClockReading& clock) {
  const uint64_t body = store.Tell();
  if (sigs >= 0) {
    int64_t entry = sigs == 0 ? 1 : int64_t{DrawBelow(clock, static_cast<uint32_t>(sigs))} + 1;
    if (SkipSeparators(store, entry) == entry) {
      const uint64_t start = store.Tell();
      if (SkipSeparators(store, 1) == 1) {
        store.Seek(start);
        return;
      }
    }
    store.Seek(body);
  }
  int64_t closed = CountClosedEntries(store);
  int64_t entry = closed > 0 ? int64_t{DrawBelow(clock, static_cast<uint32_t>(closed))} + 1 : 1;
  store.Seek(body);
  SkipSeparators(store, entry);
}

void CopyAll(TextReader& in, TextWriter& out) {
  std::string line;
  while (!in.AtEnd()) {
    in.ReadLine(kSignatureLineLimit, &line);
    out.WriteLine(line);
  }
}

}  // namespace

std::optional<Failure> RunSignaturePass(FileSystem& files, TextReader& store,
                                        const std::string& target, const PassSettings& settings,
                                        const ClockReading& clock, PendingResult& result) {
  TextWriter out =
      CreateOutput(files, settings.rev ? std::string(kTemporaryName) : target, result);
  if (auto failure = CheckOutputOpen(result)) return failure;
  if (!ScanToBody(store, out)) return Failure{Failure::Kind::kNoBody};
  if (settings.rev) {
    out.Close();
    out = CreateOutput(files, target, result);
    if (auto failure = CheckOutputOpen(result)) return failure;
  }
  GoToChosenEntry(store, settings.sigs, clock);
  CopyUntilSeparator(store, out);
  store.Close();
  if (settings.rev) {
    int code = 0;
    TextReader header(files.OpenForReading(std::string(kTemporaryName), &code), &result);
    result.Record(code);
    header.ReadAsWritten(store.line_ends());
    out.set_line_ends(store.line_ends());
    CopyAll(header, out);
  }
  out.Close();
  return std::nullopt;
}

}  // namespace plumo
