/*
 * Feeds short prefs.js and profiles.ini texts to the two readers and checks what they return. The
 * texts include input that must be passed over: damaged lines, the default identity and a profile
 * without a path.
 */
#include "clients/thunderbird_prefs.h"

#include <gtest/gtest.h>

namespace plumo {
namespace {

TEST(ThunderbirdPrefsTest, IdentitiesAndTheirSignatureFiles) {
  const auto identities = ReadThunderbirdIdentities(
      "// Mozilla User Preferences\n"
      "user_pref(\"mail.identity.id1.useremail\", \"ada@example.org\");\n"
      "user_pref(\"mail.identity.id1.attach_signature\", true);\n"
      "user_pref(\"mail.identity.id1.sig_file\", \"C:\\\\Users\\\\Ada\\\\sig \\\"x\\\" "
      "\\u00e9.txt\");\n"
      "user_pref(\"mail.identity.id2.useremail\", \"bob@example.org\");\n"
      "user_pref(\"mail.identity.id2.attach_signature\", false);\n"
      "user_pref(\"mail.identity.default.attach_signature\", true);\n"
      "user_pref(\"mail.identity.id3.useremail\", \"unended);\n"
      "user_pref(\"mail.identity.id3.sig_file\"\n"
      "garbage \"mail.identity.id4.useremail\"\n");
  // The damaged lines of id3 and id4 make no identity.
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0].key, "id1");
  EXPECT_EQ(identities[0].email, "ada@example.org");
  EXPECT_TRUE(identities[0].attach_signature);
  EXPECT_EQ(identities[0].sig_file, "C:\\Users\\Ada\\sig \"x\" \xc3\xa9.txt");
  EXPECT_EQ(identities[1].email, "bob@example.org");
  EXPECT_FALSE(identities[1].attach_signature);
}

TEST(ThunderbirdPrefsTest, ProfilesRelativeAndWhole) {
  const auto profiles = ReadThunderbirdProfiles(
      "[General]\nStartWithLastProfile=1\n[Profile1]\nName=work\nIsRelative=0\n"
      "Path=/data/work.tb\n[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/x.default\n"
      "[Profile2]\nName=empty\n[Install4F96D1932A9F858E]\nDefault=Profiles/x.default\n");
  // Profile2 has no Path and the Install section is no profile, which leaves two. They keep the
  // order of the file, not of their numbers, so Profile1 comes first.
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].path, "/data/work.tb");
  EXPECT_FALSE(profiles[0].relative);
  EXPECT_EQ(profiles[1].path, "Profiles/x.default");
  EXPECT_TRUE(profiles[1].relative);
}

}  // namespace
}  // namespace plumo
