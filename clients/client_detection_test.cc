/*
 * Runs the whole path from files on a fake disk to the cards a user would see. A test fills
 * `platform.files` with a mail client's settings, then calls `Cards()`, which works out the
 * folders and the store's files, detects the clients and turns each find into a card. The
 * expectations are on the number and order of the cards and on the state, text and offered click
 * of each. Nothing is cached between calls, so a test may change the files or the environment and
 * call `Cards()` again.
 */
#include "clients/client_detection.h"

#include <gtest/gtest.h>

#include "clients/client_cards.h"
#include "platform/fake_console.h"
#include "platform/fake_platform.h"

namespace plumo {
namespace {

const std::string kHome = "/home/ada";
const std::string kStore = "/home/ada/.plumo/Plumo.ini";
const std::string kSigFile = "/home/ada/.plumo/signature.txt";

std::string Pref(const std::string& name, const std::string& value) {
  return "user_pref(\"" + name + "\", " + value + ");\n";
}

class ClientDetectionTest : public ::testing::Test {
 protected:
  // Every test starts with a known home folder, a store and the signature file that store names,
  // but with no mail client. A card is therefore kFresh only if the test's own settings lead to
  // `kSigFile` or to a print command for `kStore`.
  ClientDetectionTest() {
    console.environment["HOME"] = kHome;
    platform.files[kStore] =
        "[Files]\nMailClient=true\nSigFile=signature.txt\nSig2File=/dev/null\n[Body]\n;\n";
    platform.files[kSigFile] = "-- \nAda\n";
  }

  // Folders and store are worked out anew on each call, which is what lets NoClientsNoCards clear
  // the environment halfway and see the effect.
  std::vector<ClientCard> Cards() {
    const UserFolders folders = UserFoldersOf(console, platform);
    const StoreFiles store = StoreFilesOf(platform, kStore);
    std::vector<ClientCard> cards;
    for (const FoundClient& client : DetectMailClients(platform, folders)) {
      cards.push_back(CardOf(platform, folders, store, client));
    }
    return cards;
  }

  FakePlatform platform;
  FakeConsole console;
};

TEST_F(ClientDetectionTest, NoClientsNoCards) {
  EXPECT_TRUE(Cards().empty());
  console.environment.clear();  // no home folder known: nothing is looked for
  // This file would give a card if the home folder were known, so the empty result below comes
  // from the cleared environment and not from a lack of clients.
  platform.files[kHome + "/.muttrc"] = "set signature=~/.sig\n";
  EXPECT_TRUE(Cards().empty());
}

TEST_F(ClientDetectionTest, ThunderbirdProfilesAndIdentities) {
  // Three profiles, but the last has no prefs.js on the disk and so gives no card. The first is
  // found below the folder of profiles.ini because of IsRelative=1, the second at its absolute
  // path. With two identities in the first and one in the second, that makes 3 cards.
  platform.files[kHome + "/.thunderbird/profiles.ini"] =
      "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n"
      "[Profile1]\nName=work\nIsRelative=0\nPath=/home/ada/work-profile\n"
      "[Profile2]\nName=never started\nIsRelative=1\nPath=new.profile\n";
  platform.files[kHome + "/.thunderbird/abc.default/prefs.js"] =
      Pref("mail.identity.id1.useremail", "\"ada@example.org\"") +
      Pref("mail.identity.id1.attach_signature", "true") +
      Pref("mail.identity.id1.sig_file", "\"" + kSigFile + "\"") +
      Pref("mail.identity.id2.useremail", "\"ada@work.example\"") +
      Pref("mail.identity.id2.attach_signature", "true") +
      Pref("mail.identity.id2.sig_file", "\"/home/ada/old.sig\"");
  // The path is the very one that makes cards[0] fresh, but without attach_signature it does not
  // count: the state is kNone, not kFresh.
  platform.files["/home/ada/work-profile/prefs.js"] =
      Pref("mail.identity.id1.useremail", "\"boss@work.example\"") +
      Pref("mail.identity.id1.sig_file", "\"" + kSigFile + "\"");  // not attached
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].name, "Thunderbird");
  EXPECT_EQ(cards[0].account, "ada@example.org");
  EXPECT_EQ(cards[0].state, ClientState::kFresh);
  EXPECT_EQ(cards[0].summary, "reads " + kSigFile + ": Plumo keeps it fresh");
  EXPECT_TRUE(cards[0].steps.empty());
  EXPECT_EQ(cards[1].state, ClientState::kOther);
  EXPECT_EQ(cards[1].reads, "/home/ada/old.sig");
  EXPECT_EQ(cards[2].account, "boss@work.example");
  EXPECT_EQ(cards[2].state, ClientState::kNone);
  EXPECT_FALSE(cards[2].wire);  // prefs.js is Thunderbird's to write
  // The steps are a list, so they are printed into one string and searched; the test then does not
  // depend on which step names the file.
  const std::string steps = testing::PrintToString(cards[2].steps);
  EXPECT_NE(steps.find(kSigFile), std::string::npos) << steps;
  EXPECT_NE(steps.find("thunderbird@plumo.example.xpi"), std::string::npos) << steps;
  // cards[0] and cards[1] share a profile and differ in identity; cards[0] and cards[2] are both
  // id1 but come from different profiles. An id thus has to carry both the profile and the
  // identity.
  EXPECT_NE(cards[0].id, cards[1].id);
  EXPECT_NE(cards[0].id, cards[2].id);
}

