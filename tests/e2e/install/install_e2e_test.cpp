// `cmake --install` of this build tree into a temporary DESTDIR, and the
// programs run from where it put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/install/installed_suite.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* PREFIX = "/usr/local";

class Install : public testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.env = {{"DESTDIR", root.path()}};
    RunResult run = run_program({Q57_CMAKE_COMMAND, "--install", Q57_BUILD_DIR, "--prefix", PREFIX}, options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }

  std::string installed(const std::string& path) const { return root.path() + PREFIX + path; }

  TempDir root;
};

std::string source_file(const std::string& path) { return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/" + path); }

TEST_F(Install, PutsTheProgramsAloneInTheBinaryDirectory) { EXPECT_EQ(file_names(installed("/bin")), program_names()); }

// The module goes where Debian's Python looks for packages under the
// prefix, and works from there.
TEST_F(Install, PythonFindsTheModuleWhereItIsInstalled) {
  if (std::string(Q57_PYTHON_VERSION).empty()) GTEST_SKIP() << "this build has no Python module";
  const std::string packages = std::string("/lib/python") + Q57_PYTHON_VERSION + "/dist-packages";
  RunResult path = run_program({SYSTEM_PYTHON, "-c", "import sys; print(*sys.path, sep='\\n')"});
  ASSERT_EQ(path.status, 0) << path.err;
  EXPECT_NE(("\n" + path.out).find("\n" + std::string(PREFIX) + packages + "\n"), std::string::npos) << path.out;
  expect_python_reads_example(installed(packages));
}

// The installed q57-setup is the program setup of the build tree, and
// names itself as it is installed: in its usage line, where its help names
// the program and its message, and in the page it refers to, the page that
// is installed.
TEST_F(Install, SetupIsInstalledAsQ57Setup) {
  RunResult installed_run = run_program({installed("/bin/") + INSTALLED_SETUP, "--help"});
  RunResult built_run = run_program({program_path(BUILT_SETUP), "--help"});
  EXPECT_EQ(installed_run.status, 0);
  std::string expected = built_run.out;
  for (const std::string around : {"Usage: |\n", "\n| takes no arguments", "(\"| needs a terminal", "See |(1)"}) {
    const std::size_t bar = around.find('|');
    const std::string before = around.substr(0, bar) + BUILT_SETUP + around.substr(bar + 1);
    const std::size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos) << before;
    expected.replace(at, before.size(), around.substr(0, bar) + INSTALLED_SETUP + around.substr(bar + 1));
  }
  EXPECT_EQ(installed_run.out, expected);
  EXPECT_EQ(installed_run.out.rfind("SETUP - Q57 Series utility software setup\n", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(installed(MAN_DIR) + "/man1/" + INSTALLED_SETUP + ".1"));
}

// Without a terminal the installed program says so under its own name.
TEST_F(Install, InstalledSetupWithoutATerminalNamesItself) {
  RunResult run = run_program({installed("/bin/") + INSTALLED_SETUP});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string(INSTALLED_SETUP) + " needs a terminal: its standard input is not one\n");
}

TEST_F(Install, PutsTheReadmeAndTheCopyrightInTheDocumentationDirectory) {
  EXPECT_EQ(read_file_bytes(installed(DOC_DIR) + "/README.md"), source_file("README.md"));
  EXPECT_EQ(read_file_bytes(installed(DOC_DIR) + "/copyright"), source_file("packaging/copyright"));
}

TEST_F(Install, PutsTheExamplesBesideTheDocumentation) {
  std::string examples = installed(DOC_DIR) + "/examples";
  ASSERT_EQ(file_names(examples), source_examples());
  for (const auto& name : source_examples())
    EXPECT_EQ(read_file_bytes(examples + "/" + name), source_file("examples/" + name)) << name;
}

TEST_F(Install, PutsTheManualPagesInTheirSections) {
  for (const std::string section : {"1", "5"}) {
    std::string pages = installed(MAN_DIR) + "/man" + section;
    ASSERT_EQ(file_names(pages), installed_man_pages(section)) << section;
    for (const auto& name : installed_man_pages(section))
      EXPECT_EQ(read_file_bytes(pages + "/" + name), expected_installed_page(name)) << name;
  }
}

TEST_F(Install, InstalledGridwaveConvertsAnInstalledExample) {
  expect_gridwave_converts_installed_example(installed(""));
}

}  // namespace
