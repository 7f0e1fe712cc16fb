// Text files, the whole-file rewrite and the wildcard search of the Windows
// platform on the real file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace {

std::string read_back(plat::TextFile* file) {
  std::string text;
  for (int c; (c = plat::text_getc(file)) != plat::TEXT_EOF;) text += static_cast<char>(c);
  return text;
}

std::vector<std::string> matches(const std::string& pattern) {
  std::vector<std::string> names;
  char name[plat::FIND_NAME_MAX + 1];
  plat::FindState* state = plat::find_first(pattern.c_str(), name);
  if (!state) return names;
  do names.push_back(name);
  while (plat::find_next(state, name));
  plat::find_close(state);
  return names;
}

void set_attributes(const TempDir& dir, const std::string& name, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesA(dir.file(name).c_str(), attributes)) << name;
}

std::vector<std::string> directory_listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(TextFile, WritesCrLfAndReadsItBackAsLf) {
  TempDir dir;
  plat::TextFile* file = plat::text_create(dir.file("out.txt").c_str());
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "one\ntwo\n\nend");
  plat::text_rewind(file);
  EXPECT_EQ(read_back(file), "one\ntwo\n\nend");
  ASSERT_TRUE(plat::text_commit(file));
  plat::text_close(file);
  EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n\r\nend");
}

// A committed output is read back from its name, as plotwave reads its plot.
TEST(TextFile, ACommittedOutputStaysOpenForReadingBack) {
  TempDir dir;
  plat::TextFile* file = plat::text_create(dir.file("out.txt").c_str());
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "one\ntwo\n");
  ASSERT_TRUE(plat::text_commit(file));
  plat::text_rewind(file);
  EXPECT_EQ(read_back(file), "one\ntwo\n");
  plat::text_close(file);
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"out.txt"});
}

TEST(TextFile, AnOutputClosedUncommittedLeavesNoTrace) {
  TempDir dir;
  plat::TextFile* file = plat::text_create(dir.file("new.txt").c_str());
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "never\n");
  plat::text_close(file);
  EXPECT_TRUE(directory_listing(dir).empty());
}

TEST(TextFile, AnOldFileStaysAsItWasUntilTheCommit) {
  TempDir dir;
  dir.write("out.txt", "old\r\n");
  plat::TextFile* file = plat::text_create(dir.file("out.txt").c_str());
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "new\n");
  EXPECT_EQ(dir.read("out.txt"), "old\r\n");
  plat::text_close(file);
  EXPECT_EQ(dir.read("out.txt"), "old\r\n");
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"out.txt"});
}

TEST(TextFile, ARefusedOutputGivesTheReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_EQ(plat::text_create(dir.file("sub").c_str()), nullptr);
  EXPECT_STREQ(plat::open_error(), std::strerror(EISDIR));
  EXPECT_EQ(plat::text_create(dir.file("a*.txt").c_str()), nullptr);
  EXPECT_STREQ(plat::open_error(), "a file name cannot hold * or ?");
  EXPECT_EQ(plat::text_open_read(dir.file("missing.txt").c_str()), nullptr);
  EXPECT_STREQ(plat::open_error(), std::strerror(ENOENT));
}

TEST(Devices, NulIsADeviceAndAFileIsNot) {
  TempDir dir;
  dir.write("plain.txt", "x");
  EXPECT_TRUE(plat::is_device("NUL"));
  EXPECT_FALSE(plat::is_device(dir.file("plain.txt").c_str()));
  EXPECT_FALSE(plat::is_device(dir.path().c_str()));
  EXPECT_FALSE(plat::is_device(dir.file("missing.txt").c_str()));
  EXPECT_EQ(plat::text_open_read("NUL"), nullptr);
}

TEST(Devices, AnOutputToNulIsWrittenInPlace) {
  plat::TextFile* file = plat::text_create("NUL");
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "gone\n");
  EXPECT_TRUE(plat::text_commit(file));
  plat::text_close(file);
}

// Windows names a file without regard to case.
TEST(SameFile, OneFileUnderTwoSpellingsIsTheSame) {
  TempDir dir;
  dir.write("Trace.wfm", "x");
  dir.write("other.wfm", "x");
  EXPECT_TRUE(plat::same_file(dir.file("Trace.wfm").c_str(), dir.file("TRACE.WFM").c_str()));
  EXPECT_FALSE(plat::same_file(dir.file("Trace.wfm").c_str(), dir.file("other.wfm").c_str()));
  EXPECT_FALSE(plat::same_file(dir.file("Trace.wfm").c_str(), dir.file("missing.wfm").c_str()));
}

TEST(TextFile, ALoneCrIsKept) {
  TempDir dir;
  dir.write("in.txt", "a\rb\r\nc\n");
  plat::TextFile* file = plat::text_open_read(dir.file("in.txt").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_back(file), "a\rb\nc\n");
  plat::text_close(file);
}

// As on DOS, Ctrl-Z marks the end of a file read as text.
TEST(TextFile, CtrlZEndsItsText) {
  TempDir dir;
  dir.write("in.txt",
            "kept\r\n\x1a"
            "after\r\n");
  plat::TextFile* file = plat::text_open_read(dir.file("in.txt").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_back(file), "kept\n");
  plat::text_close(file);
}

