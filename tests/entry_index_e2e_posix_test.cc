// The entry index beside a large store, shown by what would break it: an older program's
// edit, a link planted at its name, runs at once, an edit of the store.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor_e2e_fixture.h"
#include "tests/rotator_e2e_fixture.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 30000;  // over a MiB: large enough for an index

std::string EntryText(int number, const std::string& word) {
  return word + " " + std::to_string(number) + " of a store that gets an entry index";
}

std::string LargeStore(const std::string& word = "entry", const std::string& first_extra = "") {
  std::string store =
      "[Files]\r\nMailClient=" + NativePath(RECORDING_CLIENT_EXE) +
      "\r\nSigFile=sig1.txt\r\nSig2File=sig2.txt\r\n" +
      Lines({"Sigs=" + std::to_string(kEntries), "[Header]", "-- ", ";", "[Body]", ";"});
  for (int i = 1; i <= kEntries; ++i) {
    store += Lines({EntryText(i, word), ";"});
    if (i == 1) store += first_extra;
  }
  return store;
}

// Whether `signature` is the header and one entry of `word`'s store.
bool IsEntryOf(const std::string& signature, const std::string& word) {
  const std::string prefix = "-- \r\n" + word + " ";
  const std::string suffix = " of a store that gets an entry index\r\n";
  return signature.starts_with(prefix) && signature.ends_with(suffix) &&
         signature.size() < prefix.size() + suffix.size() + 6;
}

// The index's places, read as little-endian numbers after its 64-byte header.
std::vector<uint64_t> PlacesOf(const std::string& index) {
  std::vector<uint64_t> places;
  for (size_t at = 64; at + 8 <= index.size(); at += 8) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(index[at + i]);
    places.push_back(value);
  }
  return places;
}

class EntryIndexEndToEnd : public EditorEndToEnd {
 protected:
  fs::path IndexPath() { return dir / "Plumo.ini.idx"; }
  // Every place of the index is the start of a separator line of the store, in order,
  // and there is one for each.
  void ExpectIndexOfTheStore() {
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(IndexPath())));
    const std::string store = dir.Read("Plumo.ini");
    const std::vector<uint64_t> places = PlacesOf(dir.Read("Plumo.ini.idx"));
    ASSERT_EQ(places.size(), size_t{kEntries} + 1);
    for (size_t i = 0; i < places.size(); ++i) {
      ASSERT_LT(places[i], store.size());
      ASSERT_EQ(store.substr(places[i] - 2, 3), "\r\n;") << i;
    }
  }
  void ExpectRunsDrawFrom(const std::string& word) {
    for (int run = 0; run < 3; ++run) {
      ASSERT_EQ(Rotate().exit_code, 0);
      EXPECT_TRUE(IsEntryOf(dir.Read("sig1.txt"), word)) << dir.Read("sig1.txt");
      EXPECT_TRUE(IsEntryOf(dir.Read("sig2.txt"), word)) << dir.Read("sig2.txt");
    }
  }
};

TEST_F(EntryIndexEndToEnd, ARunMakesTheIndexAndAnOlderProgramsEditMakesItStale) {
  dir.Write("Plumo.ini", LargeStore());
  ExpectRunsDrawFrom("entry");
  ExpectIndexOfTheStore();
  // An older program rewrites the store in place: every entry moves, the index stays.
  const std::string old_index = dir.Read("Plumo.ini.idx");
  dir.Write("Plumo.ini", LargeStore("other", Lines({"a line more in the first entry"})));
  ExpectRunsDrawFrom("other");
  EXPECT_NE(dir.Read("Plumo.ini.idx"), old_index);
  ExpectIndexOfTheStore();
  // The same size and the same places, another text: only the identity tells.
  dir.Write("Plumo.ini", LargeStore("ENTRY"));
  ExpectRunsDrawFrom("ENTRY");
}

TEST_F(EntryIndexEndToEnd, ALinkPlantedAtItsNameIsReplacedNeverFollowed) {
  dir.Write("Plumo.ini", LargeStore());
  dir.Write("victim", "not the store's to write");
  fs::create_symlink(dir / "victim", IndexPath());
  ASSERT_EQ(Rotate().exit_code, 0);
  EXPECT_EQ(dir.Read("victim"), "not the store's to write");
  ExpectIndexOfTheStore();
}

TEST_F(EntryIndexEndToEnd, ItTakesTheStoresOwnerAndModeNoWider) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the store another owner";
  dir.Write("Plumo.ini", LargeStore());
  const fs::path store = dir / "Plumo.ini";
  ASSERT_EQ(chown(store.c_str(), 4242, 4343), 0);
  ASSERT_EQ(chmod(store.c_str(), 0600), 0);
  ASSERT_EQ(Rotate().exit_code, 0);
  struct stat info {};
  ASSERT_EQ(lstat(IndexPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4343u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(EntryIndexEndToEnd, RunsAtOnceLeaveOneWholeIndex) {
  dir.Write("Plumo.ini", LargeStore());
  RunOptions options = UserRunIn(dir.path().string());
  options.arguments = {"-c", "for i in 1 2 3 4 5 6 7 8; do \"$PLUMO\" & done; wait"};
  options.environment["PLUMO"] = PLUMO_EXE;
  ASSERT_EQ(RunProgram("/bin/sh", options).exit_code, 0);
  ExpectIndexOfTheStore();
  EXPECT_TRUE(LeftBehind(dir.path()).empty());
  ExpectRunsDrawFrom("entry");
}

TEST_F(EntryIndexEndToEnd, AnEditRemovesItAndTheNextRunMakesItAgain) {
  dir.Write("Plumo.ini", LargeStore());
  ASSERT_EQ(Rotate().exit_code, 0);
  ASSERT_TRUE(fs::exists(IndexPath()));
  ASSERT_EQ(Edit({"remove", "1"}).exit_code, 0);
  EXPECT_FALSE(fs::exists(IndexPath()));
  ASSERT_EQ(Rotate().exit_code, 0);
  const std::vector<uint64_t> places = PlacesOf(dir.Read("Plumo.ini.idx"));
  EXPECT_EQ(places.size(), size_t{kEntries});
}

}  // namespace
}  // namespace plumo
