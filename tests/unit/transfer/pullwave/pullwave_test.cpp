// pullwave through the driver: the query, the file written in one piece,
// and every way the fetch fails with the output file left as it was: a reply
// cut short among them, and a line lost in the middle of one.
#include <string>

#include "driver/errors.h"
#include "link/link.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"
#include "tests/unit/transfer/transfer_fixture.h"
#include "transfer/pullwave/pullwave.h"

namespace {

using namespace scripted;

const std::string BANNER = "PULLWAVE - Q57 Series waveform transfer utility\nQ57 Series waveform utilities  Ver. 2.0\n";

class Pull : public TransferRun {
 protected:
  void SetUp() override {
    TransferRun::SetUp();
    fake::set_file("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  }
  int pull(const std::vector<std::string>& args) { return run(PULLWAVE_TOOL, args); }
};

TEST_F(Pull, WritesTheReplyToTheQueryUnchanged) {
  const std::string curve = curve_message("CH1", 256);
  answers(COM1, "CURV? CH1;", curve);
  EXPECT_EQ(pull({"ch1", "trace"}), 0);
  EXPECT_EQ(command_sent(), "CURV? CH1;");
  EXPECT_EQ(fake::file("trace.wfm"), curve);  // no line end added
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::err_text(), "");
}

TEST_F(Pull, LongestCurveMessageFromAReferenceMemory) {
  const std::string curve = curve_message("REF4", 1024);
  ASSERT_EQ(curve.size(), MAX_REPLY);
  answers(COM1, "CURV? REF4;", curve);
  EXPECT_EQ(pull({"REF4"}), 0);
  EXPECT_EQ(fake::file("REF4.wfm"), curve);
}

TEST_F(Pull, LineEndsBetweenReplyPartsVanish) {
  answers(COM1, "CURV? CH2;", "CURV CH2:0A1B\r\n2C3D;");
  EXPECT_EQ(pull({"-d", "CH2", "x"}), 0);
  EXPECT_EQ(fake::file("x.wfm"), "CURV CH2:0A1B2C3D;");
  EXPECT_EQ(fake::out_text(), BANNER);
}

TEST_F(Pull, InvalidCharactersAreDroppedAndWarnedAboutWithD) {
  answers(COM1, "CURV? REF3;", "CURV REF3:0a1B;");
  EXPECT_EQ(pull({"-d", "REF3", "x.wfm"}), 0);
  EXPECT_EQ(fake::file("x.wfm"), "CURV REF3:01B;");
  EXPECT_EQ(fake::out_text(), BANNER + "Warning:  Invalid characters received and rejected\n");
}

TEST_F(Pull, InvalidCharactersWithoutDAreDroppedSilently) {
  answers(COM1, "CURV? REF3;", "CURV REF3:0a1B;");
  EXPECT_EQ(pull({"-m", "REF3", "x.wfm"}), 0);
  EXPECT_EQ(fake::file("x.wfm"), "CURV REF3:01B;");
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::serial_control_events(COM1).size(), 1u);  // -m: DTR not dropped
}

// A transfer tool's table holds the link's letters with the link's bits,
// and no letter the link would read without knowing it.
static_assert(!takes_link_letters({{{'d', OPT_INVALID_WARNING, OptionReader::link}}}));  // no -m
static_assert(!takes_link_letters({{{'d', OPT_KEEP_DTR, OptionReader::link},
                                    {'m', OPT_INVALID_WARNING, OptionReader::link}}}));
static_assert(!takes_link_letters({{{'d', OPT_INVALID_WARNING, OptionReader::link},
                                    {'m', OPT_KEEP_DTR, OptionReader::link},
                                    {'x', 0x0001, OptionReader::link}}}));
static_assert(takes_link_letters({{{'d', OPT_INVALID_WARNING, OptionReader::link},
                                   {'m', OPT_KEEP_DTR, OptionReader::link},
                                   {'x', 0x0001, OptionReader::tool}}}));

TEST_F(Pull, OptionLetters) {
  EXPECT_EQ(parse_options(PULLWAVE_TOOL, "-dm"), OPT_INVALID_WARNING | OPT_KEEP_DTR);
  EXPECT_EQ(OPT_INVALID_WARNING, 0x0400);  // the bits the instrument's tools always had
  EXPECT_EQ(OPT_KEEP_DTR, 0x0040);
  EXPECT_EQ(pull({"-D", "CH1", "x"}), 256 + E_INVALID_OPTION);
  EXPECT_EQ(fake::serial_sent_text(COM1), "");
}

struct FailCase {
  const char* name;
  const char* settings;  // nullptr: keep the fixture's
  const char* answer;    // to "CURV? CH1;"; nullptr: silence
  uint16_t modem;
  int status;
  const char* out;  // after the banner
  const char* err;
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class PullFails : public Pull, public ::testing::WithParamInterface<FailCase> {};

// The capture of an earlier run stays as it was.
TEST_P(PullFails, LeavesTheFileAsItWas) {
  const FailCase& c = GetParam();
  if (c.settings) fake::set_file("utilset.txt", c.settings);
  if (c.answer) answers(COM1, "CURV? CH1;", c.answer);
  fake::serial_set_modem(COM1, c.modem);
  const std::string earlier = curve_message("CH1", 16);
  fake::set_file("trace.wfm", earlier);
  EXPECT_EQ(pull({"CH1", "trace"}), c.status);
  EXPECT_EQ(fake::file("trace.wfm"), earlier);
  EXPECT_EQ(fake::file_names(), (std::vector<std::string>{"utilset.txt", "trace.wfm"}));
  EXPECT_EQ(fake::out_text(), BANNER + c.out);
  EXPECT_EQ(fake::err_text(), c.err);
}

constexpr uint16_t ON = plat::SERIAL_DSR | plat::SERIAL_CTS;

INSTANTIATE_TEST_SUITE_P(
    Failures, PullFails,
    ::testing::Values(FailCase{"scope_error", nullptr, "CURV CH1:STA 2;", ON, 256 + E_SCOPE_ERROR, "",
                               "Scope error: CURV CH1:STA 2;\n"},
                      FailCase{"silence_to_the_query", nullptr, nullptr, ON, 256 + E_INCOMPLETE_REPLY, "",
                               "Incomplete reply from instrument\n"},
                      FailCase{"reply_cut_short", nullptr, "CURV CH1:0A1B2C", ON, 256 + E_INCOMPLETE_REPLY, "",
                               "Incomplete reply from instrument\n"},
                      FailCase{"cut_short_after_rejected_characters", nullptr, "CURV CH1:0a1B", ON,
                               256 + E_INCOMPLETE_REPLY, "", "Incomplete reply from instrument\n"},
                      FailCase{"only_rejected_characters", nullptr, "curvxyz", ON, 256 + E_GARBLED, "",
                               "Garbled data; check baud rates\n"},
                      FailCase{"port_not_present", "PULLWAVE=COM3,9600\r\n", nullptr, ON, 1,
                               "Comm port specified in setup environment variable \"PULLWAVE\": COM3 not available\n",
                               "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"},
                      FailCase{
                          "baud_without_rate", "PULLWAVE=COM1,4800\r\n", nullptr, ON, 256 + E_PLOTTER_SETUP, "",
                          "Missing or illegal plotter setup; Run setup utility. PULLWAVE: baud rate 4800 is not AUTO, "
                          "300, 1200, 2400 or 9600\n"},
                      FailCase{"handshake", nullptr, nullptr, plat::SERIAL_DSR, 256 + E_HANDSHAKE, "",
                               "Comm port handshake error; check connection\n"
                               "COM1: no handshake: DSR on, CTS off (check the cable)\n"},
                      FailCase{"auto_search_fails", "PULLWAVE=AUTO,300\r\n", nullptr, ON, 256 + E_NO_INSTRUMENT, "",
                               "Can't find instrument\n"
                               "COM1: no answer at 300 baud\n"
                               "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n"
                               "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"
                               "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The instrument's line goes in the middle of its reply: the run ends as
// soon as the loss shows, not once the idle passes have run out.
TEST_F(Pull, LineLostInTheMiddleOfTheReplyEndsAtOnce) {
  fake::SerialRule vanishes{"CURV? CH1;", "CURV CH1:0A1B", ANSWER_DELAY_US, CHAR_GAP_US};
  vanishes.whole = true;
  vanishes.unplug = true;
  fake::serial_add_rule(COM1, vanishes);
  EXPECT_EQ(pull({"-d", "CH1", "trace"}), 256 + E_CONNECTION_LOST);
  EXPECT_FALSE(fake::file_exists("trace.wfm"));
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::err_text(), "Connection to instrument lost\n");
  const uint64_t query_sent = fake::serial_sent(COM1).back().at_us;
  const uint64_t lost_at = query_sent + ANSWER_DELAY_US + 13 * CHAR_GAP_US;
  EXPECT_EQ(fake::now_us(), lost_at);
}

TEST_F(Pull, WithoutSettingsFileThePortAndRateAreSearched) {
  fake::remove_file("utilset.txt");
  fake::set_present_ports({false, true, false, false});  // COM1 is not present
  answers_ready(1, INIT_2400);
  answers(1, "CURV? CH1;", "CURV CH1:00;");
  EXPECT_EQ(pull({"CH1", "t"}), 0);
  EXPECT_EQ(fake::file("t.wfm"), "CURV CH1:00;");
  ASSERT_FALSE(fake::serial_inits(1).empty());
  EXPECT_EQ(fake::serial_inits(1).back().init_byte, INIT_2400);
}

TEST_F(Pull, EscDuringTheQueryEndsWithStatusZeroAndNoFile) {
  // Its characters come slowly, but each within the quiet window at 9600.
  fake::SerialRule slow{"CURV? CH1;", "CURV CH1:0", ANSWER_DELAY_US, 30 * MS};
  slow.whole = true;
  fake::serial_add_rule(COM1, slow);
  fake::push_key_at(1 * SEC, plat::KEY_ESC);
  EXPECT_EQ(pull({"CH1", "trace"}), 0);
  EXPECT_FALSE(fake::file_exists("trace.wfm"));
  EXPECT_EQ(fake::file_names(), std::vector<std::string>{"utilset.txt"});
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::err_text(), "");
}

}  // namespace
