/*
 * Checks how the shortcut that starts a watcher is built, and how one already there is matched to
 * a store. WatcherShortcutArguments quotes the store's path for the command line or refuses it,
 * WatcherShortcut wraps that result with a program and a folder, and ShortcutWatches judges a
 * finished Shortcut against a store. The later tests take their arguments from the first function,
 * so what is written and what is recognised are held to one form.
 */
#include "edits/startup_shortcut.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

constexpr char kStore[] = "C:\\Users\\Ada Lovelace\\AppData\\Roaming\\Plumo\\Plumo.ini";
constexpr char kPlumo[] = "C:\\Program Files\\Plumo\\plumo.exe";

TEST(StartupShortcutTest, TheStoreIsQuotedOnceOrRefused) {
  struct Case {
    std::string store;
    std::optional<std::string> arguments;
  };
  // A quote, a control character, a final backslash or an empty path gives nullopt. A final
  // backslash would stand right before the closing quote and escape it.
  const Case cases[] = {
      {kStore, std::string("--watch --store \"") + kStore + "\""},
      {"D:\\a\\b\\Plumo.ini", "--watch --store \"D:\\a\\b\\Plumo.ini\""},
      // Backslashes are literal inside quotes but before one.
      {"\\\\server\\share\\Plumo.ini", "--watch --store \"\\\\server\\share\\Plumo.ini\""},
      {"C:\\odd\"name\\Plumo.ini", std::nullopt},
      {"C:\\line\nbreak\\Plumo.ini", std::nullopt},
      {"C:\\tab\there\\Plumo.ini", std::nullopt},
      {"C:\\ends in a backslash\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WatcherShortcutArguments(c.store), c.arguments) << c.store;
}

TEST(StartupShortcutTest, TheWatchersShortcutStartsInTheStoresFolder) {
  std::optional<Shortcut> shortcut = WatcherShortcut(kPlumo, kStore, '\\');
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->target, kPlumo);
  EXPECT_EQ(shortcut->arguments, *WatcherShortcutArguments(kStore));
  EXPECT_EQ(shortcut->working_folder, "C:\\Users\\Ada Lovelace\\AppData\\Roaming\\Plumo");
  EXPECT_NE(shortcut->description.find(kStore), std::string::npos);
  // The quote sits in the folder part: the refusal of the arguments must make the whole shortcut
  // fail.
  EXPECT_FALSE(WatcherShortcut(kPlumo, "C:\\\"\\Plumo.ini", '\\'));
}

TEST(StartupShortcutTest, TellsWhichStoreAShortcutWatches) {
  const std::string folder = "C:\\Users\\Ada Lovelace\\AppData\\Roaming\\Plumo";
  const std::string page = *WatcherShortcutArguments(kStore);
  struct Case {
    const char* name;
    Shortcut shortcut;
    bool watches;
  };
  // With --store the arguments decide and the folder is ignored, as "c:\\x" shows. With a bare
  // --watch the working folder must be the store's own.
  const Case cases[] = {
      {"made here", {kPlumo, page, folder, ""}, true},
      {"made here, spelt in other case",
       {"C:\\PROGRA~1\\PLUMO\\PLUMO.EXE", page, "c:\\x", ""},
       true},
      {"the installer's", {kPlumo, "--watch", folder, ""}, true},
      {"the installer's, with a trailing separator", {kPlumo, "--watch", folder + "\\", ""}, true},
      {"the installer's in another folder", {kPlumo, "--watch", "C:\\elsewhere", ""}, false},
      {"the installer's without a folder", {kPlumo, "--watch", "", ""}, false},
      {"another store's", {kPlumo, "--watch --store \"D:\\Plumo.ini\"", folder, ""}, false},
      {"another program", {"C:\\Windows\\notepad.exe", page, folder, ""}, false},
      {"a stop, not a watcher", {kPlumo, "--watch --stop", folder, ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortcutWatches(c.shortcut, kStore, '\\'), c.watches) << c.name;
  }
}

}  // namespace
}  // namespace plumo
