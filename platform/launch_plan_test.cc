/*
 * Checks the launch decisions against made-up files, so that no real program, path or opener is
 * involved. ProbeOf builds the probe from two sets of names, and the tests pass it to FindOnPath
 * and PlanLaunch. Besides the results, two tests count or record calls, because repeated probing
 * and needless opener lookups would not show in the results.
 */
#include "platform/launch_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace plumo {
namespace {

TEST(LaunchPlan, WhatIsAUrl) {
  struct Case {
    std::string_view name;
    bool url;
  };
  for (const Case& c : std::initializer_list<Case>{{"mailto:ada@example.org", true},
                                                   {"https://example.org/", true},
                                                   {"x-mail+v1.0:inbox", true},
                                                   {"C:\\Internet\\Eudora.exe", false},
                                                   {"c:/mail", false},
                                                   {"1http://x", false},
                                                   {"mail client:x", false},
                                                   {"thunderbird", false},
                                                   {":", false},
                                                   {"", false}}) {
    EXPECT_EQ(IsUrl(c.name), c.url) << c.name;
  }
}

// A file system of a few names; "x" marks what may be run.
LaunchProbe ProbeOf(std::set<std::string> executables, std::set<std::string> others) {
  // The sets are captured by copy because the parameters are gone once ProbeOf returns, while the
  // probe lives on.
  return {[executables](const std::string& path) { return executables.count(path) > 0; },
          [executables, others](const std::string& path) {
            return executables.count(path) > 0 || others.count(path) > 0;
          }};
}

TEST(LaunchPlan, PathSearchTakesTheFirstExecutable) {
  LaunchProbe probe = ProbeOf({"/opt/bin/mutt", "/usr/bin/mutt", "./local"}, {"/bin/mutt"});
  // "/bin/mutt" exists but may not be run, so the search goes on and stops at the second
  // directory, before "/usr/bin".
  EXPECT_EQ(FindOnPath("mutt", "/bin:/opt/bin:/usr/bin", probe), "/opt/bin/mutt");
  // The empty entry between the two colons is searched as ".", which gives "./local".
  EXPECT_EQ(FindOnPath("local", "/bin::/usr/bin", probe), "./local");
  EXPECT_EQ(FindOnPath("mutt", "/bin", probe), std::nullopt);
}

TEST(LaunchPlan, PathSearchAsksEachDirectoryOnce) {
  std::vector<std::string> asked;
  LaunchProbe probe = ProbeOf({"/usr/bin/mutt"}, {});
  // Copied first, since the recording function below takes its place in the probe and would
  // otherwise call itself without end.
  const auto is_executable_file = probe.is_executable_file;
  probe.is_executable_file = [&](const std::string& path) {
    asked.push_back(path);
    return is_executable_file(path);
  };
  // Seven entries lead to four questions: the second "/bin" and "/opt/bin" are skipped, and "." is
  // skipped because the empty entry before it already stood for it.
  EXPECT_EQ(FindOnPath("mutt", "/bin:/opt/bin:/bin::.:/opt/bin:/usr/bin", probe), "/usr/bin/mutt");
  EXPECT_EQ(asked,
            (std::vector<std::string>{"/bin/mutt", "/opt/bin/mutt", "./mutt", "/usr/bin/mutt"}));
}

TEST(LaunchPlan, WhichPlanStartsEachMailClient) {
  LaunchProbe probe = ProbeOf({"/usr/bin/thunderbird", "/home/ada/bin/mail", "/usr/bin/xdg-open"},
                              {"/home/ada/letter.txt", "/home/ada/bin"});
  const std::optional<std::string> opener = "/usr/bin/xdg-open";
  struct Case {
    std::string name;
    std::optional<std::string> opener;
    std::optional<Launch> plan;
  };
  // The first two cases differ in argv[0]: a name found on the path keeps its bare form there, a
  // name given as a path keeps the path. A directory goes to the opener because it exists but is
  // not an executable file. With no opener, a URL and a document both give no plan.
  const std::vector<Case> cases = {
      {"thunderbird", opener, Launch{"/usr/bin/thunderbird", {"thunderbird"}}},
      {"/home/ada/bin/mail", opener, Launch{"/home/ada/bin/mail", {"/home/ada/bin/mail"}}},
      {"/home/ada/letter.txt", opener,
       Launch{"/usr/bin/xdg-open", {"/usr/bin/xdg-open", "/home/ada/letter.txt"}}},
      {"/home/ada/bin", opener,
       Launch{"/usr/bin/xdg-open", {"/usr/bin/xdg-open", "/home/ada/bin"}}},
      {"mailto:ada@example.org", opener,
       Launch{"/usr/bin/xdg-open", {"/usr/bin/xdg-open", "mailto:ada@example.org"}}},
      {"mailto:ada@example.org", std::nullopt, std::nullopt},
      {"/home/ada/letter.txt", std::nullopt, std::nullopt},
      {"C:\\Internet\\Eudora.exe", opener, std::nullopt},
      {"/home/ada/missing", opener, std::nullopt},
      {"no-such-program", opener, std::nullopt},
      {"", opener, std::nullopt},
  };
  for (const Case& c : cases) {
    // Counted anew for each case, so one case's lookup cannot fail another.
    int lookups = 0;
    auto find_opener = [&] {
      ++lookups;
      return c.opener;
    };
    std::optional<Launch> plan = PlanLaunch(c.name, "/usr/bin:/bin", find_opener, probe);
    EXPECT_EQ(plan, c.plan) << c.name;
    // Looking the opener up costs a search of PATH: a program needs none.
    if (plan && plan->program != "/usr/bin/xdg-open") {
      EXPECT_EQ(lookups, 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace plumo
