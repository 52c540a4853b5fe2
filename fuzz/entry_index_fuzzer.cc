// Over any store bytes, with any Sigs and Rev, and the index a run makes for them, cut
// or with any bytes changed: a pass with the index writes what a pass without one
// writes, and an index left as made is never distrusted.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/fake_platform.h"
#include "signature/entry_index.h"
#include "signature/entry_index_rebuild.h"
#include "signature/signature_pass.h"

namespace {

using namespace plumo;

std::string Written(const std::string& store, const std::optional<std::string>& index_file,
                    const PassSettings& settings, const ClockReading& clock, bool* trusted) {
  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  if (index_file) platform.files["Plumo.ini.idx"] = *index_file;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  std::optional<EntryIndex> index = OpenEntryIndex(platform, "Plumo.ini", *reader.Identity());
  RunSignaturePass(platform, reader, "sig.txt", settings, clock, result, nullptr,
                   index ? &*index : nullptr);
  *trusted = index && index->trusted();
  return platform.files["sig.txt"] + "|" + platform.files["Plumo.tmp"];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  PassSettings settings;
  settings.rev = data[0] & 1;
  settings.sigs = static_cast<int16_t>(static_cast<uint16_t>(data[1] | data[2] << 8));
  if (data[0] & 2) settings.sigs %= 8;  // small ones often
  const ClockReading clock{data[3] % 24, data[3] % 60, 0, data[3] % 100};
  const size_t damage_at = data[4] | data[5] << 8;
  const uint8_t damage = data[6];
  const bool cut = data[7] & 1;
  const std::string store(reinterpret_cast<const char*>(data) + 8, size - 8);

  FakePlatform builder;
  builder.files["Plumo.ini"] = store;
  if (!RebuildEntryIndex(builder, "Plumo.ini", 0)) return 0;
  std::string index = builder.files["Plumo.ini.idx"];
  const bool as_made = damage == 0 && !cut;
  if (cut) index.resize(damage_at % index.size());
  if (damage != 0 && !index.empty()) index[damage_at % index.size()] ^= static_cast<char>(damage);

  bool trusted = false;
  bool unused = false;
  FUZZ_CHECK(Written(store, index, settings, clock, &trusted) ==
             Written(store, std::nullopt, settings, clock, &unused));
  if (as_made) FUZZ_CHECK(trusted);
  return 0;
}
