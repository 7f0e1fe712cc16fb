// What an installed suite holds and does, for a tree laid out under a
// prefix: an install into a DESTDIR, or an unpacked package.
#pragma once
#include <array>
#include <string>
#include <vector>

// The programs, under the names that batch files call them by; sorted.
constexpr std::array<const char*, 7> INSTALLED_PROGRAMS = {"gridwave", "plotwave", "pullwave", "pushwave",
                                                           "q57sim",   "setup",    "tagwave"};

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

// The source tree's sample waveforms, sorted.
std::vector<std::string> source_examples();

// gridwave of an installed tree converts the installed sine example into
// the table that the gridwave of the build tree makes of the source's.
void expect_gridwave_converts_installed_example(const std::string& prefix);
