/*
 * Runs ReadLoginStart and SetLoginStart against a fake platform, console and systemd, with no real
 * login setup touched. Most tests follow one round: read the choices, turn the start on, read
 * again, turn it off, and check both the answers and what was left in the fake files or asked of
 * systemctl. The fixtures choose the branch: LoginFixture gives a home folder and, if wanted,
 * systemd, while StartupFixture adds a Startup folder, which leads the code down the Windows path.
 */
#include "edits/login_start.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "store/path.h"

namespace plumo {
namespace {

// Equal to the fixture's home_store, which is what makes this the store that may use the systemd
// unit.
constexpr char kHomeStore[] = "/home/ada/.plumo/Plumo.ini";
constexpr char kOtherStore[] = "/srv/mail/Plumo.ini";

// A user systemd that knows the unit, records what it is asked, and answers
// is-enabled by what it was told.
struct FakeSystemd {
  bool runs = true;
  bool unit_installed = true;
  bool enabled = false;
  // What enable exits with; anything but 0 also leaves `enabled` as it was.
  int enable_status = 0;
  std::vector<std::string> asked;  // each call's words after --user

  FakePlatform::ProgramRun Program() {
    // The lambda keeps a pointer to this object, so the FakeSystemd must stay where it is for as
    // long as the platform may run it. A copied fixture would still answer from the original's
    // fields.
    return [this](FakePlatform&, const std::vector<std::string>& arguments) {
      std::string words;
      // Skips the program's name and --user: systemctl --user cat plumo-watch.service is recorded
      // as "cat plumo-watch.service".
      for (size_t i = 2; i < arguments.size(); ++i) words += (i > 2 ? " " : "") + arguments[i];
      // Recorded before any check, so calls that fail are seen by the tests too.
      asked.push_back(words);
      if (arguments.size() < 3 || arguments[1] != "--user") return std::optional<int>(2);
      const std::string& verb = arguments[2];
      // With no user systemd every verb fails, show-environment included, so SystemdServes stops
      // at its first question.
      if (!runs) return std::optional<int>(1);
      if (verb == "show-environment") return std::optional<int>(0);
      // show-environment has been answered above: a missing unit fails the second question, cat,
      // and not the first.
      if (!unit_installed) return std::optional<int>(1);
      if (verb == "cat") return std::optional<int>(0);
      // The code under test reads status 0 as enabled and any other as not.
      if (verb == "is-enabled") return std::optional<int>(enabled ? 0 : 1);
      if (verb == "enable") {
        if (enable_status == 0) enabled = true;
        return std::optional<int>(enable_status);
      }
      if (verb == "disable") {
        enabled = false;
        return std::optional<int>(0);
      }
      return std::optional<int>(1);
    };
  }
};

// The platform's programs point into `systemd`, so use a fixture where it was made and do not copy
// it.
struct LoginFixture {
  FakePlatform platform;
  FakeConsole console;
  FakeSystemd systemd;
  explicit LoginFixture(bool with_systemd = true) {
    platform.home_store = kHomeStore;
    // Present so that SiblingProgram finds plumo. It gives no exit status, as a watcher that goes
    // on running would.
    platform.programs["/usr/bin/plumo"] = [](FakePlatform&, const std::vector<std::string>&) {
      return std::optional<int>();
    };
    // Left out, systemctl cannot be started, and RunToEnd gives -1.
    if (with_systemd) platform.programs["systemctl"] = systemd.Program();
    console.environment["HOME"] = "/home/ada";
  }
};

TEST(LoginStartTest, TheHomeStoreUsesTheUserUnitWhereSystemdServesIt) {
  LoginFixture f;
  LoginChoices choices = ReadLoginStart(f.platform, f.console, kHomeStore);
  EXPECT_FALSE(choices.in_place);
  ASSERT_FALSE(choices.possible.empty());
  EXPECT_EQ(choices.possible[0], LoginKind::kSystemd);

  // Drops the questions of the first reading, so that what follows shows the calls of
  // SetLoginStart alone.
  f.systemd.asked.clear();
  EXPECT_FALSE(SetLoginStart(f.platform, f.console, kHomeStore, true, std::nullopt));
  // The enable call comes last, after the questions ReadLoginStart asks.
  EXPECT_EQ(f.systemd.asked.back(), "enable --now plumo-watch.service");
  choices = ReadLoginStart(f.platform, f.console, kHomeStore);
  ASSERT_TRUE(choices.in_place);
  EXPECT_EQ(choices.in_place->kind, LoginKind::kSystemd);

  EXPECT_FALSE(SetLoginStart(f.platform, f.console, kHomeStore, false, std::nullopt));
  // Searched for, not taken from the end: after disabling, SetLoginStart reads the choices once
  // more, and those questions follow the disable.
  EXPECT_NE(
      std::find(f.systemd.asked.begin(), f.systemd.asked.end(), "disable plumo-watch.service"),
      f.systemd.asked.end());
  EXPECT_FALSE(ReadLoginStart(f.platform, f.console, kHomeStore).in_place);
  EXPECT_TRUE(f.platform.files.empty());  // no autostart entry was written
}

TEST(LoginStartTest, ARunningWatcherIsLeftAloneByTheUnitEnabled) {
  LoginFixture f;
  // The same store path that SetLoginStart asks WatcherRuns about; the call must then lack --now.
  f.platform.watchers_running.insert(kHomeStore);
  EXPECT_FALSE(SetLoginStart(f.platform, f.console, kHomeStore, true, std::nullopt));
  EXPECT_EQ(f.systemd.asked.back(), "enable plumo-watch.service");
}

TEST(LoginStartTest, AFailedSystemctlIsReportedAndChangesNothing) {
  LoginFixture f;
  // The fake then refuses to enable, so the reading at the end must still find nothing in place.
  f.systemd.enable_status = 1;
  std::optional<EditFailure> failure =
      SetLoginStart(f.platform, f.console, kHomeStore, true, std::nullopt);
  ASSERT_TRUE(failure);
  // The message carries the whole command and its exit status, so the user can run it by hand.
  EXPECT_EQ(failure->text,
            message::SystemctlFailed("systemctl --user enable --now plumo-watch.service", 1));
  EXPECT_FALSE(ReadLoginStart(f.platform, f.console, kHomeStore).in_place);
}

TEST(LoginStartTest, WithoutSystemdOrItsUnitOrForAnotherStoreAnAutostartEntry) {
  struct Case {
    const char* name;
    bool systemctl_installed, systemd_runs, unit_installed;
    const char* store;
  };
  // The first three rows each break one thing systemd needs: the program, the running manager, the
  // unit. In the last all three are there, but the store is not the home store.
  const Case cases[] = {
      {"no systemctl", false, true, true, kHomeStore},
      {"no user systemd", true, false, true, kHomeStore},
      {"no unit", true, true, false, kHomeStore},
      {"another store", true, true, true, kOtherStore},
  };
  for (const Case& c : cases) {
    LoginFixture f(c.systemctl_installed);
    f.systemd.runs = c.systemd_runs;
    f.systemd.unit_installed = c.unit_installed;
    LoginChoices choices = ReadLoginStart(f.platform, f.console, c.store);
    // The whole list is compared: systemd must not be offered even as a second choice.
    EXPECT_EQ(choices.possible, std::vector<LoginKind>{LoginKind::kAutostart}) << c.name;
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, c.store, true, std::nullopt)) << c.name;
    const std::string entry = *AutostartEntryPath(f.console, c.store);
    // rfind with position 0 matches at the start only, so this asks whether the path begins so.
    // The hash after it is left open.
    EXPECT_EQ(entry.rfind("/home/ada/.config/autostart/plumo-watch-", 0), 0u) << entry;
    ASSERT_TRUE(f.platform.files.count(entry)) << c.name;
    // Both paths stand in double quotes, and the line's end is part of the match, so nothing may
    // follow the store.
    EXPECT_NE(f.platform.files[entry].find("Exec=\"/usr/bin/plumo\" --watch --store \"" +
                                           std::string(c.store) + "\"\n"),
              std::string::npos);
    choices = ReadLoginStart(f.platform, f.console, c.store);
    ASSERT_TRUE(choices.in_place) << c.name;
    EXPECT_EQ(choices.in_place->kind, LoginKind::kAutostart);
    EXPECT_EQ(choices.in_place->path, entry);
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, c.store, false, std::nullopt));
    EXPECT_FALSE(f.platform.files.count(entry)) << c.name;
    EXPECT_FALSE(ReadLoginStart(f.platform, f.console, c.store).in_place) << c.name;
    for (const std::string& asked : f.systemd.asked) {
      // "is-enabled" contains "enable" too, so this also shows that the unit's state was not asked
      // for once systemd was ruled out. "disable" does not contain it.
      EXPECT_EQ(asked.find("enable"), std::string::npos) << c.name << ": " << asked;
    }
  }
}

