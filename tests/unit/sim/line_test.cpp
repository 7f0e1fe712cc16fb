#include <gtest/gtest.h>

#include "sim/line.h"
#include "tests/support/curve_check.h"

namespace {

TEST(Garbage, IsNeverTextAndNeverEndsOrHoldsTheLink) {
  Rng rng = make_rng(42);
  std::string garbage = make_garbage(5000, rng);
  ASSERT_EQ(garbage.size(), 5000u);
  int invalid = 0;
  EXPECT_EQ(link_filter(garbage, invalid), "") << "nothing of it reads as text";
  EXPECT_EQ(invalid, 5000) << "every byte counts as invalid";
  bool lower = false, high = false;
  for (char c : garbage) {
    lower = lower || (c >= 'a' && c <= 'z');
    high = high || (static_cast<unsigned char>(c) & 0x80);
  }
  EXPECT_TRUE(lower);
  EXPECT_TRUE(high);
}

TEST(Garbage, SameSeedSameBytes) {
  Rng a = make_rng(3), b = make_rng(3), c = make_rng(4);
  std::string first = make_garbage(64, a);
  EXPECT_EQ(first, make_garbage(64, b));
  EXPECT_NE(first, make_garbage(64, c));
}

TEST(LineMatches, OnlyTheInstrumentsOwnSpeedAnd8N1) {
  struct Case {
    LineSettings line;
    int own;
    bool matches;
  };
  const Case cases[] = {
      {{9600, true, false}, 9600, true}, {{2400, true, false}, 2400, true}, {{2400, true, false}, 9600, false},
      {{300, true, false}, 1200, false}, {{0, true, false}, 9600, false},   {{9600, false, false}, 9600, false},
      {{9600, true, true}, 9600, false},
  };
  for (const Case& c : cases) EXPECT_EQ(line_matches(c.line, c.own), c.matches) << c.line.baud << " against " << c.own;
}

TEST(InstrumentBaud, TheFourRates) {
  for (int baud : {300, 1200, 2400, 9600}) EXPECT_TRUE(is_instrument_baud(baud)) << baud;
  for (int baud : {0, 110, 600, 4800, 19200, 38400}) EXPECT_FALSE(is_instrument_baud(baud)) << baud;
}

TEST(CharacterTime, TenBitsPerCharacter) {
  EXPECT_EQ(character_time_ns(9600), 1041666);
  EXPECT_EQ(character_time_ns(300), 33333333);
  EXPECT_EQ(character_time_ns(0), 0);
}

}  // namespace