TEST(TextFile, CreatesAnewOverAnOldFile) {
  TempDir dir;
  dir.write("out.txt", "a much longer old content\r\n");
  plat::TextFile* file = plat::text_create(dir.file("out.txt").c_str());
  ASSERT_NE(file, nullptr);
  plat::text_write(file, "new\n");
  ASSERT_TRUE(plat::text_commit(file));
  plat::text_close(file);
  EXPECT_EQ(dir.read("out.txt"), "new\r\n");
}

TEST(TextFile, RefusesWildcardNamesDirectoriesAndMissingFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_EQ(plat::text_create(dir.file("*.txt").c_str()), nullptr);
  EXPECT_EQ(plat::text_create(dir.file("a?.txt").c_str()), nullptr);
  EXPECT_EQ(plat::text_open_read(dir.file("sub").c_str()), nullptr);
  EXPECT_EQ(plat::text_open_read(dir.file("missing.txt").c_str()), nullptr);
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"sub"});
}

TEST(WildcardSearch, MatchesNamesWithoutRegardToCase) {
  TempDir dir;
  dir.write("Trace.WFM", "x");
  dir.write("other.txt", "x");
  EXPECT_EQ(matches(dir.file("*.wfm")), std::vector<std::string>{"Trace.WFM"});
  EXPECT_EQ(matches(dir.file("TRACE.wfm")), std::vector<std::string>{"Trace.WFM"});
  EXPECT_EQ(matches(dir.file("t?ace.*")), std::vector<std::string>{"Trace.WFM"});
  EXPECT_TRUE(matches(dir.file("*.dat")).empty());
}

TEST(WildcardSearch, ListsOrdinaryFilesOnly) {
  TempDir dir;
  for (const char* name : {"plain.wfm", "hidden.wfm", "system.wfm", ".dot.wfm"}) dir.write(name, "x");
  std::filesystem::create_directory(dir.file("folder.wfm"));
  set_attributes(dir, "hidden.wfm", FILE_ATTRIBUTE_HIDDEN);
  set_attributes(dir, "system.wfm", FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(matches(dir.file("*.wfm")), std::vector<std::string>{"plain.wfm"});
  EXPECT_TRUE(matches(dir.file("hidden.wfm")).empty());
  EXPECT_TRUE(matches(dir.file("folder.wfm")).empty());
}

TEST(WildcardSearch, BracketsAreOrdinaryCharacters) {
  TempDir dir;
  dir.write("run[1].wfm", "x");
  dir.write("run1.wfm", "x");
  EXPECT_EQ(matches(dir.file("run[1].wfm")), std::vector<std::string>{"run[1].wfm"});
}

TEST(WholeRewrite, CreatesAMissingFile) {
  TempDir dir;
  ASSERT_TRUE(plat::text_replace(dir.file("utilset.txt").c_str(), "PLOTTER=0,7,0,8,1\n"));
  EXPECT_EQ(dir.read("utilset.txt"), "PLOTTER=0,7,0,8,1\r\n");
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"utilset.txt"});
}

TEST(WholeRewrite, ReplacesAnOldFileAndLeavesNothingElse) {
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\nPLOTTER=0,7,0,8,1\r\n");
  ASSERT_TRUE(plat::text_replace(dir.file("utilset.txt").c_str(), "PULLWAVE=COM2,2400\n"));
  EXPECT_EQ(dir.read("utilset.txt"), "PULLWAVE=COM2,2400\r\n");
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"utilset.txt"});
}

TEST(WholeRewrite, KeepsTheAttributesOfTheOldFile) {
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  set_attributes(dir, "utilset.txt", FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(plat::text_replace(dir.file("utilset.txt").c_str(), "PULLWAVE=COM2,2400\n"));
  EXPECT_EQ(dir.read("utilset.txt"), "PULLWAVE=COM2,2400\r\n");
  EXPECT_TRUE(GetFileAttributesA(dir.file("utilset.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  set_attributes(dir, "utilset.txt", FILE_ATTRIBUTE_NORMAL);
}

// Written hidden, so that no search lists it half written; shown once whole.
TEST(WholeRewrite, ANewFileIsNotHidden) {
  TempDir dir;
  ASSERT_TRUE(plat::text_replace(dir.file("utilset.txt").c_str(), "PLOTPENS=1,2\n"));
  EXPECT_FALSE(GetFileAttributesA(dir.file("utilset.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(matches(dir.file("*.txt")), std::vector<std::string>{"utilset.txt"});
}

TEST(WholeRewrite, RefusesAReadOnlyFileAndLeavesIt) {
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  set_attributes(dir, "utilset.txt", FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(plat::text_replace(dir.file("utilset.txt").c_str(), "PULLWAVE=COM2,2400\n"));
  EXPECT_EQ(dir.read("utilset.txt"), "PULLWAVE=COM1,9600\r\n");
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"utilset.txt"});
  set_attributes(dir, "utilset.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST(WholeRewrite, RefusesADirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("utilset.txt"));
  EXPECT_FALSE(plat::text_replace(dir.file("utilset.txt").c_str(), "PULLWAVE=COM2,2400\n"));
  EXPECT_EQ(directory_listing(dir), std::vector<std::string>{"utilset.txt"});
}

}  // namespace