TEST(LoginStartTest, TheEntryFollowsXdgConfigHomeAndIsNamedByTheStore) {
  FakeConsole console;
  console.environment["HOME"] = "/home/ada";
  console.environment["XDG_CONFIG_HOME"] = "/home/ada/conf";
  // Other stores must get other names, or turning one off would remove another's entry; the same
  // store must get the same name, or its entry would not be found again.
  const std::string one = *AutostartEntryPath(console, "/a/Plumo.ini");
  EXPECT_EQ(one.rfind("/home/ada/conf/autostart/plumo-watch-", 0), 0u);
  EXPECT_NE(one, *AutostartEntryPath(console, "/b/Plumo.ini"));
  EXPECT_EQ(one, *AutostartEntryPath(console, "/a/Plumo.ini"));
  console.environment["XDG_CONFIG_HOME"] =
      "relative";  // ignored: the base directory rules take only absolute paths
  EXPECT_EQ(AutostartEntryPath(console, "/a/Plumo.ini")->rfind("/home/ada/.config/", 0), 0u);
  // With neither variable there is no folder to name, and the answer is nullopt, not a path from
  // the root.
  console.environment.clear();
  EXPECT_FALSE(AutostartEntryPath(console, "/a/Plumo.ini"));
}

TEST(LoginStartTest, RefusesWhatItCannotDoSafely) {
  LoginFixture f;
  // The newline cannot go into the entry. The program's path can be quoted, so the message must
  // name the store.
  const std::string broken = "/srv/line\nbreak/Plumo.ini";
  std::optional<EditFailure> failure =
      SetLoginStart(f.platform, f.console, broken, true, std::nullopt);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, message::LoginPathUnquotable(broken));
  // The entry's text is built before a file is opened, so a refusal leaves nothing behind.
  EXPECT_TRUE(f.platform.files.empty());

  // Systemd and its unit are there in this fixture; the kind is refused because the store is not
  // the home store.
  failure = SetLoginStart(f.platform, f.console, kOtherStore, true, LoginKind::kSystemd);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, message::LoginKindUnavailable("systemd"));

  // Makes writing the entry fail. That a failure comes back is checked, not its text.
  f.platform.create_failures[*AutostartEntryPath(f.console, kOtherStore)] = 5;
  EXPECT_TRUE(SetLoginStart(f.platform, f.console, kOtherStore, true, std::nullopt));

  // Another store cannot use systemd, and without HOME it has no entry path, so nothing is
  // possible and SetLoginStart stops before choosing a kind.
  LoginFixture homeless;
  homeless.console.environment.clear();
  failure = SetLoginStart(homeless.platform, homeless.console, kOtherStore, true, std::nullopt);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text, message::NoAutostartFolder());
}

