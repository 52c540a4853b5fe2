/*
 * Writes and reads an index that lists where the separator lines of a store start, so that one can
 * be found without walking the text. The header ties the list to one store by its identity and
 * body offset. Read gives an index only when mark, check number, identity and file size all agree,
 * and SeparatorStart then fetches single places on demand.
 */
#include "signature/entry_index.h"

#include <algorithm>
#include <array>

namespace plumo {

namespace {

// Has to stay eight bytes long: Read takes number i from byte 8 * (i + 1), straight after it.
constexpr std::string_view kMark = "PLUMOIDX";
// Compared along with the identity, so an index written under another number is turned down.
constexpr uint64_t kVersion = 1;
// The mark, the version, device, file, size, modification, body and the check.
constexpr size_t kHeaderSize = 8 * 8;
constexpr size_t kFieldsChecked = 6;  // from the version to the body

// Lowest byte first whatever the machine's own order: 258 is written as 2, 1 and six zeros.
void PutNumber(std::string& out, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
// bits.
uint64_t NumberAt(const char* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

// FNV-1a over the header's numbers: a header that was cut or changed does not check.
uint64_t CheckOf(const uint64_t* fields, size_t count) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < count; ++i) {
    for (int shift = 0; shift < 64; shift += 8) {
      hash = (hash ^ ((fields[i] >> shift) & 0xFF)) * 0x100000001B3ull;
    }
  }
  return hash;
}

// Writer and reader share this order, and Read relies on the body being the last, at fields[5].
std::array<uint64_t, kFieldsChecked> HeaderFields(const FileIdentity& store, uint64_t body) {
  return {kVersion, store.device, store.index, store.size, static_cast<uint64_t>(store.modified),
          body};
}

// Reads exactly `size` bytes; false on a failure or an early end.
bool ReadWhole(File& file, char* data, size_t size) {
  // A single read may give fewer bytes than asked for, so it goes on until all have come.
  while (size > 0) {
    int code = 0;
    const std::ptrdiff_t got = file.Read(data, size, &code);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string EncodeEntryIndexHeader(const FileIdentity& store, uint64_t body) {
  const auto fields = HeaderFields(store, body);
  std::string out(kMark);
  for (uint64_t field : fields) PutNumber(out, field);
  PutNumber(out, CheckOf(fields.data(), fields.size()));
  return out;
}

std::string EncodeEntryIndexPlace(uint64_t start) {
  std::string out;
  PutNumber(out, start);
  return out;
}

std::string EncodeEntryIndex(const EntryIndexContent& content) {
  std::string out = EncodeEntryIndexHeader(content.store, content.body);
  for (uint64_t start : content.separators) out += EncodeEntryIndexPlace(start);
  return out;
}

std::optional<EntryIndex> EntryIndex::Read(std::unique_ptr<File> file, const FileIdentity& store) {
  if (!file) return std::nullopt;
  // A FIFO or a device tells no size: nothing is read of what may never end.
  const std::optional<FileIdentity> own = file->Identity();
  if (!own || own->size < kHeaderSize) return std::nullopt;
  std::array<char, kHeaderSize> header;
  if (!ReadWhole(*file, header.data(), header.size())) return std::nullopt;
  if (std::string_view(header.data(), kMark.size()) != kMark) return std::nullopt;
  std::array<uint64_t, kFieldsChecked + 1> fields;
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = NumberAt(&header[8 * (i + 1)]);
  if (fields[kFieldsChecked] != CheckOf(fields.data(), kFieldsChecked)) return std::nullopt;
  const uint64_t body = fields[5];
  std::array<uint64_t, kFieldsChecked> named;
  std::copy_n(fields.begin(), kFieldsChecked, named.begin());
  // The body may start right at the store's end, but not past it, or the subtraction below would
  // wrap.
  if (named != HeaderFields(store, body) || body > store.size) return std::nullopt;
  const uint64_t places = own->size - kHeaderSize;
  // Each separator line takes a byte at least, after the body's start.
  if (places % 8 != 0 || places / 8 > store.size - body) return std::nullopt;
  return EntryIndex(std::move(file), store, body, static_cast<int64_t>(places / 8));
}

// Places count from one: the third is read at byte 64 + 8 * 2 = 80. An n out of range gives
// nullopt and leaves the index in use.
std::optional<uint64_t> EntryIndex::SeparatorStart(int64_t n) {
  if (!trusted_ || n < 1 || n > count_) return std::nullopt;
  char bytes[8];
  if (file_->Seek(kHeaderSize + 8 * static_cast<uint64_t>(n - 1)) != 0 ||
      !ReadWhole(*file_, bytes, sizeof bytes)) {
    trusted_ = false;
    return std::nullopt;
  }
  const uint64_t start = NumberAt(bytes);
  // A place outside the body cannot be a separator of this store, so from here on every call gives
  // nullopt.
  if (start < body_ || start >= store_.size) {
    trusted_ = false;
    return std::nullopt;
  }
  return start;
}

// The code from opening is not looked at: Read answers a null file with nullopt, just as it does
// an index that does not fit.
std::optional<EntryIndex> OpenEntryIndex(FileSystem& files, const std::string& store_path,
                                         const FileIdentity& store) {
  int code = 0;
  return EntryIndex::Read(files.OpenForReading(store_path + std::string(kEntryIndexSuffix), &code),
                          store);
}

}  // namespace plumo
