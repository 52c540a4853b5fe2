#include "signature/entry_index.h"

#include <array>

namespace plumo {

namespace {

constexpr std::string_view kMark = "PLUMOIDX";
constexpr uint64_t kVersion = 1;
// The mark, the version, device, file, size, modification, body, count and the check.
constexpr size_t kHeaderSize = 8 * 9;
constexpr size_t kFieldsChecked = 7;  // from the version to the count

void PutNumber(std::string& out, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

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

std::array<uint64_t, kFieldsChecked> HeaderFields(const FileIdentity& store, uint64_t body,
                                                  uint64_t count) {
  return {kVersion, store.device, store.index, store.size, static_cast<uint64_t>(store.modified),
          body,     count};
}

// Reads exactly `size` bytes; false on a failure or an early end.
bool ReadWhole(File& file, char* data, size_t size) {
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

std::string EncodeEntryIndex(const EntryIndexContent& content) {
  const auto fields = HeaderFields(content.store, content.body, content.separators.size());
  std::string out(kMark);
  out.reserve(kHeaderSize + 8 * content.separators.size());
  for (uint64_t field : fields) PutNumber(out, field);
  PutNumber(out, CheckOf(fields.data(), fields.size()));
  for (uint64_t start : content.separators) PutNumber(out, start);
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
  const uint64_t body = fields[5];
  const uint64_t count = fields[6];
  if (fields[kFieldsChecked] != CheckOf(fields.data(), kFieldsChecked)) return std::nullopt;
  // Each separator line takes a byte at least, after the body's start.
  if (body > store.size || count > store.size - body) return std::nullopt;
  if (HeaderFields(store, body, count) !=
      std::array<uint64_t, kFieldsChecked>{fields[0], fields[1], fields[2], fields[3], fields[4],
                                           fields[5], fields[6]}) {
    return std::nullopt;
  }
  if (own->size != kHeaderSize + 8 * count) return std::nullopt;
  return EntryIndex(std::move(file), store, body, static_cast<int64_t>(count));
}

std::optional<uint64_t> EntryIndex::SeparatorStart(int64_t n) {
  if (!trusted_ || n < 1 || n > count_) return std::nullopt;
  char bytes[8];
  if (file_->Seek(kHeaderSize + 8 * static_cast<uint64_t>(n - 1)) != 0 ||
      !ReadWhole(*file_, bytes, sizeof bytes)) {
    trusted_ = false;
    return std::nullopt;
  }
  const uint64_t start = NumberAt(bytes);
  if (start < body_ || start >= store_.size) {
    trusted_ = false;
    return std::nullopt;
  }
  return start;
}

std::optional<EntryIndex> OpenEntryIndex(FileSystem& files, const std::string& store_path,
                                         const FileIdentity& store) {
  int code = 0;
  return EntryIndex::Read(files.OpenForReading(store_path + std::string(kEntryIndexSuffix), &code),
                          store);
}

}  // namespace plumo
