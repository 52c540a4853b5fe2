// What every platform must do alike with real files: the system's, in a scratch
// directory, and the fake every unit test trusts, held to the system's behaviour.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <type_traits>

#include "platform/fake_platform.h"
#include "platform/program_folder.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "tests/read_only_standard_output.h"
#include "tests/scratch_directory.h"

namespace plumo {
namespace {

namespace fs = std::filesystem;

// The system's platform, on the files of a scratch directory.
class SystemFiles {
 public:
  // The destructor's body runs before dir_ is destroyed, so every protected file can be written
  // and deleted again by the time the directory goes; Windows can refuse to delete a read-only
  // file. A protected name must still exist here: fs::permissions throws on a missing file, and a
  // throw out of a destructor ends the program.
  ~SystemFiles() {
    for (const std::string& name : protected_) fs::permissions(dir_ / name, fs::perms::owner_all);
  }

  Platform& platform() { return *platform_; }
  // Cases write their paths with '/', and make_preferred turns "sub/sig3" into "sub\sig3" on
  // Windows. An empty relative path gives the directory itself with a separator at its end.
  std::string Path(const std::string& relative) const {
    return (dir_.path() / fs::path(relative).make_preferred()).string();
  }
  void Write(const std::string& name, const std::string& content) { dir_.Write(name, content); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  void MakeDirectory(const std::string& name) { fs::create_directory(dir_ / name); }
  // Both names then lead to one file, so their identities must agree though their paths differ.
  void LinkAgain(const std::string& existing, const std::string& name) {
    fs::create_hard_link(dir_ / existing, dir_ / name);
  }
  // These permissions replace the old ones, so no write bit is left for anyone. The name is kept
  // for the destructor, which must undo this.
  void WriteProtect(const std::string& name) {
    fs::permissions(dir_ / name, fs::perms::owner_read | fs::perms::group_read);
    protected_.insert(name);
  }
  // Counts what lies directly in the directory, subdirectories included but not what they hold.
  // Tests compare it with the entries they made, so a temporary file left behind shows as one too
  // many.
  size_t Count() const {
    return std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
  }
  // Compares the directories themselves and not their spelling, as the system may give the scratch
  // directory another path, for example through a link.
  bool IsHere(const std::string& directory) const { return fs::equivalent(directory, dir_.path()); }
  // The working directory belongs to the whole process, so the old one is put back before
  // returning; otherwise later relative paths in this program would start from the scratch
  // directory.
  std::optional<std::string> WorkingDirectoryHere() {
    const fs::path old = fs::current_path();
    fs::current_path(dir_.path());
    std::optional<std::string> directory = platform_->WorkingDirectory();
    fs::current_path(old);
    return directory;
  }

 private:
  std::unique_ptr<Platform> platform_ = MakeSystemPlatform();
  ScratchDirectory dir_;
  // Names relative to dir_, as WriteProtect got them.
  std::set<std::string> protected_;
};

// The fake, with a directory of its own for the same cases.
class FakeFiles {
 public:
  // The fake knows directories only as names in a set, so the root is entered by hand. Count
  // leaves it out, because its own parent is "/" and not kRoot.
  FakeFiles() { fake_.directories.insert(kRoot); }

  Platform& platform() { return fake_; }
  std::string Path(const std::string& relative) const { return kRoot + "/" + relative; }
  // The content goes to the name FinalTarget gives, while Read looks up the path just as it is. A
  // test should therefore read a file by its first name and not by one LinkAgain made, which has
  // no entry in files.
  void Write(const std::string& name, const std::string& content) {
    fake_.files[fake_.FinalTarget(Path(name))] = content;
  }
  // at() throws for a name that is not there, so a missing file fails the test and is not mistaken
  // for an empty one.
  std::string Read(const std::string& name) const { return fake_.files.at(Path(name)); }
  void MakeDirectory(const std::string& name) { fake_.directories.insert(Path(name)); }
  // The fake's files have one name each: a link stands for a hard link.
  void LinkAgain(const std::string& existing, const std::string& name) {
    fake_.links[Path(name)] = Path(existing);
  }
  void WriteProtect(const std::string& name) { fake_.write_protected.insert(Path(name)); }
  // Matches what the directory iterator counts for SystemFiles: "/scratch/file" has kRoot as its
  // parent and adds one, "/scratch/sub/inner" does not. Files, links, directories and devices are
  // kept apart in the fake, so each collection is gone through.
  size_t Count() const {
    size_t count = 0;
    auto add = [&](const std::string& name) { count += fs::path(name).parent_path() == kRoot; };
    for (const auto& [name, content] : fake_.files) add(name);
    for (const auto& [name, target] : fake_.links) add(name);
    for (const std::string& name : fake_.directories) add(name);
    for (const std::string& name : fake_.devices) add(name);
    return count;
  }
  bool IsHere(const std::string& directory) const { return directory == kRoot; }
  // The fake is told its working directory and then asked through the interface call, so the test
  // exercises the same method as on the system.
  std::optional<std::string> WorkingDirectoryHere() {
    fake_.working_directory = kRoot;
    return fake_.WorkingDirectory();
  }