TEST_F(ClientDetectionTest, ThunderbirdOnWindowsIsUnderAppData) {
  console.environment["APPDATA"] = "/appdata";
  // This profile has neither Name nor IsRelative. Its path is still taken as relative to the
  // folder of profiles.ini, otherwise the prefs.js below would not be found and there would be no
  // card.
  platform.files["/appdata/Thunderbird/profiles.ini"] = "[Profile0]\nPath=Profiles/x.default\n";
  platform.files["/appdata/Thunderbird/Profiles/x.default/prefs.js"] =
      Pref("mail.identity.id1.useremail", "\"ada@example.org\"");
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].state, ClientState::kNone);
}

TEST_F(ClientDetectionTest, DamagedAndHugeFilesAreCardsOfTheirOwn) {
  // The length is given because the text starts with a zero byte; without it the string would end
  // there and be empty.
  platform.files[kHome + "/.thunderbird/profiles.ini"] = std::string("\0\xff\x01junk", 7);
  // 2 << 20 is 2097152 bytes, enough for the reader to give up on size. The content does not
  // matter, since the card must say "too large" and not complain about the format.
  platform.files[kHome + "/.claws-mail/accountrc"] = std::string(2 << 20, 'x');
  platform.files[kHome + "/.muttrc"] = "set signature=~/.sig\n";
  // The file exists and its content is good, but opening it fails with code 5. The client must
  // still show up, as unreadable, rather than vanish.
  platform.open_failures[kHome + "/.muttrc"] = 5;
  // Nine bytes with a header that is never closed and a key with no name, so there is no account
  // to show. That is why four bad files give only 3 cards.
  platform.files[kHome + "/.config/aerc/accounts.conf"] = std::string("[Work\x00\n=\n", 9);
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].name, "Thunderbird");
  EXPECT_EQ(cards[0].state, ClientState::kUnreadable);
  EXPECT_NE(cards[0].summary.find("names no profile"), std::string::npos) << cards[0].summary;
  EXPECT_EQ(cards[1].name, "Claws Mail");
  EXPECT_EQ(cards[1].state, ClientState::kUnreadable);
  EXPECT_NE(cards[1].summary.find("too large"), std::string::npos) << cards[1].summary;
  EXPECT_EQ(cards[2].name, "mutt");
  EXPECT_EQ(cards[2].state, ClientState::kUnreadable);
  EXPECT_FALSE(cards[2].wire);
}

TEST_F(ClientDetectionTest, ClawsMailAccounts) {
  // The four accounts cover the ways a signature can be set: type 0 with the store's signature
  // file, type 1 with a print command for this store, auto_signature=0, and type 2. The third has
  // a path but is switched off, so it is kNone; the fourth has no auto_signature line at all and
  // still counts as having a signature.
  platform.files[kHome + "/.claws-mail/accountrc"] =
      "[Account: 1]\naccount_name=Home\naddress=ada@example.org\nauto_signature=1\n"
      "signature_type=0\nsignature_path=" +
      kSigFile +
      "\n"
      "[Account: 2]\naddress=ada@work.example\nauto_signature=1\nsignature_type=1\n"
      "signature_path=plumo --print --store " +
      kStore +
      "\n"
      "[Account: 3]\naddress=x@example.org\nauto_signature=0\nsignature_path=/x\n"
      "[Account: 4]\naddress=y@example.org\nsignature_type=2\n";
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].state, ClientState::kFresh);
  EXPECT_EQ(cards[1].state, ClientState::kFresh);
  EXPECT_EQ(cards[2].state, ClientState::kNone);
  EXPECT_EQ(cards[3].state, ClientState::kOther);
  EXPECT_EQ(cards[3].summary, "has a signature of its own, which Plumo does not make");
}

