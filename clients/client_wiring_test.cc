/*
 * Drives PlanWiring and ApplyWiring against a fake disk, mostly for a ~/.muttrc and once for aerc.
 * The helpers detect the client and work out folders and store from the current files on each
 * call, so a test can click, change a file and click again. The tests look at the returned plan or
 * failure and also at the disk: the settings file, the backup beside it and whether a replacement
 * took place. After a refusal or a failure the settings file must hold its old bytes.
 */
#include "clients/client_wiring.h"

#include <gtest/gtest.h>

#include "platform/fake_console.h"
#include "platform/fake_platform.h"

namespace plumo {
namespace {

const std::string kHome = "/home/ada";
const std::string kRc = "/home/ada/.muttrc";
const std::string kStore = "/home/ada/.plumo/Plumo.ini";
// The exact line for `kStore`, since ApplyWiring compares the whole text.
const std::string kLine = "set signature=\"plumo --print --store '/home/ada/.plumo/Plumo.ini'|\"";

class ClientWiringTest : public ::testing::Test {
 protected:
  ClientWiringTest() {
    console.environment["HOME"] = kHome;
    platform.files[kStore] = "[Files]\nSigFile=signature.txt\n[Body]\n;\n";
    // The missing line end makes an append that forgets to add one show up as "~/.oldset
    // signature=...".
    platform.files[kRc] = "set realname=Ada\nset signature=~/.old";  // no last line end
  }

  // Ids have the form "mutt:" plus the path, or "aerc:" plus the path, a colon and the section. An
  // unknown id marks the test as failed but does not stop it; the caller goes on with an empty
  // client.
  FoundClient Client(const std::string& id = "mutt:" + kRc) {
    for (const FoundClient& client : DetectMailClients(platform, Folders())) {
      if (client.id == id) return client;
    }
    ADD_FAILURE() << "no " << id;
    return {};
  }
  UserFolders Folders() { return UserFoldersOf(console, platform); }
  std::optional<Wiring> Plan(const FoundClient& client, std::string* why) {
    return PlanWiring(platform, Folders(), StoreFilesOf(platform, kStore), client, why);
  }
  // `file` and `line` stand for what the user confirmed, so a test can pass others than the plan's
  // to play an outdated click.
  std::optional<WiringFailure> Apply(const std::string& line, std::string* backup,
                                     const std::string& id = "mutt:" + kRc,
                                     const std::string& file = kRc) {
    return ApplyWiring(platform, Folders(), StoreFilesOf(platform, kStore), Client(id), file, line,
                       backup);
  }

  FakePlatform platform;
  FakeConsole console;
};

TEST_F(ClientWiringTest, TheClickAddsTheLineAndKeepsTheOldFileBesideIt) {
  std::string why;
  std::optional<Wiring> plan = Plan(Client(), &why);
  ASSERT_TRUE(plan) << why;
  EXPECT_EQ(plan->file, kRc);
  EXPECT_EQ(plan->line, kLine);
  EXPECT_EQ(plan->backup, kRc + ".before-plumo");
  std::string backup;
  ASSERT_EQ(Apply(kLine, &backup), std::nullopt);
  EXPECT_EQ(backup, kRc + ".before-plumo");
  EXPECT_EQ(platform.files[kRc], "set realname=Ada\nset signature=~/.old\n" + kLine + "\n");
  // The backup has the old bytes exactly, still without the line end that the edit added to the
  // other file.
  EXPECT_EQ(platform.files[backup], "set realname=Ada\nset signature=~/.old");
  EXPECT_EQ(platform.replaced, std::vector<std::string>{kRc});  // through a new file beside
  // Now fresh: nothing more to click.
  EXPECT_FALSE(Plan(Client(), &why));
  // The plan is empty without a reason here, and ApplyWiring turns that into kRefused with a text
  // of its own.
  EXPECT_EQ(Apply(kLine, &backup)->kind, WiringFailure::Kind::kRefused);
}

TEST_F(ClientWiringTest, AnOlderBackupIsNeverOverwritten) {
  platform.files[kRc + ".before-plumo"] = "the first backup";
  std::string backup;
  ASSERT_EQ(Apply(kLine, &backup), std::nullopt);
  // Numbering starts at 2, as the name without a number is the first.
  EXPECT_EQ(backup, kRc + ".before-plumo.2");
  EXPECT_EQ(platform.files[kRc + ".before-plumo"], "the first backup");
  // Fills the rest of the nine names; .2 is there from the click above and is just overwritten.
  for (int n = 2; n <= 9; ++n) platform.files[kRc + ".before-plumo." + std::to_string(n)] = "";
  // Puts back an unwired file. Otherwise the client would be fresh and the plan would end with an
  // empty `why` before it looked for backup names.
  platform.files[kRc] = "set signature=~/.old\n";
  std::string why;
  EXPECT_FALSE(Plan(Client(), &why));
  EXPECT_NE(why.find("backups"), std::string::npos) << why;
}

TEST_F(ClientWiringTest, OnlyTheLineTheUserSawIsWritten) {
  std::string backup;
  // One blank more at the end is enough to be stale: the lines are compared byte for byte.
  std::optional<WiringFailure> failure = Apply(kLine + " ", &backup);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, WiringFailure::Kind::kStale);
  failure = Apply(kLine, &backup, "mutt:" + kRc, "/home/ada/.bashrc");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, WiringFailure::Kind::kStale);
  EXPECT_EQ(platform.files[kRc], "set realname=Ada\nset signature=~/.old");
  // The comparison comes before the backup is made, so a stale click leaves no trace.
  EXPECT_EQ(platform.files.count(kRc + ".before-plumo"), 0u);
}

