// Over any store bytes, with any Rev and Sigs, the pass ends, every line it writes is a
// line of the store cut to 81 characters, and a pass that fails writes nothing. A second
// pass that starts from what the first learned writes what a fresh pass writes. The entry
// catalog has the keys DrawableEntryKeys gives, and an entry's key is that of the lines a
// pass copies of it.

#include <cstdint>
#include <set>

#include "fuzz/fuzz_support.h"
#include "platform/fake_platform.h"
#include "signature/entry_catalog.h"
#include "signature/entry_keys.h"
#include "signature/signature_pass.h"
#include "store/line_rules.h"
#include "store/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plumo;
  if (size < 4) return 0;
  PassSettings settings;
  settings.rev = data[0] & 1;
  settings.sigs = static_cast<int16_t>(static_cast<uint16_t>(data[1] | data[2] << 8));
  if (data[0] & 2) settings.sigs %= 8;  // small ones often
  ClockReading clock{data[3] % 24, data[3] % 60, 0, data[3] % 100};
  const std::string store(reinterpret_cast<const char*>(data) + 4, size - 4);

  FakePlatform platform;
  platform.files["Plumo.ini"] = store;
  PendingResult result;
  int code = 0;
  TextReader reader(platform.OpenForReading("Plumo.ini", &code), &result);
  std::optional<BodyMemo> memo;
  std::optional<PassFailure> failure =
      RunSignaturePass(platform, reader, "sig.txt", settings, clock, result, &memo);

  const ClockReading second_clock{data[0] % 24, data[3] % 60, (data[0] >> 2) % 60,
                                  (data[3] >> 1) % 100};
  auto second_pass = [&](std::optional<BodyMemo>* known) {
    FakePlatform again;
    again.files["Plumo.ini"] = store;
    PendingResult again_result;
    int again_code = 0;
    TextReader again_reader(again.OpenForReading("Plumo.ini", &again_code), &again_result);
    RunSignaturePass(again, again_reader, "sig2.txt", settings, second_clock, again_result, known);
    return again.files["sig2.txt"];
  };
  std::optional<BodyMemo> learned = memo;
  FUZZ_CHECK(second_pass(&learned) == second_pass(nullptr));

  // A pass that fails leaves nothing behind: no signature file, no Plumo.tmp, no new file.
  if (failure) FUZZ_CHECK(platform.files.size() == 1);

  std::set<std::string> allowed;
  for (const std::string& line : ReferenceLines(store)) {
    allowed.insert(line.substr(0, PrefixLength(line, kSignatureLineLimit)));
  }
  for (const char* name : {"sig.txt", "Plumo.tmp"}) {
    std::vector<std::string> written;
    FUZZ_CHECK(SplitWrittenLines(platform.files[name], ReferenceIsLfFile(store) ? "\n" : "\r\n",
                                 &written));
    for (const std::string& line : written) FUZZ_CHECK(allowed.count(line) == 1);
  }
  if (failure) FUZZ_CHECK(failure->kind == PassFailure::Kind::kNoBody);

  auto reader_of = [&](FakePlatform& files, PendingResult& read_result) {
    files.files["Plumo.ini"] = store;
    return TextReader(files.OpenForReading("Plumo.ini", &code), &read_result);
  };
  FakePlatform catalog_files;
  PendingResult catalog_result;
  TextReader catalog_reader = reader_of(catalog_files, catalog_result);
  const std::optional<EntryCatalog> catalog = ReadEntryCatalog(catalog_reader, settings.sigs);
  PendingResult keys_result;
  TextReader keys_reader = reader_of(catalog_files, keys_result);
  const std::optional<std::vector<uint64_t>> keys = DrawableEntryKeys(keys_reader, settings.sigs);
  FUZZ_CHECK(catalog.has_value() == keys.has_value());
  if (!catalog || !catalog->closed) return 0;
  FUZZ_CHECK(catalog->keys == *keys && catalog->entries.size() == keys->size());
  const size_t entry = data[3] % catalog->entries.size();
  FakePlatform copied;
  copied.files["Plumo.ini"] = store;
  PendingResult copied_result;
  TextReader copied_reader(copied.OpenForReading("Plumo.ini", &code), &copied_result);
  PassSettings one = settings;
  one.rev = false;
  one.entry = static_cast<int64_t>(entry) + 1;
  RunSignaturePass(copied, copied_reader, "sig.txt", one, clock, copied_result, nullptr);
  std::vector<std::string> written;
  FUZZ_CHECK(SplitWrittenLines(copied.files["sig.txt"], ReferenceIsLfFile(store) ? "\n" : "\r\n",
                               &written));
  const uint32_t lines = catalog->entries[entry].lines;
  FUZZ_CHECK(written.size() >= lines);
  EntryKey copied_key;
  for (size_t i = written.size() - lines; i < written.size(); ++i) copied_key.AddLine(written[i]);
  FUZZ_CHECK(copied_key.value() == catalog->keys[entry]);
  return 0;
}
