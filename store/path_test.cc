/*
 * Checks the path helpers with literal paths; the separator is an argument, so the Windows cases
 * need no Windows.
 */
#include "store/path.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(Path, SeparatorIsNotDoubledAtTheRoot) {
  EXPECT_EQ(JoinPath("/home/ada", kStoreName, '/'), "/home/ada/Plumo.ini");
  EXPECT_EQ(JoinPath("/", kStoreName, '/'), "/Plumo.ini");
  EXPECT_EQ(JoinPath("C:\\MAIL\\SIGS", kStoreName, '\\'), "C:\\MAIL\\SIGS\\Plumo.ini");
  EXPECT_EQ(JoinPath("C:\\", kStoreName, '\\'), "C:\\Plumo.ini");
}

TEST(Path, DirectoryOfIsTheFolderAsTheSystemSeparatesIt) {
  // A backslash separates folders only where it is the separator passed. There a slash does too,
  // and in a mixed path the last of either kind ends the folder, as in "C:\\MAIL/Plumo.ini".
  struct Case {
    const char* path;
    char separator;
    const char* directory;
  } cases[] = {
      {"/home/ada/.plumo/Plumo.ini", '/', "/home/ada/.plumo"},
      {"/Plumo.ini", '/', "/"},
      {"Plumo.ini", '/', ""},
      {"mail/Plumo.ini", '/', "mail"},
      {"odd\\Plumo.ini", '/', ""},  // a backslash is part of a Linux name
      {"C:\\MAIL\\Plumo.ini", '\\', "C:\\MAIL"},
      {"C:\\Plumo.ini", '\\', "C:\\"},
      {"C:/MAIL/Plumo.ini", '\\', "C:/MAIL"},
      {"C:\\MAIL/Plumo.ini", '\\', "C:\\MAIL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path, c.separator), c.directory) << c.path;
  }
}

}  // namespace
}  // namespace plumo
