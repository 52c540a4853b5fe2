#include "converter/converter_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "converter/messages.h"
#include "platform/fake_platform.h"
#include "rotator/rotator_run.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

const std::string kStorePath = "/w/Plumo.ini";
const std::string kBackupPath = "/w/Plumo.ini.bak";
const std::string kCompletion =
    "Conversion complete!\rTime Interval setting was not copied.\rUse Plumo Editor for "
    "modifications.";

const std::string kDataFile =
    Lines({"[Files]", "C:\\INTERNET\\EUDORA.EXE", "C:\\INTERNET\\SIGNATUR.PCE", "[Header]",
           "first header line", "second header line", ";", "[Body]", "entry one, first line",
           "entry one, second line", ";", "entry two", ";"});

// The store that the data file above gives, byte for byte.
const std::string kStore = Lines(
    {"[Files]", "MailClient=C:\\INTERNET\\EUDORA.EXE", "SigFile=C:\\INTERNET\\SIGNATUR.PCE",
     "Time=30", "Auto=1", "Sigs=2", " ", "[Header]", "first header line", "second header line", ";",
     "", "[Body]", ";", "entry one, first line", "entry one, second line", ";", "entry two", ";"});

struct Fixture {
  FakePlatform platform;
  Fixture() {
    platform.working_directory = "/w";
    platform.files["Plumo.dat"] = kDataFile;
  }
};

TEST(ConverterRun, WritesTheStoreWithItsEntryCountAndReportsCompletion) {
  Fixture f;
  f.platform.files[kStorePath] = "an older store, replaced entirely";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files[kStorePath], kStore);
  EXPECT_EQ(f.platform.files[kBackupPath], "an older store, replaced entirely");
  EXPECT_EQ(f.platform.files.size(), 3u) << "nothing else is left beside the store";
  EXPECT_EQ(f.platform.standard_error, BackupNote());
  ASSERT_EQ(f.platform.messages.size(), 1u);
  EXPECT_EQ(f.platform.messages[0].caption, ConverterCaption());
  EXPECT_EQ(f.platform.messages[0].text, kCompletion);
  EXPECT_EQ(f.platform.messages[0].style, MessageStyle::kWarning);
  EXPECT_TRUE(f.platform.started.empty());
}

// One generation: the next conversion's copy replaces the last one; a first
// conversion has nothing to copy and says nothing of a copy.
TEST(ConverterRun, KeepsTheReplacedStoreAsOneBackup) {
  Fixture f;
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files.count(kBackupPath), 0u);
  EXPECT_EQ(f.platform.standard_error, "");
  f.platform.files[kStorePath] = "629 entries";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files[kBackupPath], "629 entries");
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files[kBackupPath], kStore);
  EXPECT_EQ(f.platform.files[kStorePath], kStore);
}

// A link where the copy goes is replaced, never followed: another user's planted link
// must not make the converter write through it.
TEST(ConverterRun, ALinkInTheBackupsPlaceIsReplacedNotFollowed) {
  Fixture f;
  f.platform.files[kStorePath] = "the old store";
  f.platform.links[kBackupPath] = "/home/ada/.profile";
  f.platform.files["/home/ada/.profile"] = "export PATH";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files["/home/ada/.profile"], "export PATH");
  EXPECT_EQ(f.platform.links.count(kBackupPath), 0u);
  EXPECT_EQ(f.platform.files[kBackupPath], "the old store");
}

// Without its backup the store is not replaced.
TEST(ConverterRun, AFailedBackupRefusesTheConversion) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    int code;
  } cases[] = {
      {"no hard links here", [](FakePlatform& p) { p.add_name_failures[kBackupPath] = 5; }, 5},
      // Remove cannot take a directory away, and the new name is never put over one.
      {"a directory in its place", [](FakePlatform& p) { p.directories.insert(kBackupPath); }, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.platform.files[kStorePath] = "629 entries";
    c.arrange(f.platform);
    EXPECT_EQ(RunConverter(f.platform), 1);
    EXPECT_EQ(f.platform.files[kStorePath], "629 entries");
    EXPECT_EQ(f.platform.files.size(), 2u) << "nothing is left beside the store";
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.messages[0].text,
              MessageText({ConversionFailure::Kind::kBackupFailed, c.code}));
    EXPECT_EQ(f.platform.standard_error, "");
  }
}

TEST(ConverterRun, LinkedStoreHasItsTargetReplacedAndKeepsTheLink) {
  Fixture f;
  f.platform.links[kStorePath] = "/dotfiles/Plumo.ini";
  f.platform.files["/dotfiles/Plumo.ini"] = "the old store";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.links[kStorePath], "/dotfiles/Plumo.ini");
  EXPECT_EQ(f.platform.files["/dotfiles/Plumo.ini"], kStore);
  EXPECT_EQ(f.platform.files.count(kStorePath), 0u);
}

