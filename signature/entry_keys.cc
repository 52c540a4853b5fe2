#include "signature/entry_keys.h"

#include <string>

#include "signature/drawn_entries.h"
#include "store/line_rules.h"
#include "store/section_scan.h"

namespace plumo {

namespace {

// FNV-1a over the entry's lines as a pass copies them, each ended alike.
class TextKey {
 public:
  void AddLine(const std::string& line) {
    for (unsigned char c : line) Add(c);
    Add('\n');
  }
  uint64_t value() const { return value_; }

 private:
  void Add(unsigned char c) { value_ = (value_ ^ c) * 0x100000001B3ull; }
  uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::optional<std::vector<uint64_t>> DrawableEntryKeys(TextReader& store, int32_t sigs) {
  if (!ScanToBody(store, {})) {
    store.Close();
    return std::nullopt;
  }
  std::vector<uint64_t> closed;  // the keys of entries a separator line ends
  std::optional<TextKey> open;   // the entry being read; none before the first separator
  std::string line;
  while (!store.AtEnd()) {
    store.ReadLine(kSignatureLineLimit, &line);
    if (IsSeparator(line)) {
      if (open) closed.push_back(open->value());
      open.emplace();
      continue;
    }
    if (open) open->AddLine(line);
  }
  store.Close();
  if (closed.empty())
    return std::vector<uint64_t>{open ? open->value() : 0};  // entry 1, to the end
  closed.resize(static_cast<size_t>(DrawnEntries(sigs, static_cast<int64_t>(closed.size()))));
  return closed;
}

}  // namespace plumo