// The fixture's startup_folder joined with kStartupShortcut: if either changes, this must follow.
constexpr char kShortcut[] = "/Startup/Plumo watcher.lnk";

// Windows: a Startup folder, and no systemd.
struct StartupFixture : LoginFixture {
  StartupFixture() : LoginFixture(false) {
    // This alone turns ReadLoginStart to the Windows path. The directory in the next line is what
    // lets the shortcut be written there.
    platform.startup_folder = "/Startup";
    platform.directories.insert("/Startup");
  }
};

TEST(LoginStartTest, OnWindowsTheStartupShortcutIsMadeShownAndRemoved) {
  // Unlike the systemd unit, the shortcut serves both stores, so the same round must hold for
  // each.
  for (const char* store : {kHomeStore, kOtherStore}) {
    StartupFixture f;
    LoginChoices choices = ReadLoginStart(f.platform, f.console, store);
    EXPECT_EQ(choices.possible, std::vector<LoginKind>{LoginKind::kStartup});
    EXPECT_FALSE(choices.in_place);

    EXPECT_FALSE(SetLoginStart(f.platform, f.console, store, true, std::nullopt)) << store;
    // Exactly one file was put in place. The count is looked at again below, to show that turning
    // on a second time writes nothing.
    EXPECT_EQ(f.platform.replaced, std::vector<std::string>{kShortcut});
    std::optional<Shortcut> made = f.platform.ReadShortcut(kShortcut);
    ASSERT_TRUE(made) << store;
    EXPECT_EQ(made->target, "/usr/bin/plumo");
    EXPECT_EQ(made->arguments, "--watch --store \"" + std::string(store) + "\"");
    // The shortcut's working folder is the store's own: /srv/mail for /srv/mail/Plumo.ini.
    EXPECT_EQ(made->working_folder, DirectoryOf(store, '/'));
    choices = ReadLoginStart(f.platform, f.console, store);
    ASSERT_TRUE(choices.in_place) << store;
    EXPECT_EQ(choices.in_place->kind, LoginKind::kStartup);
    EXPECT_EQ(choices.in_place->path, kShortcut);
    // Compares addresses, not text. That works because `store` was taken from these same two
    // arrays; a copy of the path would not be equal.
    const char* other = store == kHomeStore ? kOtherStore : kHomeStore;
    // kStartup is still possible for the other store, but a shortcut made for this one must not be
    // shown as its own.
    EXPECT_FALSE(ReadLoginStart(f.platform, f.console, other).in_place) << store;

    // Already there: left as it is.
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, store, true, std::nullopt)) << store;
    EXPECT_EQ(f.platform.replaced.size(), 1u);

    EXPECT_FALSE(SetLoginStart(f.platform, f.console, store, false, std::nullopt)) << store;
    EXPECT_FALSE(f.platform.files.count(kShortcut)) << store;
    EXPECT_FALSE(ReadLoginStart(f.platform, f.console, store).in_place) << store;
  }
}

