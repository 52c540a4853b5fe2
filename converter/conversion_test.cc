/*
 * Runs ConvertDataFile on data files held in memory and compares the result with whole expected
 * stores, so that a changed line, order or line end shows. Convert builds a new FakePlatform for
 * each text, gives reader and writer one PendingResult, and returns the Conversion beside the
 * store's text. The first test takes texts whose [Body] line is reached, the second texts where
 * none is.
 */
#include "converter/conversion.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

// What follows the section line of a converted [Files] section. The data file gives just the two
// paths; Time=30 and Auto=1 are the same in each expected store with this section, Sigs=0 waits
// for the caller's count, and the line of one space ends the section.
const std::string kFilesLines = Lines({"MailClient=C:\\MAIL\\MAIL.EXE", "SigFile=C:\\MAIL\\SIG.TXT",
                                       "Time=30", "Auto=1", "Sigs=0", " "});

// Returns the counts and puts the written text in `store`. Nothing passes from one call to the
// next.
Conversion Convert(const std::string& data, std::string* store) {
  FakePlatform platform;
  platform.files["Plumo.dat"] = data;
  // Reader and writer both take its address, so it stands outside their block and outlives them.
  PendingResult result;
  int code = 0;
  Conversion conversion;
  {
    TextReader in(platform.OpenForReading("Plumo.dat", &code), &result);
    // File, buffer and writer each depend on the one before, so this order of declaration destroys
    // the writer first and the file last.
    std::unique_ptr<File> file = platform.Create("Plumo.ini", &code);
    BufferedOutput buffer(file.get());
    TextWriter out(buffer, &result);
    conversion = ConvertDataFile(in, out);
    // Lines can still wait in the buffer; they have to reach the file before the store's text is
    // fetched below.
    buffer.Flush();
  }
  *store = platform.files["Plumo.ini"];
  return conversion;
}

