// A ZIP archive of stored (uncompressed) entries, built whole in a fixed
// buffer and handed out as one run of bytes. Every entry carries the same
// DOS date and time, 1980-01-01 00:00, the first that ZIP can hold: the
// archive depends on its entries alone, so one input gives the same bytes
// on every system and in every run.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t ZIP_ARCHIVE_MAX = 49152;  // bytes of a whole archive
constexpr std::size_t ZIP_ENTRIES_MAX = 24;
constexpr std::size_t ZIP_NAME_MAX = 32;

// Fixed parts of the records, without the name that follows each header.
constexpr std::size_t ZIP_LOCAL_HEADER_SIZE = 30;
constexpr std::size_t ZIP_CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t ZIP_END_RECORD_SIZE = 22;

// The size of an archive of entries with these names and data sizes.
constexpr std::size_t zip_archive_size(std::size_t entries, std::size_t names, std::size_t data) {
  return entries * (ZIP_LOCAL_HEADER_SIZE + ZIP_CENTRAL_HEADER_SIZE) + 2 * names + data + ZIP_END_RECORD_SIZE;
}

// The CRC-32 that ZIP records of an entry's bytes (the reflected polynomial
// 0xEDB88320, all bits inverted before and after).
uint32_t zip_crc32(std::string_view bytes);

class ZipStore {
 public:
  // Adds an entry after the others. false, and the archive unchanged, when
  // the name is empty or longer than ZIP_NAME_MAX, there are ZIP_ENTRIES_MAX
  // entries already, the bytes would not fit, or the archive is finished.
  bool add(std::string_view name, std::string_view bytes);
  // The archive: the entries, then their central directory and its end
  // record. Nothing can be added after it.
  std::string_view finish();

 private:
  struct Entry {
    uint32_t crc;
    uint32_t size;
    uint32_t offset;  // of its local header, which its name follows
    std::size_t name_size;
  };
  std::string_view name_of(const Entry& entry) const {
    return std::string_view(buffer_.data() + entry.offset + ZIP_LOCAL_HEADER_SIZE, entry.name_size);
  }
  bool room_for(std::size_t bytes) const { return bytes <= buffer_.size() - used_; }
  void put16(uint32_t value);
  void put32(uint32_t value);
  void put_bytes(std::string_view bytes);
  void put_entry_fields(const Entry& entry);

  std::array<char, ZIP_ARCHIVE_MAX> buffer_{};
  std::size_t used_ = 0;
  std::array<Entry, ZIP_ENTRIES_MAX> entries_{};
  std::size_t count_ = 0;
  bool finished_ = false;
};
