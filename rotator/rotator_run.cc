#include "rotator/rotator_run.h"

#include <optional>

#include "platform/leftovers.h"
#include "rotator/messages.h"
#include "rotator/signature_files.h"

namespace plumo {

namespace {

// No run takes this long: a new signature file older than this was left by a killed one.
constexpr int64_t kLeftoverAge = 60;  // seconds

std::optional<RunFailure> Rotate(Platform& platform) {
  StoreSetup setup;
  if (auto failure = ReadStoreSetup(platform, &setup)) return failure;
  for (const std::string* target : {&setup.settings.sig_file, &setup.settings.sig2_file}) {
    if (!target->empty()) RemoveLeftovers(platform, *target, kLeftoverAge);
  }
  std::optional<BodyMemo> memo;
  if (auto failure = WriteSignatureFiles(platform, setup, 0, &memo)) return failure;
  if (!platform.StartMailClient(setup.settings.mail_client)) {
    return RunFailure{RunFailure::Kind::kMailClientNotStarted, 0, setup.settings.mail_client};
  }
  return std::nullopt;
}

}  // namespace

int RunRotator(Platform& platform) {
  std::optional<RunFailure> failure = Rotate(platform);
  if (!failure) return 0;
  platform.ShowMessage(RotatorCaption(), MessageText(*failure), MessageStyle::kWarning);
  if (const std::string hint = FailureHint(*failure); !hint.empty()) {
    platform.WriteStandardError(hint);
  }
  return 1;
}

}  // namespace plumo
