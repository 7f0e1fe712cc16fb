// The name setup goes by, as it was started, and the help and messages
// that name it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup.h"
#include "tests/unit/setup/fake_run.h"

namespace {

std::string joined(const SetupHelp& help) {
  std::string text(help.usage_line());
  for (std::string_view part : help.text) text += part;
  return text;
}

struct NameCase {
  std::vector<const char*> argv;
  const char* name;
};

TEST(InvokedName, IsTheBaseNameStartedUnder) {
  const std::string too_long = "/" + std::string(MAX_PATH_TEXT, 'd') + "/q57-setup";
  const std::vector<NameCase> cases = {
      {{"setup"}, "setup"},
      {{"/usr/bin/q57-setup"}, "q57-setup"},
      {{"./build/default/bin/setup", "--help"}, "setup"},
      {{"q57-setup.exe"}, "q57-setup"},
      // Nothing to take a name from: the build tree's.
      {{""}, "setup"},
      {{"/usr/bin/"}, "setup"},
      {{too_long.c_str()}, "setup"},
      {{}, "setup"},
  };
  for (const NameCase& c : cases) {
    const char* first = c.argv.empty() ? "(none)" : c.argv[0];
    EXPECT_EQ(invoked_name(static_cast<int>(c.argv.size()), c.argv.data()).view(), c.name) << first;
  }
}

TEST(SetupHelp, NamesTheProgramInEachPlace) {
  for (const std::string name : {"setup", "q57-setup"}) {
    const std::string text = joined(setup_help(name));
    EXPECT_EQ(text.rfind("Usage: " + name + "\n", 0), 0u) << name;
    EXPECT_NE(text.find("\n" + name + " takes no arguments and ignores any it is given;"), std::string::npos) << name;
    EXPECT_NE(text.find("(\"" + name + " needs a terminal: its\nstandard input is not one\""), std::string::npos)
        << name;
    const std::string last = "See " + name + "(1), utilset.txt(5).\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << name;
  }
}

TEST(RunSetup, WithoutATerminalNamesItselfAsStarted) {
  for (const std::string name : {"setup", "q57-setup"}) {
    fake::reset();
    fake::set_keyboard_present(false);
    FakeRun run = run_with_keys("", [&] { run_setup(name); });
    EXPECT_EQ(run.status, SETUP_NO_TERMINAL_STATUS) << name;
    EXPECT_EQ(fake::err_text(), name + " needs a terminal: its standard input is not one\n") << name;
    EXPECT_EQ(run.out, "") << name;
  }
}

}  // namespace
