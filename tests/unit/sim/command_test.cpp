#include <gtest/gtest.h>

#include "sim/command.h"

namespace {

TEST(ParseCommand, TellsTheCommandsApart) {
  struct Case {
    const char* text;
    CommandKind kind;
    int location;
    const char* data;
  };
  const Case cases[] = {
      {"", CommandKind::Ready, LOC_NONE, ""},
      {"\r\n ", CommandKind::Ready, LOC_NONE, ""},
      {"CURV? CH1", CommandKind::Query, LOC_CH1, ""},
      {"CURV? CH2", CommandKind::Query, LOC_CH2, ""},
      {"CURV? REF4", CommandKind::Query, LOC_REF4, ""},
      {"curv? ref1", CommandKind::Query, LOC_REF1, ""},
      {"CURVE? CH1", CommandKind::Query, LOC_CH1, ""},
      {"\nCURV?  REF2 ", CommandKind::Query, LOC_REF2, ""},
      {"CURV? REF5", CommandKind::Query, LOC_NONE, ""},
      {"CURV? ", CommandKind::Query, LOC_NONE, ""},
      {"CURV REF2:0102030405000002AABB00", CommandKind::Store, LOC_REF2, "0102030405000002AABB00"},
      {"CURV REF1:", CommandKind::Store, LOC_REF1, ""},
      {"CURV REF3:AB:CD", CommandKind::Store, LOC_REF3, "AB:CD"},
      {"\nCURV REF4:0102\n", CommandKind::Store, LOC_REF4, "0102"},
      {"CURV CH1:0102", CommandKind::Unknown, LOC_CH1, ""},
      {"CURV REF2 0102", CommandKind::Unknown, LOC_NONE, ""},
      {"READY", CommandKind::Unknown, LOC_NONE, ""},
      {"CURVREF2:01", CommandKind::Unknown, LOC_NONE, ""},
      {"ID?", CommandKind::Unknown, LOC_NONE, ""},
  };
  for (const Case& c : cases) {
    Command command = parse_command(c.text);
    EXPECT_EQ(command.kind, c.kind) << '"' << c.text << '"';
    EXPECT_EQ(command.location, c.location) << '"' << c.text << '"';
    EXPECT_EQ(command.data, c.data) << '"' << c.text << '"';
  }
}

// Feeds `bytes` and returns the texts of the commands they completed.
std::vector<std::string> commands_in(CommandAssembler& assembler, std::string_view bytes) {
  std::vector<std::string> done;
  for (char c : bytes)
    if (feed_command_byte(assembler, static_cast<uint8_t>(c))) {
      done.push_back(assembler.text);
      start_command(assembler);
    }
  return done;
}

TEST(CommandAssembler, SplitsAtSemicolonsAndDropsFlowControlAndNul) {
  CommandAssembler assembler;
  auto done = commands_in(assembler, std::string("\x11;CURV? \x13"
                                                 "CH1;CURV",
                                                 17) +
                                         std::string("\0 REF", 5));
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0], "");
  EXPECT_EQ(done[1], "CURV? CH1");
  EXPECT_EQ(assembler.text, "CURV REF") << "the unfinished command waits for its ';'";
  EXPECT_EQ(assembler.received, 8u);
}

TEST(CommandAssembler, CountsTheCharactersOfTheCurrentCommand) {
  CommandAssembler assembler;
  commands_in(assembler, "AB;CD");
  EXPECT_EQ(assembler.received, 2u);
  feed_command_byte(assembler, ';');
  EXPECT_EQ(assembler.received, 3u) << "the ';' is a character of the command";
}

TEST(CommandAssembler, KeepsNoMoreThanItsLimit) {
  CommandAssembler assembler;
  std::string huge(MAX_COMMAND + 5, 'A');
  EXPECT_TRUE(commands_in(assembler, huge).empty());
  EXPECT_EQ(assembler.text.size(), MAX_COMMAND);
  EXPECT_TRUE(assembler.overflowed);
  EXPECT_TRUE(feed_command_byte(assembler, ';'));
  start_command(assembler);
  EXPECT_FALSE(assembler.overflowed);
  EXPECT_TRUE(assembler.text.empty());
}

TEST(LocationNames, RoundTrip) {
  for (int loc = 0; loc < LOC_COUNT; ++loc) EXPECT_EQ(location_from_name(location_name(loc)), loc);
  EXPECT_EQ(location_from_name("ref3"), LOC_REF3);
  EXPECT_EQ(location_from_name("REF"), LOC_NONE);
  EXPECT_EQ(location_from_name("CH3"), LOC_NONE);
  EXPECT_STREQ(location_name(LOC_NONE), "?");
}

}  // namespace
