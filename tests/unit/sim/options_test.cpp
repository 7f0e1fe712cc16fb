#include <gtest/gtest.h>

#include <vector>

#include "sim/options.h"

namespace {

OptionsOutcome parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
  args.insert(args.begin(), "q57sim");
  return parse_options(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimOptions, DefaultsWithoutArguments) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(parse({}, options, error), OptionsOutcome::Run);
  EXPECT_EQ(options.baud, 9600);
  EXPECT_EQ(options.samples, 1024);
  EXPECT_FALSE(options.paced);
  EXPECT_EQ(options.faults.xoff_after, 0);
  EXPECT_TRUE(options.link_path.empty());
}

TEST(SimOptions, ValuesInBothForms) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(parse({"--baud", "2400", "--samples=16", "--paced", "--link", "/tmp/q", "--log=/tmp/l", "--ref3", "a.wfm",
                   "--xoff-after", "40", "--xoff-ms=5", "--seed", "9", "--crlf", "--no-ready"},
                  options, error),
            OptionsOutcome::Run)
      << error;
  EXPECT_EQ(options.baud, 2400);
  EXPECT_EQ(options.samples, 16);
  EXPECT_TRUE(options.paced);
  EXPECT_EQ(options.link_path, "/tmp/q");
  EXPECT_EQ(options.log_path, "/tmp/l");
  EXPECT_EQ(options.ref_files[2], "a.wfm");
  EXPECT_EQ(options.faults.xoff_after, 40);
  EXPECT_EQ(options.faults.xoff_ms, 5);
  EXPECT_EQ(options.seed, 9u);
  EXPECT_TRUE(options.faults.crlf);
  EXPECT_TRUE(options.faults.no_ready);
  EXPECT_FALSE(options.faults.nul);
}

TEST(SimOptions, EveryFaultFlag) {
  const std::pair<const char*, bool FaultOptions::*> flags[] = {
      {"--lowercase", &FaultOptions::lowercase},
      {"--lowercase-ready", &FaultOptions::lowercase_ready},
      {"--highbit", &FaultOptions::highbit},
      {"--crlf", &FaultOptions::crlf},
      {"--nul", &FaultOptions::nul},
      {"--silent-query", &FaultOptions::silent_query},
      {"--error-reply", &FaultOptions::error_reply},
      {"--no-ready", &FaultOptions::no_ready},
      {"--mute", &FaultOptions::mute},
  };
  for (const auto& [name, field] : flags) {
    SimOptions options;
    std::string error;
    ASSERT_EQ(parse({name}, options, error), OptionsOutcome::Run) << name;
    EXPECT_TRUE(options.faults.*field) << name;
  }
}

TEST(SimOptions, CharacterCountsOfTheFaultsThatBreakOffOrLeave) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(parse({"--cut-after", "12", "--vanish-after=30", "--vanish-receiving", "45"}, options, error),
            OptionsOutcome::Run)
      << error;
  EXPECT_EQ(options.faults.cut_after, 12);
  EXPECT_EQ(options.faults.vanish_after, 30);
  EXPECT_EQ(options.faults.vanish_receiving, 45);
  SimOptions defaults;
  EXPECT_EQ(defaults.faults.cut_after, 0);
  EXPECT_EQ(defaults.faults.vanish_after, 0);
  EXPECT_EQ(defaults.faults.vanish_receiving, 0);
}

TEST(SimOptions, RefusesBadValues) {
  const std::vector<std::vector<const char*>> bad = {
      {"--baud", "4800"},
      {"--baud", "96OO"},
      {"--baud"},
      {"--samples", "4097"},
      {"--samples", "-1"},
      {"--xoff-after", "0"},
      {"--xoff-ms", "x"},
      {"--link"},
      {"--log="},
      {"--ref5", "a"},
      {"--frobnicate"},
      {"extra"},
      {"--cut-after", "0"},
      {"--vanish-after", "x"},
      {"--vanish-receiving"},
  };
  for (const auto& args : bad) {
    SimOptions options;
    std::string error;
    EXPECT_EQ(parse(args, options, error), OptionsOutcome::Error) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

TEST(SimOptions, HelpNamesEveryOption) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(parse({"--crlf", "--help"}, options, error), OptionsOutcome::Help);
  for (const char* name : {"--baud",    "--paced",      "--link",         "--samples",          "--ref1",
                           "--seed",    "--xoff-after", "--xoff-ms",      "--lowercase",        "--highbit",
                           "--crlf",    "--nul",        "--silent-query", "--error-reply",      "--no-ready",
                           "--mute",    "--cut-after",  "--vanish-after", "--vanish-receiving", "--log",
                           "--verbose", "--version"})
    EXPECT_NE(std::string(HELP_TEXT).find(name), std::string::npos) << name;
}

// --version only as the only argument; among others it is no option of ours.
TEST(SimOptions, VersionAlone) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(parse({"--version"}, options, error), OptionsOutcome::Version);
  EXPECT_EQ(parse({"--version", "--crlf"}, options, error), OptionsOutcome::Error);
  EXPECT_EQ(error, "unknown option: --version");
}

}  // namespace
