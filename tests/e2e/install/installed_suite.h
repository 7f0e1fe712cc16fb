// What an installed suite holds and does, for a tree laid out under a
// prefix: an install into a DESTDIR, or an unpacked package.
#pragma once
#include <array>
#include <string>
#include <vector>

// The programs, under the names that batch files call them by, setup as
// q57-setup; sorted.
constexpr std::array<const char*, 7> INSTALLED_PROGRAMS = {"gridwave",  "plotwave", "pullwave", "pushwave",
                                                           "q57-setup", "q57sim",   "tagwave"};

// setup's name in the build tree, and installed.
constexpr const char* BUILT_SETUP = "setup";
constexpr const char* INSTALLED_SETUP = "q57-setup";

// Where the documentation goes below the prefix.
constexpr const char* DOC_DIR = "/share/doc/q57suite";
constexpr const char* MAN_DIR = "/share/man";

// Names of the files in a directory, sorted; none for a directory that is
// not there.
std::vector<std::string> file_names(const std::string& directory);

// The names of the programs, as file_names lists a directory.
std::vector<std::string> program_names();

// The source tree's manual pages of one section ("1", "5"), sorted.
std::vector<std::string> source_man_pages(const std::string& section);

// The same pages as installed: setup's under the installed name; sorted.
std::vector<std::string> installed_man_pages(const std::string& section);

// What an installed page must hold: the source page, setup's with the
// installed name in its title and NAME line.
std::string expected_installed_page(const std::string& installed_name);

// The source tree's sample waveforms, sorted.
std::vector<std::string> source_examples();

// gridwave of an installed tree converts the installed sine example into
// the table that the gridwave of the build tree makes of the source's.
void expect_gridwave_converts_installed_example(const std::string& prefix);

// The Python whose packages the module is installed among (Debian's).
constexpr const char* SYSTEM_PYTHON = Q57_PYTHON;

// The q57 module found in `packages` (the folder given to Python as
// PYTHONPATH) is loaded from there and reads the sine example as the
// module of the build tree reads it: its sample rate, settings and volts.
void expect_python_reads_example(const std::string& packages);
