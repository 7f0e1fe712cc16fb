// The ZIP container of stored entries: the CRC-32 of known texts, the bytes
// of an archive field by field as the ZIP format lays them out, and the
// entries it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "convert/gridwave/zip_store.h"

namespace {

struct CrcCase {
  const char* text;
  uint32_t crc;
};

// The check values published with the CRC-32 of ZIP, Ethernet and PNG.
const std::array<CrcCase, 5> CRC_CASES = {{
    {"", 0x00000000},
    {"a", 0xE8B7BE43},
    {"abc", 0x352441C2},
    {"123456789", 0xCBF43926},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339},
}};

TEST(ZipCrc32, OfKnownTexts) {
  for (const CrcCase& c : CRC_CASES) EXPECT_EQ(zip_crc32(c.text), c.crc) << '"' << c.text << '"';
}

std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// What both headers say of a stored entry: ZIP 1.0 to extract, no flags,
// stored, 00:00 on 1980-01-01 (DOS date 0x0021), CRC, both sizes, the
// name's length, no extra field.
std::string entry_fields(const std::string& name, const std::string& data, uint32_t crc) {
  return le16(10) + le16(0) + le16(0) + le16(0) + le16(0x0021) + le32(crc) + le32(data.size()) + le32(data.size()) +
         le16(name.size()) + le16(0);
}

TEST(ZipStore, LaysOutEachEntryItsDirectoryAndTheEndRecord) {
  // A byte of every kind a text mode would touch: LF, CR, NUL, high bit.
  const std::string first_name = "version", first = "2";
  const std::string second_name = "analog-1-1-1", second = std::string("\n\r\0\x80\xff", 5);
  ZipStore zip;
  ASSERT_TRUE(zip.add(first_name, first));
  ASSERT_TRUE(zip.add(second_name, second));
  const std::string archive(zip.finish());

  const uint32_t first_crc = zip_crc32(first), second_crc = zip_crc32(second);
  const std::string local1 = "PK\x03\x04" + entry_fields(first_name, first, first_crc) + first_name + first;
  const std::string local2 = "PK\x03\x04" + entry_fields(second_name, second, second_crc) + second_name + second;
  // Made by ZIP 2.0 on MS-DOS; no comment, disk 0, no attributes; the offset of
  // the local header.
  auto central = [](const std::string& name, const std::string& data, uint32_t crc, uint32_t offset) {
    return "PK\x01\x02" + le16(20) + entry_fields(name, data, crc) + le16(0) + le16(0) + le16(0) + le32(0) +
           le32(offset) + name;
  };
  const std::string directory = central(first_name, first, first_crc, 0) +
                                central(second_name, second, second_crc, static_cast<uint32_t>(local1.size()));
  const std::string end = "PK\x05\x06" + le16(0) + le16(0) + le16(2) + le16(2) + le32(directory.size()) +
                          le32(local1.size() + local2.size()) + le16(0);
  EXPECT_EQ(archive, local1 + local2 + directory + end);
  EXPECT_EQ(archive.size(), zip_archive_size(2, first_name.size() + second_name.size(), first.size() + second.size()));
}

TEST(ZipStore, AnEmptyArchiveIsItsEndRecord) {
  ZipStore zip;
  EXPECT_EQ(std::string(zip.finish()), "PK\x05\x06" + std::string(18, '\0'));
}

TEST(ZipStore, RefusesWhatDoesNotFitAndLeavesTheArchiveAsItWas) {
  ZipStore reference;
  ASSERT_TRUE(reference.add("kept", "data"));
  const std::string expected(reference.finish());

  ZipStore zip;
  ASSERT_TRUE(zip.add("kept", "data"));
  EXPECT_FALSE(zip.add("", "x"));
  EXPECT_FALSE(zip.add(std::string(ZIP_NAME_MAX + 1, 'n'), "x"));
  // Entry, both headers and the end record must fit.
  const std::size_t room = ZIP_ARCHIVE_MAX - zip_archive_size(2, 4 + 1, 4);
  EXPECT_FALSE(zip.add("b", std::string(room + 1, 'b')));
  EXPECT_EQ(std::string(zip.finish()), expected);
  EXPECT_FALSE(zip.add("late", "x"));
  EXPECT_EQ(std::string(zip.finish()), expected);
}

TEST(ZipStore, FillsToTheLastByteAndTheLastEntry) {
  ZipStore full;
  const std::size_t room = ZIP_ARCHIVE_MAX - zip_archive_size(1, 1, 0);
  ASSERT_TRUE(full.add("b", std::string(room, 'b')));
  EXPECT_EQ(full.finish().size(), ZIP_ARCHIVE_MAX);

  ZipStore many;
  for (std::size_t i = 0; i < ZIP_ENTRIES_MAX; ++i) EXPECT_TRUE(many.add(std::string(1, char('a' + i)), "x")) << i;
  EXPECT_FALSE(many.add("z", "x"));
}

}  // namespace
