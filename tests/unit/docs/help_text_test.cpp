// The --help texts: each names every option of its program and the manual
// pages to read, which exist, and fits an 80-column terminal; and the
// driver's answer to --help and --version on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/help.h"
#include "driver/tool.h"
#include "setup/setup.h"
#include "sim/options.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake_tool_run.h"
#include "tests/unit/docs/man_pages.h"
#include "tests/unit/docs/tool_list.h"

namespace {

constexpr std::size_t SCREEN_COLUMNS = 79;  // an 80-column terminal, without wrapping

std::string joined(HelpText parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// A tool's whole help after its usage line: the text, the option list's
// heading and its letters' entries, the text after the list.
std::string whole_help(const ToolDescriptor& tool) {
  std::string text = joined(tool.help) + std::string(tool.option_heading);
  for (const OptionLetter& option : tool.options) text += option.help;
  return text + joined(tool.help_after_options);
}

void expect_fits_the_screen(const std::string& name, const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), SCREEN_COLUMNS) << name << ": " << line;
}

// Every "name(section)" a help text refers to is a page of docs/man.
void expect_pages_exist(const std::string& name, const std::string& text) {
  static const std::regex reference(R"(([a-z0-9.]+)\(([15])\))");
  const std::vector<std::string> pages = man_page_names();
  int count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it, ++count) {
    const std::string page = (*it)[1].str() + "." + (*it)[2].str();
    EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << name << " refers to " << page;
  }
  EXPECT_GT(count, 0) << name << " names no manual page";
}

TEST(HelpText, EveryToolNamesEachOfItsOptionsAndItsPage) {
  for (const NamedTool& t : TOOLS) {
    const std::string text = whole_help(t.tool);
    for (const OptionLetter& option : t.tool.options) {
      if (option.letter != '\0') {
        EXPECT_NE(text.find(std::string("\n  -") + option.letter + "  "), std::string::npos)
            << t.name << " -" << option.letter;
      }
    }
    EXPECT_NE(text.find("--help"), std::string::npos) << t.name;
    EXPECT_NE(text.find("--version"), std::string::npos) << t.name;
    EXPECT_NE(text.find("See " + std::string(t.name) + "(1)"), std::string::npos) << t.name;
    expect_pages_exist(t.name, text);
    expect_fits_the_screen(t.name, std::string(t.tool.banner) + std::string(t.tool.usage) + text);
  }
}

TEST(HelpText, SetupNamesItsPages) {
  const std::string text = joined(setup_help(SETUP_NAME).text);
  EXPECT_NE(text.find("See setup(1)"), std::string::npos);
  expect_pages_exist("setup", text);
  expect_fits_the_screen("setup", text);
}

// Installed, setup names itself q57-setup, four characters more on three
// of its lines.
TEST(HelpText, InstalledSetupFitsTheScreen) {
  const SetupHelp help = setup_help("q57-setup");
  expect_fits_the_screen("q57-setup", std::string(help.usage_line()) + joined(help.text));
}

// q57sim keeps its own help; every option it names is in its page.
TEST(HelpText, SimulatorOptionsAreInItsPage) {
  const std::string text = HELP_TEXT;
  EXPECT_NE(text.find("See q57sim(1)"), std::string::npos);
  expect_pages_exist("q57sim", text);
  expect_fits_the_screen("q57sim", text);
  static const std::regex option(R"(--([a-z0-9-]+))");
  const std::string page = man_page("q57sim.1");
  int count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it, ++count)
    EXPECT_TRUE(page_lists_option(page, "\\-" + (*it)[1].str())) << "--" << (*it)[1].str();
  EXPECT_GT(count, 0);
}

// --- the driver's answer ---

struct Answer {
  int status = -1;
  std::string out;
  std::string err;
};

Answer run_tool_on_fake(const ToolDescriptor& tool, const std::vector<std::string>& words) {
  fake::reset();
  Answer answer;
  answer.status = run_on_fake(tool, words);
  answer.out = fake::out_text();
  answer.err = fake::err_text();
  return answer;
}

TEST(HelpAnswer, HelpIsBannerVersionUsageAndTheText) {
  for (const NamedTool& t : TOOLS) {
    Answer a = run_tool_on_fake(t.tool, {t.name, "--help"});
    EXPECT_EQ(a.status, 0) << t.name;
    EXPECT_EQ(a.out,
              std::string(t.tool.banner) + std::string(VERSION_LINE) + std::string(t.tool.usage) + whole_help(t.tool))
        << t.name;
    EXPECT_EQ(a.err, "") << t.name;
    EXPECT_EQ(fake::open_file_count(), 0) << t.name;
  }
}

TEST(HelpAnswer, VersionIsTheVersionLine) {
  for (const NamedTool& t : TOOLS) {
    Answer a = run_tool_on_fake(t.tool, {t.name, "--version"});
    EXPECT_EQ(a.status, 0) << t.name;
    EXPECT_EQ(a.out, VERSION_LINE) << t.name;
    EXPECT_EQ(a.err, "") << t.name;
  }
}

// Nothing but the exact word, alone, is answered.
TEST(HelpAnswer, OtherSpellingsAreOptionGroupsAsBefore) {
  for (const char* word : {"--HELP", "--help=x", "-help", "--versio", "--"}) {
    Answer a = run_tool_on_fake(GRIDWAVE_TOOL, {"gridwave", word});
    EXPECT_EQ(a.status, 256 - 34) << word;
    EXPECT_EQ(a.err, "Invalid option: " + std::string(word) + "\n" + std::string(GRIDWAVE_TOOL.usage)) << word;
  }
}

}  // namespace
