// The manual pages: lint-clean, and saying what the programs do. Each tool's
// page lists every option letter of the tool and every message it can end
// with, with its exit status; the texts are taken from the programs
// themselves on the fake platform, so a page that drifts from the program
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "driver/errors.h"
#include "driver/help.h"
#include "driver/tool.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "setup/setup.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake_tool_run.h"
#include "tests/support/run_program.h"
#include "tests/unit/docs/man_pages.h"
#include "tests/unit/docs/tool_list.h"
#include "transfer/pullwave/pullwave.h"

namespace {

// --- lint ---

std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
    std::error_code ec;
    if (end > start && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    start = end + 1;
  }
  return "";
}

TEST(ManPages, OneForEachProgramAndOneForEachFile) {
  const std::vector<std::string> expected = {"gridwave.1", "plotwave.1", "pullwave.1", "pushwave.1",   "q57sim.1",
                                             "q57wave.5",  "setup.1",    "tagwave.1",  "utilset.txt.5"};
  EXPECT_EQ(man_page_names(), expected);
}

class EveryPage : public testing::TestWithParam<std::string> {};

TEST_P(EveryPage, IsLintClean) {
  const std::string mandoc = find_in_path("mandoc");
  if (mandoc.empty()) GTEST_SKIP() << "mandoc is not installed (Debian package mandoc), so the page is not linted";
  RunResult lint = run_program({mandoc, "-T", "lint", "-W", "warning", std::string(Q57_MAN_DIR) + "/" + GetParam()});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "");
}

