#include <gtest/gtest.h>

#include "sim/instrument.h"
#include "tests/support/curve_check.h"

namespace {

class InstrumentTest : public ::testing::Test {
 protected:
  Instrument instrument{{}, 16, 0, make_rng(1), {}, {}};

  // The bytes the instrument sends for `text` (a command without its ";").
  std::string say(const std::string& text) {
    Reply reply = answer_command(instrument, parse_command(text));
    return reply.kind == ReplyKind::None ? std::string("<silence>") : render_reply(reply, instrument.faults);
  }
};

TEST_F(InstrumentTest, AnswersTheHandshakeWithReady) {
  EXPECT_EQ(say(""), "READY;");
  EXPECT_EQ(say("\r\n"), "READY;");
}

TEST_F(InstrumentTest, AnswersChannelQueriesWithLiveCurves) {
  for (const char* channel : {"CH1", "CH2"}) {
    std::string reply = say(std::string("CURV? ") + channel);
    ParsedCurve curve;
    std::string why;
    ASSERT_TRUE(parse_curve_message(reply, curve, why)) << why << ": " << reply;
    EXPECT_EQ(curve.preamble, std::string("CURV ") + channel);
    EXPECT_EQ(curve.count, 16);
    EXPECT_EQ(curve.rest, ";");
  }
  EXPECT_EQ(instrument.frame, 2u) << "each query is a new acquisition";
}

TEST_F(InstrumentTest, StoresIntoAReferenceMemoryAndAnswersWithIt) {
  EXPECT_EQ(say("CURV REF2:0102030405000002AABB00"), "<silence>") << "a store has no answer";
  EXPECT_EQ(instrument.memories[1], "0102030405000002AABB00");
  EXPECT_EQ(say("CURV? REF2"), "CURV REF2:0102030405000002AABB00;");
  EXPECT_EQ(say("CURV? REF1"), "STA ERR 2,REF1 EMPTY;");
  EXPECT_EQ(say("CURV REF2:0A"), "<silence>");
  EXPECT_EQ(say("CURV? REF2"), "CURV REF2:0A;") << "a later store replaces the memory";
}

TEST_F(InstrumentTest, RefusesAStoreLongerThanAMemory) {
  instrument.memories[0] = "KEPT";
  say("CURV REF1:" + std::string(MAX_STORED_DATA + 1, 'A'));
  EXPECT_EQ(instrument.memories[0], "KEPT");
  say("CURV REF1:" + std::string(MAX_STORED_DATA, 'B'));
  EXPECT_EQ(instrument.memories[0].size(), MAX_STORED_DATA);
}

TEST_F(InstrumentTest, ReportsErrorsWithSta) {
  EXPECT_EQ(say("CURV? REF9").substr(0, 3), "STA");
  EXPECT_EQ(say("CURV? REF3").substr(0, 3), "STA");
  EXPECT_EQ(say("ID?"), "<silence>") << "unknown commands get no answer";
  EXPECT_EQ(say("CURV CH1:0102"), "<silence>") << "a live channel takes no store";
}

TEST_F(InstrumentTest, FaultsChangeTheAnswers) {
  instrument.memories[0] = "0102";
  struct Case {
    bool FaultOptions::*fault;
    const char* command;
    const char* expected;  // nullptr: begins with STA
  };
  const Case cases[] = {
      {&FaultOptions::silent_query, "CURV? CH1", "<silence>"},
      {&FaultOptions::silent_query, "CURV? REF1", "<silence>"},
      {&FaultOptions::silent_query, "", "READY;"},
      {&FaultOptions::error_reply, "CURV? REF1", nullptr},
      {&FaultOptions::error_reply, "", "READY;"},
      {&FaultOptions::no_ready, "", "BUSY;"},
      {&FaultOptions::no_ready, "CURV? REF1", "CURV REF1:0102;"},
      {&FaultOptions::mute, "", "<silence>"},
      {&FaultOptions::mute, "CURV? REF1", "<silence>"},
  };
  for (const Case& c : cases) {
    instrument.faults = {};
    instrument.faults.*(c.fault) = true;
    std::string reply = say(c.command);
    if (c.expected) {
      EXPECT_EQ(reply, c.expected) << c.command;
    } else {
      EXPECT_EQ(reply.substr(0, 3), "STA") << c.command;
    }
  }
}

TEST(RenderReply, FaultsGoBetweenPartsAndTheLinkFilterTakesThemOut) {
  Instrument instrument{{}, 100, 0, make_rng(1), {}, {}};
  Reply curve = answer_command(instrument, parse_command("CURV? CH1"));
  Reply ready = answer_command(instrument, parse_command(""));
  std::string plain_curve = render_reply(curve, {});
  ASSERT_GT(curve.parts.size(), 6u) << "long samples come in several parts";

  struct Case {
    const char* name;
    FaultOptions faults;
    bool curve_invalid;  // invalid characters in the curve reply
    bool ready_invalid;
  };
  FaultOptions lower, lower_ready, high, crlf, nul;
  lower.lowercase = true;
  lower_ready.lowercase = lower_ready.lowercase_ready = true;
  high.highbit = true;
  crlf.crlf = true;
  nul.nul = true;
  const Case cases[] = {
      {"lowercase", lower, true, false}, {"lowercase-ready", lower_ready, true, true},
      {"highbit", high, true, false},    {"crlf", crlf, false, false},
      {"nul", nul, false, false},
  };
  for (const Case& c : cases) {
    std::string faulty = render_reply(curve, c.faults);
    EXPECT_NE(faulty, plain_curve) << c.name;
    EXPECT_EQ(faulty.back(), ';') << c.name << ": the ';' stays last";
    int invalid = 0;
    EXPECT_EQ(link_filter(faulty, invalid), plain_curve) << c.name;
    EXPECT_EQ(invalid > 0, c.curve_invalid) << c.name;
    std::string ready_bytes = render_reply(ready, c.faults);
    EXPECT_EQ(link_filter(ready_bytes, invalid), "READY;") << c.name;
    EXPECT_EQ(invalid > 0, c.ready_invalid) << c.name;
  }
  FaultOptions both = crlf;
  both.nul = true;
  EXPECT_EQ(render_reply(ready, both), std::string("READY\r\n\0;", 9));
}

// Answers to queries break off after so many characters of what goes on
// the line, faults included; the handshake is answered whole.
TEST(RenderReply, AnswersBreakOffWhereTheFaultSays) {
  Instrument instrument{{}, 100, 0, make_rng(1), {}, {}};
  Reply curve = answer_command(instrument, parse_command("CURV? CH1"));
  Reply ready = answer_command(instrument, parse_command(""));
  const std::string whole = render_reply(curve, {});
  FaultOptions cut, vanish, lower_cut, receiving;
  cut.cut_after = 20;
  vanish.vanish_after = 15;
  lower_cut.cut_after = 20;
  lower_cut.lowercase = true;
  receiving.vanish_receiving = 5;

  EXPECT_EQ(render_reply(curve, cut), whole.substr(0, 20));
  EXPECT_EQ(render_reply(curve, vanish), whole.substr(0, 15));
  EXPECT_EQ(render_reply(curve, lower_cut), render_reply(curve, {.lowercase = true}).substr(0, 20));
  EXPECT_EQ(render_reply(curve, receiving), whole) << "leaving while receiving cuts no answer";
  FaultOptions longer;
  longer.cut_after = static_cast<int>(whole.size()) + 1;
  EXPECT_EQ(render_reply(curve, longer), whole);
  for (const FaultOptions& f : {cut, vanish}) EXPECT_EQ(render_reply(ready, f), "READY;");

  EXPECT_TRUE(leaves_after(curve, vanish));
  EXPECT_FALSE(leaves_after(ready, vanish)) << "only once an answer to a query is out";
  EXPECT_FALSE(leaves_after(curve, cut));
}

}  // namespace