TEST_F(ClientWiringTest, AStorePathTheShellWouldReadOtherwiseIsRefused) {
  // One path each for a single quote, $, a backtick and a control character. The client is the
  // same unwired one throughout, so only the store path can be the cause of the refusal.
  for (const std::string store : {"/home/ada/it's/Plumo.ini", "/home/ada/$(id)/Plumo.ini",
                                  "/home/ada/`id`/Plumo.ini", "/home/ada/a\nb/Plumo.ini"}) {
    platform.files[store] = "[Files]\n[Body]\n;\n";
    std::string why;
    EXPECT_FALSE(PlanWiring(platform, Folders(), StoreFilesOf(platform, store), Client(), &why))
        << store;
    EXPECT_NE(why.find("safely"), std::string::npos) << why;
  }
  // A blank is quoted.
  const std::string spaced = "/home/ada/my store/Plumo.ini";
  platform.files[spaced] = "[Files]\n[Body]\n;\n";
  std::string why;
  std::optional<Wiring> plan =
      PlanWiring(platform, Folders(), StoreFilesOf(platform, spaced), Client(), &why);
  ASSERT_TRUE(plan) << why;
  EXPECT_EQ(plan->line, "set signature=\"plumo --print --store '" + spaced + "'|\"");
}

TEST_F(ClientWiringTest, ALinkStaysALinkWithinTheHomeFolder) {
  const std::string dotfile = "/home/ada/dotfiles/muttrc";
  // The old content moves to the dotfile and ~/.muttrc becomes a link to it, both inside the home
  // folder.
  platform.files[dotfile] = platform.files[kRc];
  platform.files.erase(kRc);
  platform.links[kRc] = dotfile;
  std::string backup;
  ASSERT_EQ(Apply(kLine, &backup), std::nullopt);
  EXPECT_EQ(platform.links[kRc], dotfile);
  // The backup is named after the link's target, not after the link, and so lies in the dotfiles
  // folder.
  EXPECT_EQ(backup, dotfile + ".before-plumo");
  EXPECT_NE(platform.files[dotfile].find(kLine), std::string::npos);
}

TEST_F(ClientWiringTest, ALinkOutOfTheHomeFolderOrAnotherUsersFileIsRefused) {
  const std::string elsewhere = "/etc/Muttrc";
  platform.files[elsewhere] = "set signature=~/.old\n";
  platform.files.erase(kRc);
  // The client is still found through the link; only the change is refused, because the resolved
  // path is not below /home/ada.
  platform.links[kRc] = elsewhere;
  std::string why;
  EXPECT_FALSE(Plan(Client(), &why));
  EXPECT_NE(why.find("outside your home folder"), std::string::npos) << why;
  std::string backup;
  EXPECT_EQ(Apply(kLine, &backup)->kind, WiringFailure::Kind::kRefused);
  EXPECT_EQ(platform.files[elsewhere], "set signature=~/.old\n");

  platform.links.erase(kRc);
  platform.files[kRc] = "set signature=~/.old\n";
  // Now an ordinary file in the right place, so ownership is the one check left to refuse it.
  platform.foreign_owned.insert(kRc);
  EXPECT_FALSE(Plan(Client(), &why));
  EXPECT_NE(why.find("another user"), std::string::npos) << why;
  EXPECT_EQ(Apply(kLine, &backup)->kind, WiringFailure::Kind::kRefused);
  // Neither refusal got as far as creating the new file beside the old one.
  EXPECT_TRUE(platform.created_beside.empty());
}