// The page's name, section and title line agree with its file name.
TEST_P(EveryPage, IsTheManualItsFileNames) {
  const std::string name = GetParam();
  const std::string title = name.substr(0, name.rfind('.'));
  const std::string section = name.substr(name.rfind('.') + 1);
  std::string upper = title;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const std::string page = man_page(name);
  EXPECT_NE(page.find("\n.Dt " + upper + " " + section + "\n"), std::string::npos);
  EXPECT_NE(page.find("\n.Nm " + title + "\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, testing::ValuesIn(man_page_names()), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

// --- what the programs print ---

constexpr char DETAIL_MARK[] = "\x01";  // no message holds it

std::string first_line_before(std::string text, const std::string& mark) {
  text = text.substr(0, text.find('\n'));
  text = text.substr(0, text.find(mark));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int exit_status(int16_t code) { return code & 0xFF; }

// Codes the message table may not hold yet; for those a page is held to
// their statuses alone.
constexpr int16_t CANNOT_WRITE_OUTPUT = -12;
constexpr int16_t CONNECTION_LOST = -50;
constexpr int16_t INCOMPLETE_REPLY = -55;

// fatal_error shows the first argument of the last run in an invalid-option
// message; a run over this command line leaves it pointing at the mark.
void first_argument_is_the_mark() {
  static char program[] = "tagwave";
  static char mark[] = "\x01";
  static char* argv[] = {program, mark, nullptr};
  fake::reset();
  try {
    run_tool(TAGWAVE_TOOL, 2, argv);
  } catch (const plat::ProcessEnd&) {
  }
}

// The message of an error code as fatal_error prints it, up to its detail;
// empty for a code this build has no message for.
PageMessage table_message(int16_t code) {
  first_argument_is_the_mark();
  fake::reset();
  try {
    fatal_error(code, DETAIL_MARK);
  } catch (const plat::ProcessEnd&) {
  }
  return {exit_status(code), first_line_before(fake::err_text(), DETAIL_MARK)};
}

// pullwave's own report of a port that is not there: on the standard
// output, status 1.
PageMessage pullwave_port_report() {
  fake::reset();
  fake::set_file("utilset.txt", "PULLWAVE=COM3,9600\r\n");
  const int status = run_on_fake(PULLWAVE_TOOL, {"pullwave", "CH1", "x"});
  const std::string start = std::string(PULLWAVE_TOOL.banner) + std::string(VERSION_LINE);
  std::string out = fake::out_text();
  EXPECT_EQ(out.rfind(start, 0), 0u);
  return {status, first_line_before(out.substr(start.size()), "COM3")};
}

// setup's messages of a save that cannot be made, up to the path.
PageMessage setup_save_failure(const std::function<void()>& arrange) {
  fake::reset();
  arrange();
  int status = -1;
  try {
    save_setting("PLOTTER=0,7,0,8,1\n");
  } catch (const plat::ProcessEnd& end) {
    status = end.status;
  }
  const char* path = plat::get_env(SETTINGS_ENV);
  return {status, first_line_before(fake::out_text(), path ? path : "utilset.txt")};
}

// setup's message when there is no terminal to ask on.
PageMessage setup_without_terminal() {
  fake::reset();
  fake::set_keyboard_present(false);
  int status = -1;
  try {
    run_setup(SETUP_NAME);
  } catch (const plat::ProcessEnd& end) {
    status = end.status;
  }
  return {status, first_line_before(fake::err_text(), "\n")};
}

std::vector<PageMessage> table_messages(std::initializer_list<int16_t> codes) {
  std::vector<PageMessage> messages;
  for (int16_t code : codes) messages.push_back(table_message(code));
  return messages;
}

std::vector<PageMessage> operator+(std::vector<PageMessage> a, const std::vector<PageMessage>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What every tool's driver can end it with; what the converters meet in a
// waveform file and in their output; what the instrument link ends with.
std::vector<PageMessage> command_line_messages() {
  return table_messages({E_INVALID_OPTION, E_TOO_MANY_PARAMETERS, E_MISSING_INPUT, E_OUT_OF_MEMORY});
}
std::vector<PageMessage> converter_messages() {
  return table_messages({E_INPUT_OPEN, E_OUTPUT_OPEN, CANNOT_WRITE_OUTPUT, E_PREAMBLE_NEVER_ENDS, E_INVALID_CHARACTER,
                         E_PREMATURE_END, E_NOT_WAVEFORM, E_NO_CHANNEL});
}
std::vector<PageMessage> link_messages() {
  return table_messages({E_INVALID_LOCATION, E_NO_INSTRUMENT, E_HANDSHAKE, E_NO_RESPONSE, E_GARBLED, CONNECTION_LOST,
                         E_PLOTTER_SETUP, E_SERIAL_TIMEOUT});
}

// Every message the page should show, and no other; a code that this build
// has no message for yet is matched by its status alone.
void expect_page_messages(const std::string& name, const std::vector<PageMessage>& expected) {
  const std::vector<PageMessage> shown = page_messages(man_page(name));
  EXPECT_EQ(shown.size(), expected.size()) << name;
  for (const PageMessage& e : expected) {
    auto found = std::find_if(shown.begin(), shown.end(), [&](const PageMessage& s) {
      return s.status == e.status && (e.text.empty() || s.text == e.text);
    });
    EXPECT_NE(found, shown.end()) << name << " lacks " << e.status << " " << e.text;
  }
}

TEST(ManPageMessages, Gridwave) {
  expect_page_messages("gridwave.1", command_line_messages() + converter_messages() +
                                         table_messages({E_SESSION_MISMATCH, E_SESSION_RATE}));
}

TEST(ManPageMessages, Tagwave) { expect_page_messages("tagwave.1", command_line_messages() + converter_messages()); }

TEST(ManPageMessages, Plotwave) {
  expect_page_messages("plotwave.1",
                       command_line_messages() + converter_messages() +
                           table_messages({E_PLOTTER_SETUP, E_SERIAL_NOT_READY, E_SERIAL_TIMEOUT, E_PARALLEL_ERROR,
                                           E_PARALLEL_TIMEOUT, E_PRINTER_OFF_LINE, E_PRINTER_NO_PAPER}));
}

TEST(ManPageMessages, Pullwave) {
  PageMessage port_report = pullwave_port_report();
  EXPECT_EQ(port_report.status, 1);
  expect_page_messages("pullwave.1",
                       command_line_messages() + link_messages() +
                           table_messages({E_OUTPUT_OPEN, CANNOT_WRITE_OUTPUT, INCOMPLETE_REPLY, E_SCOPE_ERROR}) +
                           std::vector<PageMessage>{port_report});
}

TEST(ManPageMessages, Pushwave) {
  expect_page_messages("pushwave.1", command_line_messages() + link_messages() +
                                         table_messages({E_INPUT_OPEN, E_NOT_WAVEFORM, E_PORT_NOT_PRESENT}));
}

TEST(ManPageMessages, Setup) {
  const std::vector<PageMessage> failures = {
      setup_save_failure([] { fake::refuse_open("utilset.txt"); }),
      setup_save_failure([] { fake::set_env("UTILSET", std::string(60, 'p')); }),
      setup_save_failure([] { fake::set_file("utilset.txt", std::string(500, 'x') + "\r\n"); }),
  };
  for (const PageMessage& f : failures) EXPECT_EQ(f.status, 1) << f.text;
  const PageMessage no_terminal = setup_without_terminal();
  EXPECT_EQ(no_terminal.status, 2) << no_terminal.text;
  expect_page_messages("setup.1", failures + std::vector<PageMessage>{no_terminal});
}

// --- options ---

TEST(ManPageOptions, EveryLetterOfEveryToolAndNoOther) {
  static const std::regex letter_item(R"(^\.It Fl ([A-Za-z0-9])( .*)?$)");
  for (const NamedTool& t : TOOLS) {
    const std::string name = std::string(t.name) + ".1";
    const std::string page = man_page(name);
    for (const OptionLetter& option : t.tool.options) {
      if (option.letter != '\0') {
        EXPECT_TRUE(page_lists_option(page, std::string(1, option.letter))) << name << " -" << option.letter;
      }
    }
    for (const std::string& line : page_section(page, "DESCRIPTION")) {
      std::smatch m;
      if (std::regex_match(line, m, letter_item)) {
        EXPECT_NE(letter_bit(t.tool, m[1].str()[0]), 0) << name << ": " << line;
      }
    }
    EXPECT_TRUE(page_lists_option(page, "\\-help")) << name;
    EXPECT_TRUE(page_lists_option(page, "\\-version")) << name;
  }
}

}  // namespace