 private:
  inline static const std::string kRoot = "/scratch";
  FakePlatform fake_;
};

// Each TYPED_TEST runs once for SystemFiles and once for FakeFiles, with a new fixture and so an
// empty directory each time. A type added to Platforms needs the same public methods as these two.
// Tests reach the members through this->, since the base class depends on the template parameter.
template <typename Files>
class PlatformTest : public ::testing::Test {
 protected:
  Platform& platform() { return files.platform(); }
  std::string Path(const std::string& relative) const { return files.Path(relative); }

  Files files;
};

// GoogleTest calls GetName with each type and its index, here unused, to name the suites
// PlatformTest/System and PlatformTest/Fake. Any type other than SystemFiles is called "Fake", so
// a third one needs a case here.
class PlatformNames {
 public:
  template <typename Files>
  static std::string GetName(int) {
    return std::is_same_v<Files, SystemFiles> ? "System" : "Fake";
  }
};

using Platforms = ::testing::Types<SystemFiles, FakeFiles>;
TYPED_TEST_SUITE(PlatformTest, Platforms, PlatformNames);

TYPED_TEST(PlatformTest, AFilesWriteIsToldInLocalTime) {
  this->files.Write("signature", "-- \n");
  std::optional<FileIdentity> identity = this->platform().IdentityOf(this->Path("signature"));
  ASSERT_TRUE(identity);
  // The modified value goes back to the platform that gave it; its unit is that platform's own, so
  // the test looks only at the text.
  const std::string time = this->platform().LocalTimeOf(identity->modified);
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << time;
  // With a four-digit year in front, the order of the texts is the order of the times, and a plain
  // string comparison is enough. It is asked of the system alone, whose file has just been written
  // by the real clock.
  if (std::is_same_v<TypeParam, SystemFiles>) {
    EXPECT_GE(time, "2024-") << "a file written now";
  }
}

// The codes follow where the path fails: a missing name in an existing directory is 2, a missing
// directory on the way is 3, and a directory where a file is wanted is 5.
TYPED_TEST(PlatformTest, OpenAndCreateFailuresHaveTheirDosCodes) {
  this->files.MakeDirectory("sub");
  enum Call { kOpen, kCreate, kCreateBeside };
  struct Case {
    Call call;
    std::string path;
    int code;
  } cases[] = {
      {kOpen, this->Path("missing"), 2}, {kOpen, this->Path("no/missing"), 3},
      {kOpen, this->Path("sub"), 5},     {kCreate, this->Path("no/new"), 3},
      {kCreate, this->Path("sub"), 5},   {kCreateBeside, this->Path("no/new"), 3},
  };
  for (const Case& c : cases) {
    // Starts at 0, which no case expects, so a call that fails without setting its code is caught.
    int code = 0;
    Replacement replacement;
    std::unique_ptr<File> file =
        c.call == kOpen ? this->platform().OpenForReading(c.path, &code)
        : c.call == kCreate
            ? this->platform().Create(c.path, &code)
            : this->platform().CreateBeside(c.path, Placement::kBesideTarget, &replacement, &code);
    EXPECT_EQ(file, nullptr) << c.path;
    EXPECT_EQ(code, c.code) << c.path;
  }
  // The one entry is "sub": no failed call may leave a file or make the missing directory.
  EXPECT_EQ(this->files.Count(), 1u);
}

// IsOrdinaryFile says false both for a directory and for nothing at all. KindOf tells these apart,
// which a caller needs when a missing file may be created but a directory may not.
TYPED_TEST(PlatformTest, OrdinaryFileIsAFileThere) {
  this->files.Write("file", "");
  this->files.MakeDirectory("sub");
  EXPECT_TRUE(this->platform().IsOrdinaryFile(this->Path("file")));
  EXPECT_FALSE(this->platform().IsOrdinaryFile(this->Path("sub")));
  EXPECT_FALSE(this->platform().IsOrdinaryFile(this->Path("missing")));
  EXPECT_EQ(this->platform().KindOf(this->Path("file")), FileSystem::Kind::kOrdinaryFile);
  EXPECT_EQ(this->platform().KindOf(this->Path("sub")), FileSystem::Kind::kOther);
  EXPECT_EQ(this->platform().KindOf(this->Path("missing")), FileSystem::Kind::kNothing);
}

TYPED_TEST(PlatformTest, ADirectoryListsWhatItHoldsUpToTheMostAsked) {
  this->files.Write("file", "");
  this->files.MakeDirectory("sub");
  this->files.Write("sub/inner", "");
  std::vector<std::string> names;
  ASSERT_EQ(this->platform().ListDirectory(this->Path(""), 10, &names), 0);
  // Compared as sets, since the order of a listing is not fixed. "sub/inner" must not appear: the
  // listing goes one level deep.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"file", "sub"}));
  ASSERT_EQ(this->platform().ListDirectory(this->Path(""), 1, &names), 0);
  // Either name may be the one returned, so only the number is checked. It also shows that the
  // second call replaces the two names of the first and does not add to them.
  EXPECT_EQ(names.size(), 1u);
  EXPECT_NE(this->platform().ListDirectory(this->Path("missing"), 10, &names), 0);
  EXPECT_EQ(this->platform().ListDirectory(this->Path("file"), 10, &names), 5);
}

TYPED_TEST(PlatformTest, AResolvedPathIsTheFileItselfAndOwnedByThisUser) {
  this->files.Write("file", "");
  this->files.MakeDirectory("sub");
  std::optional<std::string> file = this->platform().ResolvedPath(this->Path("file"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(this->platform().IsAbsolute(*file));
  // The resolved path may be spelt differently from the one given, so the two are compared as
  // files and not as strings.
  EXPECT_TRUE(NameOneFile(this->platform(), *file, this->Path("file")));
  EXPECT_FALSE(this->platform().ResolvedPath(this->Path("missing")));
  EXPECT_TRUE(this->platform().OwnedByThisUser(this->Path("file")));
  EXPECT_FALSE(this->platform().OwnedByThisUser(this->Path("missing")));
}

// Takes a replacement through its whole order of calls: CreateBeside, Write, Close, then Replace.
// Every round writes "old" again, so each placement begins with an existing target.
TYPED_TEST(PlatformTest, ReplaceTakesThePlaceInOneStepAndLeavesNothingBeside) {
  for (Placement placement :
       {Placement::kBesideTarget, Placement::kBesideTargetOrInPlace, Placement::kBesideName}) {
    this->files.Write("store", "old");
    Replacement replacement;
    int code = 0;
    auto file = this->platform().CreateBeside(this->Path("store"), placement, &replacement, &code);
    ASSERT_NE(file, nullptr);
    // The prefix is what ties a new file to its target: LeftoversOf finds files by it when a run
    // was cut short.
    EXPECT_TRUE(fs::path(replacement.temp_path).filename().string().starts_with("store.plumo-"))
        << replacement.temp_path;
    // The new file has to be in the target's own directory, so that a rename within one volume can
    // put it in place.
    EXPECT_TRUE(this->files.IsHere(fs::path(replacement.temp_path).parent_path().string()));
    EXPECT_EQ(file->Write("new"), 0);
    EXPECT_EQ(file->Close(), 0);
    // Even with the new file written and closed, the target keeps its old content until Replace,
    // so a reader sees either the whole old text or the whole new one.
    EXPECT_EQ(this->files.Read("store"), "old");
    EXPECT_EQ(this->platform().Replace(replacement), 0);
    EXPECT_EQ(this->files.Read("store"), "new");
    EXPECT_EQ(this->files.Count(), 1u);
  }
}

// With kNewTarget the caller expects no file at the path. The check must hold at Replace and not
// just at CreateBeside, since another writer can make the file between the two.
TYPED_TEST(PlatformTest, ANewTargetNeverReplacesAFileMadeMeanwhile) {
  Replacement replacement;
  int code = 0;
  auto file =
      this->platform().CreateBeside(this->Path("new"), Placement::kNewTarget, &replacement, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("mine"), 0);
  EXPECT_EQ(file->Close(), 0);
  this->files.Write("new", "theirs");
  // 80 is the DOS code for a file that exists already.
  EXPECT_EQ(this->platform().Replace(replacement), 80);
  EXPECT_EQ(this->files.Read("new"), "theirs");
  Discard(this->platform(), replacement);
  // After Discard only the other writer's file is left.
  EXPECT_EQ(this->files.Count(), 1u);
}

// The new files CreateBeside starts are what LeftoversOf finds once a kill left them,
// with their age, and nothing else beside.
TEST(SystemPlatformTest, LeftoversAreTheNewFilesBesideAndNothingElse) {
  ScratchDirectory dir;
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  dir.Write("store", "old");
  Replacement left;
  int code = 0;
  auto file = platform->CreateBeside(dir / "store", Placement::kBesideTarget, &left, &code);
  ASSERT_NE(file, nullptr);
  // Six characters follow the prefix. The near misses below rely on that length.
  EXPECT_EQ(fs::path(left.temp_path).filename().string().size(),
            std::string("store.plumo-").size() + 6)
      << left.temp_path;
  file->Close();
  // The age is reckoned from the file's last write, so setting that back two minutes stands in for
  // waiting. The file is closed first, so nothing writes to it afterwards.
  fs::last_write_time(left.temp_path, fs::file_time_type::clock::now() - std::chrono::seconds(120));
  // Near misses for the target "store": five characters after the prefix, then seven, then a
  // longer stem, another suffix and another target's file.
  for (const char* name : {"store.plumo-12345", "store.plumo-1234567", "store.entry.plumo-abcdef",
                           "store.lock", "other.plumo-abcdef"}) {
    dir.Write(name, "");
  }
  // "folder" has six letters, so this name fits the pattern in full, and only being a directory
  // keeps it out of the result.
  fs::create_directory(dir / "store.plumo-folder");
  std::vector<Leftover> found = platform->LeftoversOf(dir / "store");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(fs::equivalent(found[0].path, left.temp_path)) << found[0].path;
  // Set to 120 seconds; the room on both sides allows for coarse file times and a slow run.
  EXPECT_GE(found[0].age, 110);
  EXPECT_LE(found[0].age, 200);
}

// Each path's leftovers once, whether paths share a folder, repeat or lie elsewhere.
TYPED_TEST(PlatformTest, LeftoversOfEachAreEachPathsOnce) {
  this->files.MakeDirectory("sub");
  // The leftover in "sub" ending in dddddd belongs to "sub/sig", which is not asked for: the same
  // file name in another directory must not match. Nor may "sig" claim the leftover of "sig2",
  // though it begins with the same letters.
  for (const char* name : {"sig", "sig2", "sub/sig3", "sig.plumo-aaaaaa", "sig2.plumo-bbbbbb",
                           "sub/sig3.plumo-cccccc", "sub/sig.plumo-dddddd", "other.plumo-eeeeee"}) {
    this->files.Write(name, "");
  }
  std::vector<std::string> found;
  // "sig" is given twice, and its leftover must still come back once.
  for (const Leftover& leftover : this->platform().LeftoversOfEach(
           {this->Path("sig"), this->Path("sig2"), this->Path("sub/sig3"), this->Path("sig")})) {
    found.push_back(fs::path(leftover.path).filename().string());
  }
  // Sorted because the order of the result is not part of what is tested.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"sig.plumo-aaaaaa", "sig2.plumo-bbbbbb",
                                             "sig3.plumo-cccccc"}));
}

// Two writers can have a new file for one target at the same time. If they shared a name, one
// would write into the other's file.
TYPED_TEST(PlatformTest, EveryNewFileBesideHasANameOfItsOwn) {
  this->files.Write("sig", "old");
  Replacement first, second;
  int code = 0;
  auto a =
      this->platform().CreateBeside(this->Path("sig"), Placement::kBesideTarget, &first, &code);
  auto b =
      this->platform().CreateBeside(this->Path("sig"), Placement::kBesideTarget, &second, &code);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first.temp_path, second.temp_path);
  a->Close();
  b->Close();
  // One new file is removed by its path and the other through Discard; both ways must clear it and
  // leave the target as it was.
  this->platform().Remove(first.temp_path);
  Discard(this->platform(), second);
  EXPECT_EQ(this->files.Read("sig"), "old");
  EXPECT_EQ(this->files.Count(), 1u);
}

TYPED_TEST(PlatformTest, NewFileBesideAMissingTargetBecomesIt) {
  for (Placement placement : {Placement::kBesideTargetOrInPlace, Placement::kNewTarget}) {
    // The placement's number makes a new name for each round, so the target is missing both times.
    const std::string name = "new" + std::to_string(static_cast<int>(placement));
    Replacement replacement;
    int code = 0;
    auto file = this->platform().CreateBeside(this->Path(name), placement, &replacement, &code);
    ASSERT_NE(file, nullptr);
    // kBesideTargetOrInPlace allows writing in place, but with no target there a new file beside
    // is expected.
    EXPECT_FALSE(replacement.in_place());
    EXPECT_EQ(file->Write("x"), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(this->platform().Replace(replacement), 0);
    EXPECT_EQ(this->files.Read(name), "x");
  }
  // One finished file from each of the two rounds, and no temporary one.
  EXPECT_EQ(this->files.Count(), 2u);
}

// A rename on POSIX asks for rights to the directory and not to the file it replaces, so it alone
// would overwrite a write-protected target. The platform has to look for itself, and CreateBeside
// is where it must refuse, before the caller has written anything.
TYPED_TEST(PlatformTest, WriteProtectedOrDirectoryTargetIsRefusedBeforeAnythingIsWritten) {
  this->files.Write("protected", "kept");
  this->files.WriteProtect("protected");
  this->files.MakeDirectory("sub");
  for (const char* name : {"protected", "sub"}) {
    for (Placement placement :
         {Placement::kBesideTarget, Placement::kBesideTargetOrInPlace, Placement::kBesideName}) {
      Replacement replacement;
      int code = 0;
      EXPECT_EQ(this->platform().CreateBeside(this->Path(name), placement, &replacement, &code),
                nullptr)
          << name;
      EXPECT_EQ(code, 5) << name;
    }
  }
  EXPECT_EQ(this->files.Read("protected"), "kept");
  // "protected" and "sub" are all there is: six refused calls left no new file.
  EXPECT_EQ(this->files.Count(), 2u);
}

TYPED_TEST(PlatformTest, IdentityTellsFilesApartByAnyPathAndSeesChanges) {
  // Both files have the same content and size, so only a true identity can tell them apart.
  this->files.Write("a", "one");
  this->files.Write("b", "one");
  this->files.LinkAgain("a", "again");
  auto a = this->platform().IdentityOf(this->Path("a"));
  ASSERT_TRUE(a);
  auto a_spelt_again = this->platform().IdentityOf(this->Path("./a"));
  auto again = this->platform().IdentityOf(this->Path("again"));
  auto b = this->platform().IdentityOf(this->Path("b"));
  ASSERT_TRUE(a_spelt_again && again && b);
  EXPECT_EQ(*a_spelt_again, *a);
  EXPECT_TRUE(SameFile(*again, *a));
  EXPECT_FALSE(SameFile(*b, *a));
  EXPECT_EQ(a->size, 3u);
  // The size goes from 3 to 13 bytes, so the identities differ even if both writes fall within one
  // tick of the file system's clock. SameFile must still hold, as it asks which file it is and not
  // what state it is in.
  this->files.Write("a", "a longer text");
  auto changed = this->platform().IdentityOf(this->Path("a"));
  ASSERT_TRUE(changed);
  EXPECT_TRUE(SameFile(*changed, *a));
  EXPECT_NE(*changed, *a);
  EXPECT_FALSE(this->platform().IdentityOf(this->Path("missing")));
}

TYPED_TEST(PlatformTest, NamesOfOneFileAreToldByIdentity) {
  this->files.Write("a", "one");
  this->files.Write("b", "one");
  this->files.LinkAgain("a", "again");
  const std::string a = this->Path("a");
  struct Case {
    std::string other;
    bool one_file;
  } cases[] = {{a, true},
               {this->Path("./a"), true},
               {this->Path("again"), true},
               {this->Path("b"), false},
               {this->Path("missing"), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(NameOneFile(this->platform(), a, c.other), c.one_file) << c.other;
    // Asked both ways round, since the answer must not depend on which path comes first, above all
    // when one of them is missing.
    EXPECT_EQ(NameOneFile(this->platform(), c.other, a), c.one_file) << c.other;
  }
  // A missing file has no identity to compare, so two equal paths to nothing do not name one file.
  EXPECT_FALSE(NameOneFile(this->platform(), this->Path("missing"), this->Path("missing")));
}

TYPED_TEST(PlatformTest, CreateReplacesAFileEntirely) {
  // Much longer than the new text: if Create kept the old content, 9995 of these letters would
  // follow "short".
  this->files.Write("sig", std::string(10000, 'o'));
  int code = 0;
  auto file = this->platform().Create(this->Path("sig"), &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Write("short"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(this->files.Read("sig"), "short");
}

TYPED_TEST(PlatformTest, ReadingGivesTheFileFromItsStartAndSeeksInIt) {
  this->files.Write("store", "0123456789");
  int code = 0;
  auto file = this->platform().OpenForReading(this->Path("store"), &code);
  ASSERT_NE(file, nullptr);
  char data[16];
  EXPECT_EQ(file->Read(data, 4, &code), 4);
  EXPECT_EQ(std::string(data, 4), "0123");
  // The offset counts from the start of the file. Four bytes have been read, so a seek relative to
  // the current place would land at 12, past the end.
  EXPECT_EQ(file->Seek(8), 0);
  // A read near the end gives what is left, here 2 of the 16 bytes asked for, and the next one
  // gives 0, which means the end and not a failure.
  EXPECT_EQ(file->Read(data, sizeof data, &code), 2);
  EXPECT_EQ(std::string(data, 2), "89");
  EXPECT_EQ(file->Read(data, sizeof data, &code), 0);
  // A file opened for reading must refuse a write, and its content is checked again below.
  EXPECT_NE(file->Write("x"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(this->files.Read("store"), "0123456789");
}

TYPED_TEST(PlatformTest, WorkingDirectoryAndClock) {
  std::optional<std::string> directory = this->files.WorkingDirectoryHere();
  ASSERT_TRUE(directory);
  EXPECT_TRUE(this->files.IsHere(*directory));
  ClockReading now = this->platform().TimeOfDay();
  // Seconds may reach 60, which leaves room for a leap second.
  EXPECT_TRUE(now.hours >= 0 && now.hours < 24 && now.minutes >= 0 && now.minutes < 60 &&
              now.seconds >= 0 && now.seconds < 61 && now.hundredths >= 0 && now.hundredths < 100);
}

// What only the system can be made to do.
TYPED_TEST(PlatformTest, APrivateFileHoldsItsContentUntilDropped) {
  Platform& platform = this->platform();
  int code = 0;
  std::unique_ptr<PrivateFile> file = platform.CreatePrivateFile(".html", "<p>page</p>\n", &code);
  ASSERT_NE(file, nullptr) << code;
  const std::string path = file->path();
  EXPECT_TRUE(path.ends_with(".html")) << path;
  // Empty content is allowed, and the same suffix must not lead to the same path while the first
  // file still exists.
  std::unique_ptr<PrivateFile> other = platform.CreatePrivateFile(".html", "", &code);
  ASSERT_NE(other, nullptr) << code;
  EXPECT_NE(other->path(), path);
  std::unique_ptr<File> read = platform.OpenForReading(path, &code);
  ASSERT_NE(read, nullptr) << code;
  char text[64];
  // Twelve bytes with the line feed as one: the content is written as given, with no translation
  // of line ends.
  EXPECT_EQ(read->Read(text, sizeof text, &code), 12);
  EXPECT_EQ(std::string(text, 12), "<p>page</p>\n");
  // Closed before the file is dropped, because an open handle can keep Windows from deleting it.
  read->Close();
  file.reset();
  EXPECT_EQ(platform.OpenForReading(path, &code), nullptr);
  EXPECT_TRUE(code == 2 || code == 3) << code;  // 3: the folder made for it went too
  // Dropping one private file must not take another with it.
  EXPECT_NE(platform.OpenForReading(other->path(), &code), nullptr);
}

TEST(SystemPlatformTest, WriteToAReadOnlyStandardOutputFails) {
  // What `plumo 1<file` gives the program: a failure to report, never "file not open".
  ScratchDirectory dir;
  std::unique_ptr<Platform> platform = MakeSystemPlatform();
  int code = 0;
  {
    ScopedReadOnlyStandardOutput read_only(dir / "input");
    ASSERT_TRUE(read_only.active());
    // The code is kept and checked after the block, once read_only is gone, so that a failed check
    // is not reported while standard output is still the read-only one.
    code = platform->StandardOutput()->Write("a signature\r\n");
  }
  EXPECT_NE(code, 0);
  EXPECT_NE(code, 103);
}

// The folder of the installed files: the one this test program is in, without a
// separator at its end.
TEST(ProgramFolder, HoldsTheRunningProgram) {
  std::optional<std::string> folder = ProgramFolder();
  ASSERT_TRUE(folder);
  // The test knows its own program by name, with and without the Windows extension; renaming the
  // test program means changing this as well.
  EXPECT_TRUE(fs::is_regular_file(fs::path(*folder) / "platform_tests") ||
              fs::is_regular_file(fs::path(*folder) / "platform_tests.exe"))
      << *folder;
  // Callers add the separator themselves, as SiblingProgram does on Windows, so one at the end
  // would be doubled.
  EXPECT_NE(folder->back(), fs::path::preferred_separator);
}

}  // namespace
}  // namespace plumo

namespace plumo {
namespace {

// A saved round's lock: one holder at a time, even within one process, whatever the
// writers' lock does, and through any replacement of the round's file.
TYPED_TEST(PlatformTest, TheRoundsLockHasOneHolderAndIsNotTheWritersLock) {
  this->files.Write("Plumo.ini", "[Files]\r\n");
  const std::string store = this->Path("Plumo.ini");
  Platform& platform = this->platform();
  int code = 0;
  // The writers' lock is held while the round's is taken, then released and taken again while the
  // round's is held. Neither order may fail, which shows that the two locks do not share anything
  // that excludes the other.
  std::unique_ptr<WriterLock> writers = platform.TryLockWriters(store, &code);
  ASSERT_NE(writers, nullptr) << code;
  std::unique_ptr<RoundLock> held = platform.TryLockRound(store, 100, &code);
  ASSERT_NE(held, nullptr) << "the writers' lock keeps it: " << code;
  writers.reset();
  writers = platform.TryLockWriters(store, &code);
  EXPECT_NE(writers, nullptr) << "it keeps the writers' lock: " << code;

  // Cleared so that the code checked below can only come from this refused call.
  code = 0;
  EXPECT_EQ(platform.TryLockRound(store, 20, &code), nullptr);
  EXPECT_EQ(code, result_code::kLockViolation);

  // Replacing a file puts another file under its name, so a lock tied to the old one would no
  // longer stop a newcomer. The round's lock must outlive this.
  ReplacingFile seen(platform, store + ".seen", Placement::kBesideName);
  seen.Write("0000000000000001\n");
  ASSERT_EQ(seen.Commit(), 0);
  EXPECT_EQ(platform.TryLockRound(store, 0, &code), nullptr) << "lost with the file replaced";

  // Dropping the holder releases the lock, and a try that waits 0 milliseconds must then succeed
  // at once.
  held.reset();
  EXPECT_NE(platform.TryLockRound(store, 0, &code), nullptr) << code;
}

}  // namespace
}  // namespace plumo