TEST_F(ClientWiringTest, AFailedWriteLeavesTheFileAndNoBackup) {
  // Lets the replacement itself fail, after the backup has been made; ApplyWiring then has to
  // remove the backup again.
  platform.replace_failures[kRc] = 101;
  std::string backup;
  std::optional<WiringFailure> failure = Apply(kLine, &backup);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, WiringFailure::Kind::kFailed);
  EXPECT_EQ(platform.files[kRc], "set realname=Ada\nset signature=~/.old");
  EXPECT_EQ(platform.files.count(kRc + ".before-plumo"), 0u);

  platform.replace_failures.clear();
  // 5 is not the "exists" code, so no further names are tried and the click ends before a new file
  // is written.
  platform.add_name_failures[kRc + ".before-plumo"] = 5;  // no hard links here
  failure = Apply(kLine, &backup);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, WiringFailure::Kind::kFailed);
  EXPECT_EQ(platform.files[kRc], "set realname=Ada\nset signature=~/.old");
}

// The user's own edit that lands while the click reads the file is not lost.
TEST_F(ClientWiringTest, AFileChangedWhileItIsReadIsLeftAsItIs) {
  // Detected before the hook is set, because detection opens the rc file too and would upset the
  // count.
  const FoundClient client = Client();
  int opens = 0;
  platform.before_open = [&](const std::string& path) {
    // The first open is PlanWiring's read, the second ApplyWiring's own, which comes after it has
    // noted the file's identity. The edit lands between the two, so the later comparison finds the
    // difference. An edit at the first open would come before the identity is taken.
    if (path == kRc && ++opens == 2) platform.files[kRc] += "\nset editor=vi\n";
  };
  std::string backup;
  std::optional<WiringFailure> failure =
      ApplyWiring(platform, Folders(), StoreFilesOf(platform, kStore), client, kRc, kLine, &backup);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, WiringFailure::Kind::kStale);
  EXPECT_EQ(platform.files[kRc], "set realname=Ada\nset signature=~/.old\nset editor=vi\n");
  EXPECT_EQ(platform.files.count(kRc + ".before-plumo"), 0u);
  // The new content had been written beside the file by then, but it was discarded and never put
  // in its place.
  EXPECT_TRUE(platform.replaced.empty());
}

TEST_F(ClientWiringTest, AercGetsOneCommandInPlaceOfTheAccountsSignatureLines) {
  const std::string conf = "/home/ada/.config/aerc/accounts.conf";
  // Home has two signature lines to replace and Work has none, which covers both ways of placing
  // the line. The CR LF ends must survive.
  platform.files[conf] =
      "[Home]\r\nfrom = ada@example.org\r\nsignature-file = ~/.old\r\nsignature-cmd = fortune\r\n"
      "[Work]\r\nfrom = ada@work.example\r\n";
  const std::string line = "signature-cmd = plumo --print --store '" + kStore + "'";
  std::string why;
  std::optional<Wiring> plan = Plan(Client("aerc:" + conf + ":Home"), &why);
  ASSERT_TRUE(plan) << why;
  EXPECT_EQ(plan->line, line);
  EXPECT_EQ(plan->replaces,
            (std::vector<std::string>{"signature-file = ~/.old", "signature-cmd = fortune"}));
  std::string backup;
  ASSERT_EQ(Apply(line, &backup, "aerc:" + conf + ":Home", conf), std::nullopt);
  // Client() detects again here, so this click works on the file the first one wrote.
  ASSERT_EQ(Apply(line, &backup, "aerc:" + conf + ":Work", conf), std::nullopt);
  EXPECT_EQ(platform.files[conf], "[Home]\r\nfrom = ada@example.org\r\n" + line + "\r\n[Work]\r\n" +
                                      line + "\r\nfrom = ada@work.example\r\n");
  // The first click took the name without a number, so the second backup, the file as it was
  // between the clicks, gets .2.
  EXPECT_EQ(backup, conf + ".before-plumo.2");
}

}  // namespace
}  // namespace plumo
