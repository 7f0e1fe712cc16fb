#include "tests/e2e/install/installed_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

std::vector<std::string> file_names(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(directory, missing)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> program_names() { return {INSTALLED_PROGRAMS.begin(), INSTALLED_PROGRAMS.end()}; }

namespace {

std::vector<std::string> source_files(const std::string& directory, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& name : file_names(std::string(Q57_SOURCE_DIR) + "/" + directory))
    if (fs::path(name).extension() == extension) names.push_back(name);
  return names;
}

}  // namespace

std::vector<std::string> source_man_pages(const std::string& section) {
  return source_files("docs/man", "." + section);
}

std::vector<std::string> installed_man_pages(const std::string& section) {
  std::vector<std::string> names;
  for (const std::string& name : source_man_pages(section))
    names.push_back(name == std::string(BUILT_SETUP) + ".1" ? std::string(INSTALLED_SETUP) + ".1" : name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string expected_installed_page(const std::string& installed_name) {
  const std::string setup_page = std::string(INSTALLED_SETUP) + ".1";
  const std::string source = std::string(Q57_SOURCE_DIR) + "/docs/man/";
  const bool is_setup = installed_name == setup_page;
  std::string page = read_file_bytes(source + (is_setup ? std::string(BUILT_SETUP) + ".1" : installed_name));
  auto replace = [&page](const std::string& from, const std::string& to) {
    const std::size_t at = page.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) page.replace(at, from.size(), to);
  };
  // Every reference to setup's page names the page as installed.
  const std::string reference = "\n.Xr setup 1";
  for (std::size_t at = page.find(reference); at != std::string::npos; at = page.find(reference, at + 1))
    page.replace(at, reference.size(), "\n.Xr q57-setup 1");
  if (!is_setup) return page;
  replace("\n.Dt SETUP 1\n", "\n.Dt Q57-SETUP 1\n");
  replace("\n.Sh NAME\n.Nm setup\n", "\n.Sh NAME\n.Nm q57-setup\n");
  return page;
}

std::vector<std::string> source_examples() { return source_files("examples", ".wfm"); }

void expect_gridwave_converts_installed_example(const std::string& prefix) {
  const std::string example = "sine_ch1.wfm";
  TempDir built_run;
  built_run.write(example, read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/" + example));
  RunOptions in_built_run;
  in_built_run.cwd = built_run.path();
  ASSERT_EQ(run_program({program_path("gridwave"), example}, in_built_run).status, 0);
  const std::string table = built_run.read("sine_ch1.txt");
  ASSERT_EQ(table.rfind("Channel:\tCH1\t\r\n", 0), 0u);

  // Read where it was installed; the table goes to a folder of its own.
  TempDir out;
  RunOptions in_examples;
  in_examples.cwd = prefix + DOC_DIR + "/examples";
  RunResult run = run_program({prefix + "/bin/gridwave", example, out.file("sine.txt")}, in_examples);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(out.exists("sine.txt"));
  EXPECT_EQ(out.read("sine.txt"), table);
}

namespace {

// Where the module was loaded from, then what it read.
constexpr const char* READ_EXAMPLE = R"(import hashlib, sys, q57
w = q57.read(sys.argv[1])
print(q57.__file__)
print(w.sample_rate, w.volts_per_div, w.seconds_per_div, len(w.volts))
print(hashlib.sha256(w.volts.tobytes() + w.times.tobytes() + w.raw.tobytes()).hexdigest())
)";

RunResult python_reading(const std::string& packages) {
  RunOptions options;
  options.env = {{"PYTHONPATH", packages}, {"PYTHONDONTWRITEBYTECODE", "1"}};
  return run_program({SYSTEM_PYTHON, "-s", "-c", READ_EXAMPLE, std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"},
                     options);
}

}  // namespace

void expect_python_reads_example(const std::string& packages) {
  RunResult installed = python_reading(packages);
  RunResult built = python_reading(Q57_BUILT_PYTHON_DIR);
  ASSERT_EQ(installed.status, 0) << installed.err;
  ASSERT_EQ(built.status, 0) << built.err;
  const std::size_t line = installed.out.find('\n');
  ASSERT_NE(line, std::string::npos) << installed.out;
  EXPECT_EQ(installed.out.rfind(packages + "/q57/", 0), 0u) << installed.out;
  EXPECT_EQ(installed.out.substr(line), built.out.substr(built.out.find('\n'))) << installed.out << built.out;
}
