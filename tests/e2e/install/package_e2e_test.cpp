// The Debian package that CPack made of this build tree (the package_build
// fixture), unpacked with dpkg-deb -x into a temporary folder, and the
// programs run from there. Nothing is installed on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/install/installed_suite.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* PREFIX = "/usr";

// The one package in the fixture's folder.
std::string package_file() {
  std::vector<std::string> names = file_names(Q57_PACKAGE_DIR);
  std::vector<std::string> packages;
  for (const auto& name : names)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") packages.push_back(name);
  if (packages.size() != 1) return "";
  return std::string(Q57_PACKAGE_DIR) + "/" + packages[0];
}

std::string control_field(const std::string& field) {
  RunResult run = run_program({Q57_DPKG_DEB, "--field", package_file(), field});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// What gzip -d makes of a file.
std::string uncompressed(const std::string& path) {
  RunResult run = run_program({Q57_GZIP, "-dc", path});
  EXPECT_EQ(run.status, 0) << path << ": " << run.err;
  return run.out;
}

std::string source_file(const std::string& path) { return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/" + path); }

TEST(Package, IsTheOnlyOneBuilt) { EXPECT_NE(package_file(), ""); }

TEST(Package, NamesTheSuiteAndItsVersion) {
  EXPECT_EQ(control_field("Package"), std::string(Q57_PACKAGE_NAME) + "\n");
  EXPECT_EQ(control_field("Version"), std::string(Q57_VERSION) + "\n");
  std::string file = package_file();
  std::string base = file.substr(file.rfind('/') + 1);
  EXPECT_EQ(base.rfind(std::string(Q57_PACKAGE_NAME) + "_" + Q57_VERSION + "_", 0), 0u) << base;
}

TEST(Package, DependsOnTheLibrariesTheProgramsAreLinkedWith) {
  // The C library and libattr (a replaced file's extended attributes): the
  // C++ runtime is linked into the programs.
  const std::string depends = control_field("Depends");
  std::vector<std::string> names;
  for (std::size_t start = 0; start < depends.size();) {
    std::size_t end = depends.find(", ", start);
    if (end == std::string::npos) end = depends.size();
    const std::string entry = depends.substr(start, end - start);
    names.push_back(entry.substr(0, entry.find(' ')));
    start = end + 2;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"libattr1", "libc6"})) << depends;
}

TEST(Package, HasADescription) {
  std::string description = control_field("Description");
  EXPECT_EQ(description.rfind("waveform utilities for the Q57 Series handheld oscilloscopes\n", 0), 0u);
  EXPECT_NE(description.find("\n pullwave and pushwave"), std::string::npos) << description;
}

class UnpackedPackage : public testing::Test {
 protected:
  void SetUp() override {
    RunResult run = run_program({Q57_DPKG_DEB, "-x", package_file(), root.path()});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  std::string unpacked(const std::string& path) const { return root.path() + PREFIX + path; }

  TempDir root;
};

TEST_F(UnpackedPackage, HoldsTheProgramsAloneInTheBinaryDirectory) {
  EXPECT_EQ(file_names(unpacked("/bin")), program_names());
}

TEST_F(UnpackedPackage, HoldsTheDocumentationWithACopyrightFileAndACompressedChangelog) {
  std::string doc = unpacked(DOC_DIR);
  EXPECT_EQ(file_names(doc), (std::vector<std::string>{"README.md", "changelog.gz", "copyright", "examples"}));
  EXPECT_EQ(read_file_bytes(doc + "/README.md"), source_file("README.md"));
  EXPECT_EQ(read_file_bytes(doc + "/copyright"), source_file("packaging/copyright"));
  std::string changelog = uncompressed(doc + "/changelog.gz");
  EXPECT_EQ(changelog.rfind(std::string(Q57_PACKAGE_NAME) + " (" + Q57_VERSION + ") ", 0), 0u) << changelog;
  ASSERT_EQ(file_names(doc + "/examples"), source_examples());
  for (const auto& name : source_examples())
    EXPECT_EQ(read_file_bytes(doc + "/examples/" + name), source_file("examples/" + name)) << name;
}

TEST_F(UnpackedPackage, HoldsTheManualPagesCompressed) {
  for (const std::string section : {"1", "5"}) {
    std::string pages = unpacked(MAN_DIR) + "/man" + section;
    std::vector<std::string> compressed;
    for (const auto& name : installed_man_pages(section)) compressed.push_back(name + ".gz");
    ASSERT_EQ(file_names(pages), compressed) << section;
    for (const auto& name : installed_man_pages(section))
      EXPECT_EQ(uncompressed(pages + "/" + name + ".gz"), expected_installed_page(name)) << name;
  }
}

TEST_F(UnpackedPackage, UnpackedGridwaveConvertsAnUnpackedExample) {
  expect_gridwave_converts_installed_example(unpacked(""));
}

// Debian's package checker: errors make a package unfit for the archive.
TEST(Package, LintianFindsNoError) {
  if (std::string(Q57_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed";
  RunResult run = run_program({Q57_LINTIAN, "--fail-on", "error", package_file()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("E: "), std::string::npos) << run.out;
}

// Every override the package ships is used: one that names a file the
// package does not hold is told only among the checker's notes.
TEST(Package, LintianUsesEveryOverride) {
  if (std::string(Q57_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed";
  RunResult run = run_program({Q57_LINTIAN, "--info", package_file()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const char* tag : {"mismatched-override", "unused-override"})
    EXPECT_EQ(run.out.find(tag), std::string::npos) << run.out;
}

}  // namespace
