#include "converter/conversion.h"

#include <string>

#include "store/files_keys.h"
#include "store/line_rules.h"

namespace plumo {

namespace {

constexpr int kMaxHeaderLines = 10;

std::string Setting(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

void ReadLine(TextReader& data, std::string* line) { data.ReadLine(kConverterLineLimit, line); }

// Reads past the comment lines that may follow a section line. At the end of the text
// the line read is empty, which ends this too.
void ReadFirstContentLine(TextReader& data, std::string* line) {
  do {
    ReadLine(data, line);
  } while (IsSeparator(*line));
}

// The mail client line, then the signature file line, taken whole even when it
// begins with ';'. The mail client line stays the current line.
void ConvertFiles(TextReader& data, TextWriter& store, std::string* current) {
  store.WriteLine(kFilesLine);
  ReadFirstContentLine(data, current);
  store.WriteLine(Setting(kMailClientKey, *current));
  std::string sig_file;
  ReadLine(data, &sig_file);
  store.WriteLine(Setting(kSigFileKey, sig_file));
  store.WriteLine("Time=30");
  store.WriteLine("Auto=1");
  store.WriteLine(Setting(kSigsKey, "0"));
  store.WriteLine(" ");
}

// One to ten header lines, closed by the first separator line.
void ConvertHeader(TextReader& data, TextWriter& store, std::string* current) {
  store.WriteLine(kHeaderLine);
  ReadFirstContentLine(data, current);
  store.WriteLine(*current);
  for (int i = 1; i < kMaxHeaderLines; ++i) {
    ReadLine(data, current);
    if (IsSeparator(*current)) break;
    store.WriteLine(*current);
  }
  store.WriteLine(";");
  store.WriteLine("");
}

// Every line up to the end; each separator line closes one more entry.
int64_t ConvertBody(TextReader& data, TextWriter& store) {
  store.WriteLine(kBodyLine);
  store.WriteLine(";");
  std::string line;
  ReadFirstContentLine(data, &line);
  int64_t entries = 0;
  for (;;) {
    store.WriteLine(line);
    if (data.AtEnd()) return entries;
    ReadLine(data, &line);
    if (IsSeparator(line)) ++entries;
  }
}

}  // namespace

Conversion ConvertDataFile(TextReader& data, TextWriter& store) {
  std::string current;
  while (!data.AtEnd()) {
    ReadLine(data, &current);
    // The first line end read decides the data file's convention; the store keeps it.
    store.set_line_ends(data.line_ends());
    if (BeginsWith(current, kFilesLine)) ConvertFiles(data, store, &current);
    if (BeginsWith(current, kHeaderLine)) ConvertHeader(data, store, &current);
    if (BeginsWith(current, kBodyLine)) return {true, ConvertBody(data, store)};
  }
  return {};
}

}  // namespace plumo