TEST(LoginStartTest, TheInstallersShortcutIsTheHomeStoresAndNoOtherStoreTakesItOver) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The installer's shortcut has no --store and tells its store by its working folder,
  // /home/ada/.plumo. The second row's bytes are no shortcut at all, which takes the path where
  // ReadShortcut gives nothing and the home store is assumed.
  const Case cases[] = {
      {"the installer's", FakeShortcutBytes({"/usr/bin/plumo", "--watch", "/home/ada/.plumo", ""})},
      {"one that cannot be read", "no shortcut"},
  };
  for (const Case& c : cases) {
    StartupFixture f;
    f.platform.files[kShortcut] = c.bytes;
    std::optional<LoginStart> in_place = ReadLoginStart(f.platform, f.console, kHomeStore).in_place;
    ASSERT_TRUE(in_place) << c.name;
    EXPECT_EQ(in_place->kind, LoginKind::kStartup);
    EXPECT_FALSE(ReadLoginStart(f.platform, f.console, kOtherStore).in_place) << c.name;

    // Already in place for the home store, so this must succeed without writing; the bytes are
    // compared below.
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, kHomeStore, true, std::nullopt)) << c.name;
    std::optional<EditFailure> failure =
        SetLoginStart(f.platform, f.console, kOtherStore, true, std::nullopt);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->text, message::StartupShortcutTaken(kShortcut));
    // For the other store nothing is in place, so turning it off succeeds and must leave the home
    // store's shortcut alone.
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, kOtherStore, false, std::nullopt));
    EXPECT_EQ(f.platform.files[kShortcut], c.bytes) << c.name;
    EXPECT_TRUE(f.platform.replaced.empty()) << c.name;

    // The home store may remove either one, even the one that cannot be read.
    EXPECT_FALSE(SetLoginStart(f.platform, f.console, kHomeStore, false, std::nullopt)) << c.name;
    EXPECT_FALSE(f.platform.files.count(kShortcut)) << c.name;
  }
}

TEST(LoginStartTest, AStartupShortcutThatCannotBeMadeSafelyIsRefused) {
  struct Case {
    const char* name;
    std::string store;
    // Changes the fixture's platform before SetLoginStart is called.
    std::function<void(FakePlatform&)> arrange;
    std::string text;
  };
  const std::string quoted = "/srv/odd\"name/Plumo.ini";
  // The rows fail at different steps. A quote or a last backslash would upset the quoting of
  // --store "...", as a backslash before the closing quote escapes it. A folder at the shortcut's
  // path is not in place, yet blocks the name. With no programs, plumo is not found. In the last
  // two the write itself fails, and its code, 5 or 3, must reach the message unchanged; in the
  // last, startup_folder is still set, so the kind stays possible.
  const Case cases[] = {
      {"a double quote", quoted, [](FakePlatform&) {}, message::ShortcutPathUnquotable(quoted)},
      {"a trailing backslash", "/srv/x\\", [](FakePlatform&) {},
       message::ShortcutPathUnquotable("/srv/x\\")},
      {"a folder in the way", kOtherStore, [](FakePlatform& p) { p.directories.insert(kShortcut); },
       message::StartupShortcutTaken(kShortcut)},
      {"no plumo", kOtherStore, [](FakePlatform& p) { p.programs.clear(); },
       message::WatcherProgramMissing()},
      {"access denied", kOtherStore, [](FakePlatform& p) { p.create_failures[kShortcut] = 5; },
       message::WriteFailed(kShortcut, 5)},
      {"no Startup folder", kOtherStore, [](FakePlatform& p) { p.directories.erase("/Startup"); },
       message::WriteFailed(kShortcut, 3)},
  };
  for (const Case& c : cases) {
    StartupFixture f;
    c.arrange(f.platform);
    std::optional<EditFailure> failure =
        SetLoginStart(f.platform, f.console, c.store, true, std::nullopt);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->text, c.text) << c.name;
    // Whichever step fails, no file may be left: neither a shortcut nor part of one.
    EXPECT_TRUE(f.platform.files.empty()) << c.name;
  }
}

}  // namespace
}  // namespace plumo
