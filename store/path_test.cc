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

}  // namespace
}  // namespace plumo