TEST(Conversion, DataFilesGiveExactlyTheseStores) {
  // A line keeps 120 characters at most: in the case that uses this, the line of 121 loses its
  // final x and both lines come out the same.
  const std::string long120(120, 'L');
  struct Case {
    const char* name;
    std::string data;
    // The body gets a ; line of its own in front, so A, ; becomes ;, A, ;. A header ends with ;
    // and an empty line, and keeps ten lines at most: of twelve, 11 and 12 are dropped.
    std::string store;
    // Separators that close an entry: A, ;, B gives 1 because B is left open, A, ; a comment, B, ;
    // gives 2, and ;, ; gives 0 because there is nothing to close.
    int64_t entries;
  } cases[] = {
      {"files, header, body",
       Lines({"[Files]", "C:\\INTERNET\\EUDORA.EXE", "C:\\INTERNET\\SIGNATUR.PCE", "[Header]",
              "first header line", "second header line", ";", "[Body]", "entry one, first line",
              "entry one, second line", ";", "entry two", ";"}),
       Lines({"[Files]", "MailClient=C:\\INTERNET\\EUDORA.EXE",
              "SigFile=C:\\INTERNET\\SIGNATUR.PCE", "Time=30", "Auto=1", "Sigs=0", " ", "[Header]",
              "first header line", "second header line", ";", "", "[Body]", ";",
              "entry one, first line", "entry one, second line", ";", "entry two", ";"}),
       2},
      {"comment lines after each section line, extra files line ignored",
       Lines({"stray line", "[Files]", "; comment", "C:\\MAIL\\MAIL.EXE", "C:\\MAIL\\SIG.TXT",
              "ignored", "[Header]", ";c1", ";c2", "h", ";", "[Body]", ";c", ";c", "A", ";", "B",
              ";"}),
       Lines({"[Files]"}) + kFilesLines +
           Lines({"[Header]", "h", ";", "", "[Body]", ";", "A", ";", "B", ";"}),
       2},
      {"signature file line taken whole although it begins with ;",
       Lines({"[Files]", "m", ";sig", "[Body]", "A", ";"}),
       Lines({"[Files]", "MailClient=m", "SigFile=;sig", "Time=30", "Auto=1", "Sigs=0", " ",
              "[Body]", ";", "A", ";"}),
       1},
      {"empty line after [Files] is an empty mail client",
       Lines({"[Files]", "", "C:\\MAIL\\SIG.TXT", "[Body]", "A", ";"}),
       Lines({"[Files]", "MailClient=", "SigFile=C:\\MAIL\\SIG.TXT", "Time=30", "Auto=1", "Sigs=0",
              " ", "[Body]", ";", "A", ";"}),
       1},
      {"twelve header lines give ten",
       Lines({"[Header]", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", ";",
              "[Body]", "A", ";"}),
       Lines({"[Header]", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", ";", "", "[Body]", ";",
              "A", ";"}),
       1},
      {"header closed early", Lines({"[Header]", "1", ";", "x", "[Body]", "A", ";"}),
       Lines({"[Header]", "1", ";", "", "[Body]", ";", "A", ";"}), 1},
      {"header before files",
       Lines({"[Header]", "h", ";", "[Files]", "C:\\MAIL\\MAIL.EXE", "C:\\MAIL\\SIG.TXT", "[Body]",
              "A", ";"}),
       Lines({"[Header]", "h", ";", "", "[Files]"}) + kFilesLines +
           Lines({"[Body]", ";", "A", ";"}),
       1},
      {"a section twice is converted twice",
       Lines({"[Header]", "a", ";", "[Header]", "b", ";", "[Body]", "A", ";"}),
       Lines({"[Header]", "a", ";", "", "[Header]", "b", ";", "", "[Body]", ";", "A", ";"}), 1},
      {"lines of 120 and 121 characters", Lines({"[Body]", long120, long120 + "x", ";"}),
       Lines({"[Body]", ";", long120, long120, ";"}), 1},
      {"body ending without a separator", Lines({"[Body]", "A", ";", "B"}),
       Lines({"[Body]", ";", "A", ";", "B"}), 1},
      {"comment line inside the body is a separator",
       Lines({"[Body]", "A", "; a comment", "B", ";"}),
       Lines({"[Body]", ";", "A", "; a comment", "B", ";"}), 2},
      {"empty body line is an entry line, never counted", Lines({"[Body]", "", "A", "", ";"}),
       Lines({"[Body]", ";", "", "A", "", ";"}), 1},
      {"files section with a single line takes the next section line",
       Lines({"[Files]", "C:\\MAIL.EXE", "[Header]", "h", ";", "[Body]", "A", ";"}),
       Lines({"[Files]", "MailClient=C:\\MAIL.EXE", "SigFile=[Header]", "Time=30", "Auto=1",
              "Sigs=0", " ", "[Body]", ";", "A", ";"}),
       1},
      {"empty body", Lines({"[Body]"}), Lines({"[Body]", ";", ""}), 0},
      {"body of comments only", Lines({"[Body]", ";", ";"}), Lines({"[Body]", ";", ""}), 0},
      {"0x1A ends the data file", Lines({"[Body]", "A", ";"}) + "\x1A" + Lines({"B", ";"}),
       Lines({"[Body]", ";", "A", ";"}), 1},
      // Tags live on separators, which are copied as they are.
      // Tags live on the separators that close entries, which are copied as they are; the
      // header's own is written anew, and a section that data files never had is dropped.
      {"separators with tags",
       Lines({"[Header]", "h", "; #work", "[Body]", "A", "; #work #short", "B", ";#####"}),
       Lines({"[Header]", "h", ";", "", "[Body]", ";", "A", "; #work #short", "B", ";#####"}), 2},
      {"a [Rules] section is no section of a data file",
       Lines({"[Rules]", "* = #work", "[Body]", "A", ";"}), Lines({"[Body]", ";", "A", ";"}), 1},
  };
  for (const Case& c : cases) {
    std::string store;
    Conversion conversion = Convert(c.data, &store);
    // Each text in the table has a [Body] line that is reached, so one expectation serves them
    // all.
    EXPECT_TRUE(conversion.found_body) << c.name;
    EXPECT_EQ(store, c.store) << c.name;
    EXPECT_EQ(conversion.entries, c.entries) << c.name;
  }
}

// The conversion has to stop by itself and leave found_body false, which the converter turns into
// kNoBody before it opens a new store.
TEST(Conversion, WithoutBodyLineItEndsAtTheEndOfTheText) {
  // The third text does have a [Body] line, but inside a header still open, where it is no section
  // line. [Files] alone ends where the mail client is due, and the NUL characters hold no line end
  // at all.
  const std::string data_files[] = {"",
                                    Lines({"[Files]", "m", "s", "[Header]", "h", ";"}),
                                    Lines({"[Header]", "[Body]", "A", ";"}),
                                    LfLines({"[Files]", "m", "s", "[Header]", "h", ";"}),
                                    Lines({"[Files]"}),
                                    std::string(100000, '\0')};
  for (const std::string& data : data_files) {
    std::string store;
    EXPECT_FALSE(Convert(data, &store).found_body) << data;
  }
}

}  // namespace
}  // namespace plumo
