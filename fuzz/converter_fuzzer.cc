// Over any data file bytes the conversion ends, and a store it reports as converted
// is one the rotator reads and rotates over, or whose signature file it cannot write;
// the mail client is started when the store names one.

#include <cstdint>

#include "converter/converter_run.h"
#include "fuzz/fuzz_support.h"
#include "platform/fake_platform.h"
#include "rotator/messages.h"
#include "rotator/rotator_run.h"
#include "rotator/run_failure.h"
#include "store/files_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plumo;
  FakePlatform platform;
  platform.working_directory = "/w";
  platform.files["Plumo.dat"] = std::string(reinterpret_cast<const char*>(data), size);
  const int converted = RunConverter(platform);
  FUZZ_CHECK(platform.messages.size() == 1);
  if (converted != 0) {
    FUZZ_CHECK(platform.files.count("/w/Plumo.ini") == 0);
    return 0;
  }
  const std::string store = platform.files["/w/Plumo.ini"];
  FilesSettings settings = ReadFilesSettings(platform, "/w/Plumo.ini");
  platform.messages.clear();
  // A signature file that names the store is refused, and the store stays as it is.
  if (settings.sig_file == "/w/Plumo.ini" || settings.sig2_file == "/w/Plumo.ini") {
    FUZZ_CHECK(RunRotator(platform) == 1);
    FUZZ_CHECK(platform.files["/w/Plumo.ini"] == store);
    FUZZ_CHECK(platform.started.empty());
    return 0;
  }
  const int rotated = RunRotator(platform);
  if (rotated != 0) {
    // A signature file in a folder that is not there cannot be written, as on a disk;
    // the store itself was read.
    FUZZ_CHECK(platform.messages.size() == 1);
    FUZZ_CHECK(platform.messages[0].text ==
               MessageText(RunFailure{RunFailure::Kind::kWriteFailure}));
    FUZZ_CHECK(platform.files["/w/Plumo.ini"] == store);
    FUZZ_CHECK(platform.started.empty());
    return 0;
  }
  FUZZ_CHECK(platform.messages.empty());
  // An empty MailClient is a user who starts the mail client alone.
  FUZZ_CHECK(platform.started.size() == (settings.mail_client.empty() ? 0u : 1u));
  return 0;
}