TEST(ConverterRun, OnlyAnOrdinaryDataFileIsRead) {
  Fixture f;
  f.platform.devices.insert("Plumo.dat");  // a FIFO, say, which could wait for ever
  EXPECT_EQ(RunConverter(f.platform), 1);
  EXPECT_TRUE(f.platform.opened.empty());
  ASSERT_EQ(f.platform.messages.size(), 1u);
  EXPECT_EQ(f.platform.messages[0].text, "Plumo.dat was not found!\rPlumo.ini was left unchanged.");
}

TEST(ConverterRun, StorePathIsNotDoubledAtTheRoot) {
  Fixture f;
  f.platform.working_directory = "/";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files["/Plumo.ini"], kStore);
}

TEST(ConverterRun, FailuresLeaveTheOldStoreAsItWas) {
  const std::string unchanged = "\rPlumo.ini was left unchanged.";
  struct Case {
    const char* name;
    void (*arrange)(FakePlatform&);
    std::string text;
  } cases[] = {
      {"data file unreadable", [](FakePlatform& p) { p.open_failures["Plumo.dat"] = 5; },
       "Plumo.dat was not found!" + unchanged},
      {"store not creatable", [](FakePlatform& p) { p.create_failures[kStorePath] = 5; },
       "An I/O error occured.  Error#: 5" + unchanged},
      {"disk full", [](FakePlatform& p) { p.write_failures[kStorePath] = 101; },
       "An I/O error occured.  Error#: 101" + unchanged},
      {"data file read fails", [](FakePlatform& p) { p.read_failures_after["Plumo.dat"] = 40; },
       "An I/O error occured.  Error#: 100" + unchanged},
      {"store not replaceable", [](FakePlatform& p) { p.replace_failures[kStorePath] = 5; },
       "An I/O error occured.  Error#: 5" + unchanged},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.platform.files[kStorePath] = "the old store";
    c.arrange(f.platform);
    const auto files_before = f.platform.files;
    EXPECT_EQ(RunConverter(f.platform), 1) << c.name;
    EXPECT_EQ(f.platform.files, files_before) << c.name;
    ASSERT_EQ(f.platform.messages.size(), 1u) << c.name;
    EXPECT_EQ(f.platform.messages[0].text, c.text) << c.name;
    EXPECT_EQ(f.platform.messages[0].caption, ConverterCaption()) << c.name;
  }
}

// Sigs is set while the store is written: the new store is written once, beside the
// old one, and put in its place once.
TEST(ConverterRun, TheStoreIsWrittenInOneCopy) {
  Fixture f;
  f.platform.files[kStorePath] = "old";
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files[kStorePath], kStore);
  EXPECT_EQ(f.platform.created_beside, std::vector<std::string>{kStorePath});
  EXPECT_EQ(f.platform.replaced, std::vector<std::string>{kStorePath});
}

TEST(ConverterRun, StoreChangesFromOldToFinishedInOneStep) {
  Fixture f;
  f.platform.files[kStorePath] = "old";
  // Whenever a file is opened, the store is either the old one or the finished one.
  std::set<std::string> seen;
  f.platform.before_open = [&f, &seen](const std::string&) {
    seen.insert(f.platform.files[kStorePath]);
  };
  EXPECT_EQ(RunConverter(f.platform), 0);
  seen.insert(f.platform.files[kStorePath]);
  EXPECT_EQ(seen, (std::set<std::string>{"old", kStore}));
}

TEST(ConverterRun, LineFeedsInDataLinesKeepTheStoreReadable) {
  // The profile functions end a line at LF, the text lines do not: the signature file
  // line below looks like "[Header]" to the first and is no section line to the second.
  // Setting Sigs must not turn it into one.
  Fixture f;
  f.platform.files["Plumo.dat"] =
      Lines({"[Files]", "mail", "sig.txt\n[Header]", "[Body]", "one", ";", "two", ";"});
  ASSERT_EQ(RunConverter(f.platform), 0);
  f.platform.messages.clear();
  EXPECT_EQ(RunRotator(f.platform), 0);
  EXPECT_TRUE(f.platform.messages.empty()) << f.platform.messages[0].text;
  EXPECT_EQ(f.platform.started, std::vector<std::string>{"mail"});
}

TEST(ConverterRun, LfDataFileGivesTheLfStoreAndItRotates) {
  Fixture f;
  f.platform.files["Plumo.dat"] = WithLineFeeds(kDataFile);
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_EQ(f.platform.files[kStorePath], WithLineFeeds(kStore));
  f.platform.messages.clear();
  f.platform.files["/w/C:\\INTERNET\\SIGNATUR.PCE"] = "";
  EXPECT_EQ(RunRotator(f.platform), 0);
  EXPECT_TRUE(f.platform.messages.empty()) << f.platform.messages[0].text;
}

TEST(ConverterRun, CountIsTheNumberOfClosedEntries) {
  Fixture f;
  std::string data = Lines({"[Body]"});
  for (int i = 0; i < 40000; ++i) data += Lines({"entry", ";"});
  f.platform.files["Plumo.dat"] = data + Lines({"not closed"});
  EXPECT_EQ(RunConverter(f.platform), 0);
  EXPECT_NE(f.platform.files[kStorePath].find("\r\nSigs=40000\r\n"), std::string::npos);
}

}  // namespace
}  // namespace plumo
