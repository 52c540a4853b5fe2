/*
 * Feeds small stores to ReadFilesSettings through a fake file system and checks defaults, number
 * forms, length limits and the reporting of a failed read.
 */
#include "store/files_settings.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

namespace plumo {
namespace {

FilesSettings Read(const std::string& store) {
  FakePlatform platform;
  platform.files["/s/Plumo.ini"] = store;
  return ReadFilesSettings(platform, "/s/Plumo.ini");
}

// The store opens and has other sections, so the defaults here come from absent keys and not from
// a failed open.
TEST(FilesSettings, MissingKeysKeepTheirDefaults) {
  FilesSettings settings = Read("[Header]\r\nx\r\n;\r\n[Body]\r\n;\r\n");
  EXPECT_EQ(settings.mail_client, "C:\\Internet\\Eudora.exe");
  EXPECT_EQ(settings.sig_file, "C:\\Internet\\Signatur.pce");
  EXPECT_EQ(settings.sig2_file, "");
  EXPECT_EQ(settings.sigs, -1);
  EXPECT_FALSE(settings.rev);
}

// "0x10" is read as hexadecimal, and a number other than 0, such as 2, counts as true.
TEST(FilesSettings, ReadsEveryKey) {
  FilesSettings settings = Read(
      "[Files]\r\nMailClient=mutt\r\nSigFile=/home/u/.signature\r\nSig2File=second.txt\r\n"
      "Sigs=0x10\r\nRev=2\r\n");
  EXPECT_EQ(settings.mail_client, "mutt");
  EXPECT_EQ(settings.sig_file, "/home/u/.signature");
  EXPECT_EQ(settings.sig2_file, "second.txt");
  EXPECT_EQ(settings.sigs, 16);
  EXPECT_TRUE(settings.rev);
}

// Text that is no number gives the default, -1. A sign before a hexadecimal number is not taken,
// so "-0x10" gives -1 and not -16.
TEST(FilesSettings, SigsIsA32BitNumber) {
  // Counts past 32 767 reach every entry; the 16-bit originals wrote none such.
  struct Case {
    const char* text;
    int32_t sigs;
  } cases[] = {{"65537", 65537}, {"1000000", 1000000}, {"-31072", -31072}, {"$FFFFFFFF", -1},
               {"abc", -1},      {"-0x10", -1},        {" 16", 16},        {"+16", 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(Read(std::string("[Files]\r\nSigs=") + c.text + "\r\n").sigs, c.sigs) << c.text;
  }
}

// The path has 299 characters and the client 1005, both beyond the 255 that Sigs keeps. In the
// last case 254 zeros and "16" make 256 characters, so the cut drops the 6 and leaves 1.
TEST(FilesSettings, NamesAreReadWholeAndOtherValuesCut) {
  const std::string path = "/home/u/" + std::string(280, 'p') + "/.signature";
  const std::string client = "/opt/" + std::string(1000, 'c');
  FilesSettings settings =
      Read("[Files]\r\nMailClient=" + client + "\r\nSigFile=" + path + "\r\nSig2File=" + path +
           "2\r\nSigs=" + std::string(254, ' ') + "16\r\n");
  EXPECT_EQ(settings.mail_client, client);
  EXPECT_EQ(settings.sig_file, path);
  EXPECT_EQ(settings.sig2_file, path + "2");
  EXPECT_EQ(settings.sigs, 16) << "blanks are trimmed before the cut";
  EXPECT_EQ(Read("[Files]\r\nSigs=" + std::string(254, '0') + "16\r\n").sigs, 1)
      << "Sigs is cut to 255 characters";
}

TEST(FilesSettings, ReadFailureIsReported) {
  FakePlatform platform;
  platform.files["/s/Plumo.ini"] = "[Files]\r\nSigFile=sig.txt\r\nRev=1\r\n";
  platform.read_failures_after["/s/Plumo.ini"] = 20;
  int failure = 0;
  // The returned settings are ignored, since after a failed read only the code means anything.
  ReadFilesSettings(platform, "/s/Plumo.ini", &failure);
  EXPECT_EQ(failure, 100);
}

// "SigFile=" replaces the default path with an empty name, while "yes" does not turn Rev on.
TEST(FilesSettings, EmptyValueIsNotTheDefault) {
  EXPECT_EQ(Read("[Files]\r\nSigFile=\r\n").sig_file, "");
  EXPECT_FALSE(Read("[Files]\r\nRev=yes\r\n").rev);
}

}  // namespace
}  // namespace plumo
