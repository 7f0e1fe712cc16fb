#include "convert/gridwave/zip_store.h"

#include <cstring>

namespace {

constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;
constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
constexpr uint32_t END_RECORD_SIGNATURE = 0x06054b50;
// ZIP 1.0 reads stored entries; made by 2.0 on MS-DOS, so that the external
// attributes (none) read as FAT's.
constexpr uint32_t VERSION_NEEDED = 10;
constexpr uint32_t VERSION_MADE_BY = 20;
constexpr uint32_t METHOD_STORED = 0;
constexpr uint32_t NO_FLAGS = 0;
// DOS date: (year - 1980) << 9 | month << 5 | day; DOS time 00:00:00.
constexpr uint32_t DOS_DATE_1980_01_01 = (0u << 9) | (1u << 5) | 1u;
constexpr uint32_t DOS_TIME_MIDNIGHT = 0;

constexpr uint32_t CRC32_POLYNOMIAL = 0xEDB88320;

constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < table.size(); ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? CRC32_POLYNOMIAL ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = crc_table();

}  // namespace

uint32_t zip_crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (char byte : bytes) crc = CRC_TABLE[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFF;
}

void ZipStore::put16(uint32_t value) {
  buffer_[used_++] = static_cast<char>(value & 0xFF);
  buffer_[used_++] = static_cast<char>((value >> 8) & 0xFF);
}

void ZipStore::put32(uint32_t value) {
  put16(value & 0xFFFF);
  put16(value >> 16);
}

void ZipStore::put_bytes(std::string_view bytes) {
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// What the local header and the central header both say of an entry, in
// the same order: from the version needed to the extra field's length.
void ZipStore::put_entry_fields(const Entry& entry) {
  put16(VERSION_NEEDED);
  put16(NO_FLAGS);
  put16(METHOD_STORED);
  put16(DOS_TIME_MIDNIGHT);
  put16(DOS_DATE_1980_01_01);
  put32(entry.crc);
  put32(entry.size);  // stored: the compressed size is the size
  put32(entry.size);
  put16(static_cast<uint32_t>(entry.name_size));
  put16(0);  // no extra field
}

bool ZipStore::add(std::string_view name, std::string_view bytes) {
  if (finished_ || count_ == entries_.size() || name.empty() || name.size() > ZIP_NAME_MAX) return false;
  // The entry, its central header and the end record that must follow.
  const std::size_t needed = ZIP_LOCAL_HEADER_SIZE + ZIP_CENTRAL_HEADER_SIZE + 2 * name.size() + bytes.size();
  std::size_t pending = ZIP_END_RECORD_SIZE;
  for (std::size_t i = 0; i < count_; ++i) pending += ZIP_CENTRAL_HEADER_SIZE + entries_[i].name_size;
  if (!room_for(needed + pending)) return false;

  Entry& entry = entries_[count_++];
  entry.crc = zip_crc32(bytes);
  entry.size = static_cast<uint32_t>(bytes.size());
  entry.offset = static_cast<uint32_t>(used_);
  entry.name_size = name.size();
  put32(LOCAL_HEADER_SIGNATURE);
  put_entry_fields(entry);
  put_bytes(name);
  put_bytes(bytes);
  return true;
}

std::string_view ZipStore::finish() {
  if (!finished_) {
    finished_ = true;
    const uint32_t directory_offset = static_cast<uint32_t>(used_);
    for (std::size_t i = 0; i < count_; ++i) {
      const Entry& entry = entries_[i];
      put32(CENTRAL_HEADER_SIGNATURE);
      put16(VERSION_MADE_BY);
      put_entry_fields(entry);
      put16(0);  // no comment
      put16(0);  // on disk 0
      put16(0);  // no internal attributes
      put32(0);  // no external attributes
      put32(entry.offset);
      put_bytes(name_of(entry));
    }
    const uint32_t directory_size = static_cast<uint32_t>(used_) - directory_offset;
    put32(END_RECORD_SIGNATURE);
    put16(0);  // this disk
    put16(0);  // the disk the directory starts on
    put16(static_cast<uint32_t>(count_));
    put16(static_cast<uint32_t>(count_));
    put32(directory_size);
    put32(directory_offset);
    put16(0);  // no comment
  }
  return std::string_view(buffer_.data(), used_);
}
