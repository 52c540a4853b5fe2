/*
 * Runs commands straight through their function pointers against a fake platform and console, with
 * no command line involved. Each case puts a store into the fake's files, builds a CommandContext
 * on it and calls the command. FinishOutput has to follow a command that succeeded, since printed
 * text is buffered until then. What is judged is the failure's kind, its text where that matters,
 * and what was left in the store or on standard output.
 */
#include "edits/commands.h"

#include <gtest/gtest.h>

#include "platform/fake_console.h"
#include "platform/fake_platform.h"
#include "tests/text_lines.h"

namespace plumo {
namespace {

using Kind = EditFailure::Kind;

const std::string kPath = "/home/user/Plumo.ini";
// Sigs is missing: check finds that.
const std::string kStore =
    Lines({"[Files]", "MailClient=mutt", "[Header]", "h", ";", "[Body]", ";", "one", ";"});

// The kinds the command line and the page branch on: each is what its command returns,
// whatever its text.
TEST(Commands, FailuresHaveTheKindTheirCallersBranchOn) {
  // Differs from the identity of the fake's store, so a set that expects it must be refused.
  const FileIdentity other{9, 9, 9, 9};
  const struct {
    const char* name;
    Command command;
    bool store_exists;
    std::optional<FileIdentity> expected;  // nullopt: the store's own
    std::optional<Kind> kind;              // nullopt: done
  } cases[] = {
      {"check with findings", command::Check, true, std::nullopt, Kind::kFindings},
      {"set on the store shown", command::Set, true, std::nullopt, std::nullopt},
      {"set on a store changed since", command::Set, true, other, Kind::kStoreChanged},
      {"set on no store", command::Set, false, std::nullopt, Kind::kFailed},
      {"check on no store", command::Check, false, std::nullopt, Kind::kFailed},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    FakeConsole console;
    if (c.store_exists) platform.files[kPath] = kStore;
    CommandContext context(platform, console, kPath);
    // A case without an identity of its own expects the one the platform reports now, so that just
    // the case with `other` meets a changed store.
    context.expected_identity = c.expected ? c.expected : platform.IdentityOf(kPath);
    EditRequest request;
    // Input for set: Rev is a key that kStore does not have yet.
    request.key = "Rev";
    request.value = "1";
    std::optional<EditFailure> failure = c.command(context, request);
    // A failure to write the output counts as the command's own.
    if (!failure) failure = context.FinishOutput();
    // Has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(failure.has_value(), c.kind.has_value())
        << c.name << ": " << (failure ? failure->text : "");
    if (!failure) continue;
    EXPECT_EQ(failure->kind, *c.kind) << c.name;
    if (*c.kind == Kind::kFindings) {
      EXPECT_EQ(failure->text, "") << c.name;
    }
    if (*c.kind == Kind::kStoreChanged) {
      EXPECT_EQ(failure->text, message::StoreChanged(kPath));
      // A refused set leaves every byte as it was.
      EXPECT_EQ(platform.files[kPath], kStore);
    }
  }
}

// A store that starts no mail client works: check says so, and passes.
TEST(Commands, CheckNotesAnEmptyMailClientAndPasses) {
  FakePlatform platform;
  FakeConsole console;
  platform.files[kPath] = Lines({"[Files]", "MailClient=", "SigFile=/home/user/sig.txt", "Sigs=1",
                                 "[Header]", ";", "[Body]", ";", "one", ";"});
  CommandContext context(platform, console, kPath);
  std::optional<EditFailure> failure = command::Check(context, EditRequest());
  if (!failure) failure = context.FinishOutput();
  EXPECT_EQ(failure, std::nullopt) << failure->text;
  // The whole output is compared, so a further note would fail the test too.
  EXPECT_EQ(platform.standard_output, kPath +
                                          ":2: note: " + message::check::MailClientEmpty().what +
                                          "\n    " + message::check::MailClientEmpty().todo + "\n");
}

}  // namespace
}  // namespace plumo
