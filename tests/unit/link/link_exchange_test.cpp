// The exchange against a scripted instrument on the fake clock: what is
// sent and when, what the filter keeps, when the exchange ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"

namespace {

constexpr int PORT = 0;
constexpr uint64_t PASS = plat::IDLE_PASS_US;
constexpr uint64_t MS = 1000;
constexpr uint64_t SEC = 1000 * MS;
// The pass that took (or sent) the last character counts one; the rest of
// the limit is quiet passes.
constexpr uint64_t QUIET_END = (IDLE_LIMIT - 1) * PASS;

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  int16_t exchange(const char* command) { return link_exchange(command, reply, PORT); }
  std::string text() const { return reply.data(); }

  ReplyBuffer reply;
};

TEST_F(Exchange, SendsEachCharacterAfterThreeMillisecondsThenListens) {
  EXPECT_EQ(exchange("CURV? CH1;"), EXCHANGE_CLEAN);
  EXPECT_EQ(fake::serial_sent_text(PORT), "CURV? CH1;");
  const auto& sent = fake::serial_sent(PORT);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].at_us, (i + 1) * SEND_PACE_MS * MS) << i;
  EXPECT_EQ(fake::delays_us(), std::vector<unsigned>(10, SEND_PACE_US));
  // Silence: the idle count starts once the command is out, and the quiet
  // end is waited out, not polled pass by pass.
  EXPECT_EQ(fake::now_us(), sent.back().at_us + QUIET_END);
  EXPECT_LE(fake::serial_wait_calls(), 2u);
  EXPECT_EQ(text(), "");
}

TEST_F(Exchange, ReplyEndsAtItsSemicolonWhichItKeeps) {
  fake::serial_add_rule(PORT, {";", "READY;MORE;", 2 * MS, 1 * MS});
  EXPECT_EQ(exchange(";"), EXCHANGE_CLEAN);
  EXPECT_EQ(text(), "READY;");
  EXPECT_EQ(fake::serial_untaken(PORT), 5u);            // "MORE;" is left for the next exchange
  EXPECT_EQ(fake::now_us(), 3 * MS + 2 * MS + 5 * MS);  // ends as the semicolon is taken
}