TEST_F(ClientDetectionTest, MuttAndNeomuttRcFiles) {
  // A print command is fresh only when it names this store, whether quoted or through ~; the same
  // command for /elsewhere/Plumo.ini is kOther. The two kNone cases hold only as long as no
  // ~/.signature exists, which is why that file is created after the loop.
  const struct {
    std::string rc;
    ClientState state;
  } kCases[] = {
      {"set signature=\"plumo --print --store '" + kStore + "'|\"\n", ClientState::kFresh},
      {"set signature=\"plumo --print --store ~/.plumo/Plumo.ini|\"\n", ClientState::kFresh},
      {"set signature=\"plumo --print --store /elsewhere/Plumo.ini|\"\n", ClientState::kOther},
      {"set signature=~/.plumo/signature.txt\n", ClientState::kFresh},
      {"set signature=~/.old\n", ClientState::kOther},
      {"set realname=Ada\n", ClientState::kNone},  // and no ~/.signature
      {"unset signature\n", ClientState::kNone},
  };
  for (const auto& [rc, state] : kCases) {
    // Each case overwrites the same file, so there is one client per round and the cases do not
    // add up.
    platform.files[kHome + "/.config/neomutt/neomuttrc"] = rc;
    std::vector<ClientCard> cards = Cards();
    ASSERT_EQ(cards.size(), 1u) << rc;
    EXPECT_EQ(cards[0].name, "neomutt");
    EXPECT_EQ(cards[0].account, kHome + "/.config/neomutt/neomuttrc");
    EXPECT_EQ(cards[0].state, state) << rc;
    // A click is offered in each state but kFresh, where there would be nothing left to change.
    EXPECT_EQ(cards[0].wire.has_value(), state != ClientState::kFresh) << rc;
  }
  // Without a setting mutt reads ~/.signature; only the first rc file it finds counts.
  platform.files.erase(kHome + "/.config/neomutt/neomuttrc");
  platform.files[kHome + "/.mutt/muttrc"] = "set realname=Ada\n";
  // This second rc file would be kFresh if it were read. The single card with kOther shows that
  // the search stopped at ~/.mutt/muttrc.
  platform.files[kHome + "/.config/mutt/muttrc"] = "set signature=" + kSigFile + "\n";
  platform.files[kHome + "/.signature"] = "old\n";
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].account, kHome + "/.mutt/muttrc");
  EXPECT_EQ(cards[0].state, ClientState::kOther);
  EXPECT_EQ(cards[0].reads, kHome + "/.signature");
}

TEST_F(ClientDetectionTest, AercAccountsAndEvolutionScripts) {
  // Three sections give three cards in file order: Home reads the store's signature file, Work
  // runs another command, Quiet sets no signature. The account text is the whole `from` value, not
  // just the address.
  platform.files[kHome + "/.config/aerc/accounts.conf"] =
      "[Home]\nfrom = Ada <ada@example.org>\nsignature-file = ~/.plumo/signature.txt\n"
      "[Work]\nfrom = ada@work.example\nsignature-cmd = fortune\n[Quiet]\nsource = imap://x\n";
  // The script and its .source file are tied by the shared name 1234; the card takes its account,
  // "Plumo", from DisplayName. It is fresh because the script prints the store's signature file.
  platform.files[kHome + "/.local/share/evolution/signatures/1234"] =
      "#!/bin/sh\ncat /home/ada/.plumo/signature.txt\n";
  platform.files[kHome + "/.config/evolution/sources/1234.source"] =
      "[Data Source]\nDisplayName=Plumo\n[Mail Signature]\nMimeType=text/x-shell-script\n";
  // It has no .source file and is plain HTML, yet it still gets a card, the fifth.
  platform.files[kHome + "/.local/share/evolution/signatures/5678"] = "<p>Regards</p>\n";
  std::vector<ClientCard> cards = Cards();
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[0].account, "Ada <ada@example.org>");
  EXPECT_EQ(cards[0].state, ClientState::kFresh);
  EXPECT_EQ(cards[1].state, ClientState::kOther);
  EXPECT_TRUE(cards[1].wire);
  EXPECT_EQ(cards[2].state, ClientState::kNone);
  EXPECT_EQ(cards[3].name, "Evolution");
  EXPECT_EQ(cards[3].account, "Plumo");
  EXPECT_EQ(cards[3].state, ClientState::kFresh);
  EXPECT_EQ(cards[4].state, ClientState::kOther);
  EXPECT_FALSE(cards[4].wire);  // Evolution's files are its own: steps only
  EXPECT_FALSE(cards[4].steps.empty());
}

}  // namespace
}  // namespace plumo
