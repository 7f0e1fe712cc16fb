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

// The packages in the fixture's folder, sorted.
std::vector<std::string> package_names() {
  std::vector<std::string> packages;
  for (const auto& name : file_names(Q57_PACKAGE_DIR))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") packages.push_back(name);
  return packages;
}

// The one package of that name in the fixture's folder.
std::string package_file(const std::string& package = Q57_PACKAGE_NAME) {
  std::vector<std::string> found;
  for (const auto& name : package_names())
    if (name.rfind(package + "_", 0) == 0) found.push_back(name);
  if (found.size() != 1) return "";
  return std::string(Q57_PACKAGE_DIR) + "/" + found[0];
}

std::string control_field(const std::string& field, const std::string& package = Q57_PACKAGE_NAME) {
  RunResult run = run_program({Q57_DPKG_DEB, "--field", package_file(package), field});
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

// The suite's package, and the Python module's when the build has the
// module; nothing else.
TEST(Package, IsTheOnlyOneBuiltBesideThePythonModules) {
  EXPECT_NE(package_file(), "");
  std::vector<std::string> expected = {std::string(Q57_PACKAGE_NAME)};
  if (!std::string(Q57_PYTHON_PACKAGE).empty()) {
    EXPECT_NE(package_file(Q57_PYTHON_PACKAGE), "");
    expected.push_back(Q57_PYTHON_PACKAGE);
  }
  std::vector<std::string> built;
  for (const auto& name : package_names()) built.push_back(name.substr(0, name.find('_')));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(built, expected);
}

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

// The packages built: the suite's, and the Python module's when the build
// has the module.
std::vector<std::string> packages_built() {
  std::vector<std::string> packages = {Q57_PACKAGE_NAME};
  if (!std::string(Q57_PYTHON_PACKAGE).empty()) packages.push_back(Q57_PYTHON_PACKAGE);
  return packages;
}

// Debian's package checker: errors make a package unfit for the archive.
TEST(Package, LintianFindsNoError) {
  if (std::string(Q57_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed";
  for (const std::string& package : packages_built()) {
    RunResult run = run_program({Q57_LINTIAN, "--fail-on", "error", package_file(package)});
    EXPECT_EQ(run.status, 0) << package << ": " << run.out << run.err;
    EXPECT_EQ(run.out.find("E: "), std::string::npos) << package << ": " << run.out;
  }
}

// Every override a package ships is used: one that names a file the
// package does not hold is told only among the checker's notes.
TEST(Package, LintianUsesEveryOverride) {
  if (std::string(Q57_LINTIAN).empty()) GTEST_SKIP() << "lintian is not installed";
  for (const std::string& package : packages_built()) {
    RunResult run = run_program({Q57_LINTIAN, "--info", package_file(package)});
    EXPECT_EQ(run.status, 0) << package << ": " << run.out << run.err;
    for (const char* tag : {"mismatched-override", "unused-override"})
      EXPECT_EQ(run.out.find(tag), std::string::npos) << package << ": " << run.out;
  }
}

// --- the Python module's package ---

class PythonPackage : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(Q57_PYTHON_PACKAGE).empty()) GTEST_SKIP() << "this build has no Python module";
    RunResult run = run_program({Q57_DPKG_DEB, "-x", package_file(Q57_PYTHON_PACKAGE), root.path()});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  std::string field(const std::string& name) const { return control_field(name, Q57_PYTHON_PACKAGE); }
  std::string unpacked(const std::string& path) const { return root.path() + PREFIX + path; }

  TempDir root;
};

// Debian's place for the packages of every Python 3.
constexpr const char* PYTHON_PACKAGES = "/lib/python3/dist-packages";

TEST_F(PythonPackage, NamesItselfAndTheSuiteItComesFrom) {
  EXPECT_EQ(field("Package"), std::string(Q57_PYTHON_PACKAGE) + "\n");
  EXPECT_EQ(field("Source"), std::string(Q57_PACKAGE_NAME) + "\n");
  EXPECT_EQ(field("Version"), std::string(Q57_VERSION) + "\n");
  EXPECT_EQ(field("Section"), "python\n");
  EXPECT_EQ(field("Description").rfind("Python module over the Q57 Series waveform utilities\n", 0), 0u);
}

// Python of the version the module is built for, numpy, and the libraries
// dpkg-shlibdeps finds it linked with, the C library among them.
TEST_F(PythonPackage, DependsOnPythonNumpyAndTheLibrariesFound) {
  const std::string depends = field("Depends");
  const std::string version = Q57_PYTHON_VERSION;
  const std::string minor = version.substr(version.find('.') + 1);
  const std::string next = version.substr(0, version.find('.') + 1) + std::to_string(std::stoi(minor) + 1);
  for (const std::string& entry : {"python3 (>= " + version + "~)", "python3 (<< " + next + ")",
                                   std::string("python3-numpy"), std::string("libc6 (>= ")})
    EXPECT_NE((", " + depends).find(", " + entry), std::string::npos) << entry << " in " << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
}

TEST_F(PythonPackage, HoldsTheModuleAloneInDebiansPlaceAndItsDocumentation) {
  EXPECT_EQ(file_names(root.path()), (std::vector<std::string>{"usr"}));
  EXPECT_EQ(file_names(unpacked("")), (std::vector<std::string>{"lib", "share"}));
  EXPECT_EQ(file_names(unpacked("/lib")), (std::vector<std::string>{"python3"}));
  EXPECT_EQ(file_names(unpacked(PYTHON_PACKAGES)), (std::vector<std::string>{"q57"}));
  std::vector<std::string> module = file_names(unpacked(PYTHON_PACKAGES) + "/q57");
  std::vector<std::string> built;
  for (const auto& name : file_names(std::string(Q57_BUILT_PYTHON_DIR) + "/q57"))
    if (name != "__pycache__") built.push_back(name);
  EXPECT_EQ(module, built);
  const std::string doc = unpacked(std::string("/share/doc/") + Q57_PYTHON_PACKAGE);
  EXPECT_EQ(file_names(unpacked("/share/doc")), (std::vector<std::string>{Q57_PYTHON_PACKAGE}));
  EXPECT_EQ(file_names(doc), (std::vector<std::string>{"changelog.gz", "copyright"}));
  EXPECT_EQ(read_file_bytes(doc + "/copyright"), source_file("packaging/copyright"));
  EXPECT_EQ(uncompressed(doc + "/changelog.gz").rfind(std::string(Q57_PACKAGE_NAME) + " (" + Q57_VERSION + ") ", 0),
            0u);
}

TEST_F(PythonPackage, UnpackedModuleReadsAWaveform) { expect_python_reads_example(unpacked(PYTHON_PACKAGES)); }

}  // namespace