struct FilterCase {
  const char* name;
  std::vector<uint16_t> words;
  const char* reply;
  int16_t result;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class Filter : public Exchange, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filter, KeepsSpaceThroughUpperCaseZ) {
  uint64_t at = 0;
  for (uint16_t w : GetParam().words) fake::serial_arrive_word(PORT, at += MS, w);
  EXPECT_EQ(exchange(""), GetParam().result);
  EXPECT_EQ(text(), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Filter,
    ::testing::Values(
        FilterCase{"plain", {'C', 'U', ' ', 'Z', ':', '0', ';'}, "CU Z:0;", EXCHANGE_CLEAN},
        FilterCase{"lower_case", {'R', 'e', 'A', 'd', 'Y', ';'}, "RAY;", EXCHANGE_INVALID},
        FilterCase{"cr_lf_ff", {'A', '\r', '\n', 'B', '\f', ';'}, "AB;", EXCHANGE_CLEAN},
        FilterCase{"nul_and_0x80", {'A', 0x00, 0x80, 'B', ';'}, "AB;", EXCHANGE_CLEAN},
        FilterCase{"xon_xoff_not_kept", {'A', 0x13, 0x11, 'B', ';'}, "AB;", EXCHANGE_CLEAN},
        FilterCase{"tab", {'A', '\t', ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"bracket", {'A', '[', ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"del", {'A', 0x7F, ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"bit_7", {'A', 0xC1, ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"framing_error", {'A', plat::SERIAL_FRAMING | 'B', ';'}, "A;", EXCHANGE_INVALID},
        // A break comes as a NUL with its bit; a garbled frame can read as
        // NUL or 0x80: neither is a NUL the instrument sent.
        FilterCase{"break", {'A', plat::SERIAL_BREAK, 'B', ';'}, "AB;", EXCHANGE_INVALID},
        FilterCase{"nul_with_framing_error", {'A', plat::SERIAL_FRAMING | 0x00, ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"0x80_with_parity_error", {'A', plat::SERIAL_PARITY | 0x80, ';'}, "A;", EXCHANGE_INVALID},
        FilterCase{"time_out", {'A', plat::SERIAL_TIMEOUT | 'B', ';'}, "A;", EXCHANGE_INVALID},
        // A semicolon with an error bit is no semicolon: reading goes on.
        FilterCase{"semicolon_with_error", {'A', plat::SERIAL_OVERRUN | ';', 'B', ';'}, "AB;", EXCHANGE_INVALID}),
    [](const auto& info) { return std::string(info.param.name); });

// Quiet passes after a reply's first character that end it on a port at
// the window's rate; as with the wait for that character, the pass that
// took the last one counts one.
uint64_t quiet_end_us() { return (reply_window(PORT).quiet_passes - 1) * PASS; }

// The windows at each rate of the link: three character times and the
// adapter's latency for the quiet end, the longest reply and the answer
// time for the bound.
struct WindowCase {
  const char* name;
  int init_byte;  // -1: the port not set yet, counted as at 300 baud
  uint32_t quiet_passes;
  uint64_t bound_ms;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class Window : public Exchange, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    Exchange::SetUp();
    link_forget_lines();
    if (GetParam().init_byte >= 0) link_set_line(PORT, static_cast<uint8_t>(GetParam().init_byte));
  }
};

TEST_P(Window, FollowsTheLine) {
  const ReplyWindow window = reply_window(PORT);
  EXPECT_EQ(window.first_passes, IDLE_LIMIT);
  EXPECT_EQ(window.quiet_passes, GetParam().quiet_passes);
  EXPECT_EQ(window.bound_ms, GetParam().bound_ms);
}

TEST_P(Window, AGapWithinTheQuietEndIsBridged) {
  fake::serial_arrive(PORT, 0, "AB");
  fake::serial_arrive(PORT, quiet_end_us() - PASS, "C;");
  ExchangeEnd end = ExchangeEnd::quiet;
  link_exchange("", reply, PORT, ProgressOf::nothing, &end);
  EXPECT_EQ(text(), "ABC;");
  EXPECT_EQ(end, ExchangeEnd::semicolon);
}

TEST_P(Window, ALongerGapEndsTheReply) {
  fake::serial_arrive(PORT, 0, "AB");
  fake::serial_arrive(PORT, quiet_end_us() + PASS, "C;");
  ExchangeEnd end = ExchangeEnd::semicolon;
  link_exchange("", reply, PORT, ProgressOf::nothing, &end);
  EXPECT_EQ(text(), "AB");
  EXPECT_EQ(end, ExchangeEnd::quiet);
  EXPECT_EQ(fake::now_us(), quiet_end_us());
  EXPECT_EQ(fake::serial_untaken(PORT), 2u);
}

// A line that never pauses and never sends a semicolon: the exchange ends
// at its bound, the reply cut at the buffer.
TEST_P(Window, ALineThatTalksOnEndsAtTheBound) {
  constexpr uint64_t TALK_CHARS = 3000;  // more than the buffer holds
  const uint64_t bound_us = GetParam().bound_ms * MS;
  const uint64_t talk_gap_us = bound_us / TALK_CHARS;
  fake::serial_arrive(PORT, 0, std::string(TALK_CHARS + 100, 'X'), talk_gap_us);
  ExchangeEnd end = ExchangeEnd::quiet;
  EXPECT_EQ(link_exchange("", reply, PORT, ProgressOf::nothing, &end), EXCHANGE_INVALID);
  EXPECT_EQ(end, ExchangeEnd::bound);
  // As the first character after the bound comes in.
  EXPECT_GE(fake::now_us(), bound_us);
  EXPECT_LE(fake::now_us(), bound_us + talk_gap_us);
  EXPECT_EQ(text().size(), MAX_REPLY);
}

INSTANTIATE_TEST_SUITE_P(Rates, Window,
                         ::testing::Values(WindowCase{"not_set", -1, 1401, 69735},
                                           WindowCase{"at_300", 0x43, 1401, 69735},
                                           WindowCase{"at_1200", 0x83, 651, 17810},
                                           WindowCase{"at_2400", 0xA3, 526, 9155},
                                           WindowCase{"at_9600", 0xE3, 432, 2665}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, TheFirstCharacterIsAwaitedForTheWholeAnswerTime) {
  fake::serial_arrive(PORT, QUIET_END, "OK;");
  exchange("");
  EXPECT_EQ(text(), "OK;");
  fake::reset();
  fake::serial_arrive(PORT, QUIET_END + PASS, "OK;");
  exchange("");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(fake::now_us(), IDLE_LIMIT * PASS);
}

TEST_F(Exchange, FlowControlAloneIsNoReplyAndLeavesTheAnswerTime) {
  fake::serial_arrive(PORT, 0, "\x13\x11");
  fake::serial_arrive(PORT, QUIET_END - PASS, "OK;");
  exchange("");
  EXPECT_EQ(text(), "OK;");
}

TEST_F(Exchange, NulBytesDoNotResetTheIdleCount) {
  fake::serial_arrive(PORT, 0, "A");
  fake::serial_arrive(PORT, 20 * MS, std::string(1, '\0'));
  fake::serial_arrive(PORT, 40 * MS, std::string(1, '\0'));
  exchange("");
  EXPECT_EQ(text(), "A");
  // Each pass that took a NUL still counts as one idle pass.
  EXPECT_EQ(fake::now_us(), quiet_end_us() - 2 * PASS);
}

TEST_F(Exchange, SemicolonEndsReadingButTheCommandGoesOutInFull) {
  fake::serial_arrive(PORT, 0, "OK;X");
  EXPECT_EQ(exchange("ABCD"), EXCHANGE_CLEAN);
  EXPECT_EQ(text(), "OK;");
  EXPECT_EQ(fake::serial_sent_text(PORT), "ABCD");
  EXPECT_EQ(fake::now_us(), 4 * SEND_PACE_MS * MS);  // no quiet end after the last character
  EXPECT_EQ(fake::serial_untaken(PORT), 1u);
}

TEST_F(Exchange, WaitingCharactersAreTakenBeforeTheNextCharacterGoesOut) {
  // XOFF arrives while the second character's pacing delay runs: the third
  // character must not go out before XON.
  fake::serial_arrive(PORT, 4 * MS, "\x13");
  fake::serial_arrive(PORT, 1 * SEC, "\x11");
  exchange("ABC");
  const auto& sent = fake::serial_sent(PORT);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].at_us, 6 * MS);
  EXPECT_EQ(sent[2].at_us, 1 * SEC + SEND_PACE_MS * MS);
}

TEST_F(Exchange, XoffHoldsSendingWithoutTimeLimit) {
  fake::serial_add_rule(PORT, {"CUR", "\x13", 0, 0, -1, 1});
  fake::serial_arrive(PORT, 5 * SEC, "\x11");
  fake::serial_add_rule(PORT, {"CH1;", "CURV CH1:00;", 1 * MS, 1 * MS});
  EXPECT_EQ(exchange("CURV? CH1;"), EXCHANGE_CLEAN);
  EXPECT_EQ(text(), "CURV CH1:00;");
  const auto& sent = fake::serial_sent(PORT);
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[2].at_us, 9 * MS);
  EXPECT_EQ(sent[3].at_us, 5 * SEC + SEND_PACE_MS * MS);  // 'V' only after XON
  EXPECT_LT(fake::serial_wait_calls(), 100u);             // the hold is waited out, not polled
}

TEST_F(Exchange, DsrOrCtsOffHoldsTheExchangeAndKeepsTheIdleCount) {
  fake::serial_arrive(PORT, 0, "A");
  fake::serial_modem_at(PORT, 50 * MS, plat::SERIAL_DSR);  // CTS off
  fake::serial_modem_at(PORT, 3 * SEC, plat::SERIAL_DSR | plat::SERIAL_CTS);
  exchange("");
  EXPECT_EQ(text(), "A");
  // The passes before the drop still count: the exchange ends the rest of
  // the limit after the lines come back, not a whole limit later.
  EXPECT_EQ(fake::now_us(), 3 * SEC + quiet_end_us() - 50 * MS);
  for (unsigned d : fake::delays()) EXPECT_EQ(d, MODEM_WAIT_MS);
}

TEST_F(Exchange, ReplyArrivingWhileDsrIsOffIsTakenWhenItReturns) {
  fake::serial_arrive(PORT, 0, "A");
  fake::serial_modem_at(PORT, 100 * MS, 0);
  fake::serial_arrive(PORT, 1 * SEC, "B;");
  fake::serial_modem_at(PORT, 3 * SEC, plat::SERIAL_DSR | plat::SERIAL_CTS);
  exchange("");
  EXPECT_EQ(text(), "AB;");
  EXPECT_EQ(fake::now_us(), 3 * SEC);
}

TEST_F(Exchange, EscEndsTheProgramWithStatusZero) {
  fake::serial_set_modem(PORT, 0);  // waits for DSR and CTS for ever
  fake::push_key_at(1 * SEC, 'x');  // any other key is thrown away
  fake::push_key_at(2 * SEC, plat::KEY_ESC);
  try {
    exchange("A");
    FAIL() << "the exchange returned";
  } catch (const plat::ProcessEnd& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(fake::now_us(), 2 * SEC);
  EXPECT_EQ(fake::out_text() + fake::err_text(), "");
  EXPECT_EQ(fake::serial_sent_text(PORT), "");
}

TEST_F(Exchange, EscDuringAQuietEndIsSeenAtOnce) {
  fake::push_key_at(123 * MS, plat::KEY_ESC);
  EXPECT_THROW(exchange(""), plat::ProcessEnd);
  EXPECT_EQ(fake::now_us(), 123 * MS);
}

TEST_F(Exchange, XoffBeforeTheSemicolonStillLetsEscEndTheWait) {
  // Reading has ended with the semicolon, so no XON can come: only ESC is left.
  fake::serial_arrive(PORT, 1 * MS, "\x13;");
  fake::push_key_at(2 * SEC, plat::KEY_ESC);
  EXPECT_THROW(exchange("ABCDEF"), plat::ProcessEnd);
  EXPECT_EQ(fake::serial_sent_text(PORT), "A");
}

// A line that is lost ends the program at once, whatever the exchange is
// waiting for at the time: never by the idle count, never by a wait that
// has no limit.
struct LossCase {
  const char* name;
  const char* command;
  const char* arrives;  // from 1 ms on, 1 ms apart
  uint16_t modem;
  uint64_t unplug_at;
  const char* sent;  // what reached the instrument
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

constexpr uint16_t LINES_ON = plat::SERIAL_DSR | plat::SERIAL_CTS;

class LostLine : public Exchange, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LostLine, EndsTheProgramAtOnce) {
  const LossCase& c = GetParam();
  fake::serial_arrive(PORT, 1 * MS, c.arrives, 1 * MS);
  fake::serial_set_modem(PORT, c.modem);
  fake::serial_unplug_at(PORT, c.unplug_at);
  int status = -1;
  try {
    exchange(c.command);
  } catch (const plat::ProcessEnd& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 256 - 50);
  EXPECT_EQ(fake::err_text(), "Connection to instrument lost\n");
  EXPECT_EQ(fake::out_text(), "");
  EXPECT_EQ(fake::serial_sent_text(PORT), c.sent);
  EXPECT_LE(fake::serial_lost_calls(PORT), 1u) << "went on sending to a line that was gone";
  EXPECT_GE(fake::now_us(), c.unplug_at);
  EXPECT_LE(fake::now_us(), c.unplug_at + SEND_PACE_MS * MS);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, LostLine,
    ::testing::Values(LossCase{"in_the_middle_of_a_reply", "", "CURV CH1:0A1B", LINES_ON, 50 * MS, ""},
                      LossCase{"before_the_query_is_answered", "CURV? CH1;", "", LINES_ON, 100 * MS, "CURV? CH1;"},
                      LossCase{"while_dsr_and_cts_are_off", "", "", 0, 2 * SEC, ""},
                      LossCase{"while_sending", "CURV? CH1;", "", LINES_ON, 10 * MS, "CUR"},
                      LossCase{"while_xoff_holds_sending", "ABCDEF", "\x13", LINES_ON, 1 * SEC, "A"},
                      LossCase{"while_xoff_holds_sending_after_the_semicolon", "ABCDEF", "\x13;", LINES_ON, 1 * SEC,
                               "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, ALineLostAfterTheReplyEndedIsNotLookedAt) {
  fake::serial_arrive(PORT, 1 * MS, "READY;");
  fake::serial_unplug_at(PORT, 1 * SEC);
  EXPECT_EQ(exchange(""), EXCHANGE_CLEAN);
  EXPECT_EQ(text(), "READY;");
  EXPECT_LT(fake::now_us(), 1 * SEC);
}

TEST_F(Exchange, LongReplyIsCutAtTheBufferAndCountsAsRejected) {
  fake::serial_arrive(PORT, 0, std::string(MAX_REPLY + 20, 'A') + ";");
  EXPECT_EQ(exchange(""), EXCHANGE_INVALID);
  EXPECT_EQ(text(), std::string(MAX_REPLY, 'A'));
  EXPECT_EQ(fake::serial_untaken(PORT), 0u);  // read on to the semicolon all the same
}

TEST_F(Exchange, LongestCurveMessageFitsExactly) {
  std::string curve = "CURV REF1:" + std::string(MAX_REPLY - 11, '0') + ";";
  ASSERT_EQ(curve.size(), MAX_REPLY);
  fake::serial_arrive(PORT, 0, curve, 1 * MS);
  EXPECT_EQ(exchange(""), EXCHANGE_CLEAN);
  EXPECT_EQ(text(), curve);
}

}  // namespace

namespace {

// While a reply streams in, the keyboard is not asked at every poll, yet a
// key is still seen within a few milliseconds.
constexpr std::size_t STREAMED = 2000;  // characters, 1 ms apart

TEST_F(Exchange, AStreamingReplyAsksTheKeyboardLessThanOncePerCharacter) {
  fake::serial_arrive(PORT, 1 * MS, std::string(STREAMED, 'A') + ";", 1 * MS);
  EXPECT_EQ(exchange(""), EXCHANGE_CLEAN);
  EXPECT_EQ(text().size(), STREAMED + 1);
  // Every character is two status polls (the one that finds it and the one
  // that finds the line quiet again); asked at each, the keyboard would be
  // asked twice per character. The fake's wait looks at the keys once
  // per wait of its own, as the real one watches the terminal.
  EXPECT_LT(fake::key_polls() - fake::serial_wait_calls(), STREAMED / 2)
      << fake::key_polls() << " key polls, " << fake::serial_wait_calls() << " waits";
}

TEST_F(Exchange, EscWhileAReplyStreamsInIsSeenWithinAFewMilliseconds) {
  fake::serial_arrive(PORT, 1 * MS, std::string(STREAMED, 'A') + ";", 1 * MS);
  const uint64_t key_at = 1000 * MS + 500;
  fake::push_key_at(key_at, plat::KEY_ESC);
  EXPECT_THROW(exchange(""), plat::ProcessEnd);
  EXPECT_GE(fake::now_us(), key_at);
  EXPECT_LE(fake::now_us(), key_at + 6 * MS);
  EXPECT_GT(fake::serial_untaken(PORT), STREAMED / 3) << "the rest of the reply was never taken";
}

}  // namespace
