// pushwave through the driver: the command built from the file's first
// line, the first-line rule, and the reports that end the store, a lost
// line among them.
#include <string>

#include "driver/errors.h"
#include "link/link.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"
#include "tests/unit/transfer/transfer_fixture.h"
#include "transfer/pushwave/pushwave.h"

namespace {

using namespace scripted;

const std::string BANNER = "PUSHWAVE - Q57 Series waveform transfer utility\nQ57 Series waveform utilities  Ver. 2.0\n";

class Push : public TransferRun {
 protected:
  void SetUp() override {
    TransferRun::SetUp();
    fake::set_file("utilset.txt", "PUSHWAVE=COM1,9600\r\n");
  }
  int push(const std::vector<std::string>& args) { return run(PUSHWAVE_TOOL, args); }
};

struct CommandCase {
  const char* name;
  std::string file;  // bytes on disk
  const char* target;
  std::string command;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class PushCommand : public Push, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(PushCommand, ReplacesThePreambleWithTheTarget) {
  fake::set_file("trace.wfm", GetParam().file);
  EXPECT_EQ(push({GetParam().target, "trace"}), 0);
  EXPECT_EQ(command_sent(), GetParam().command);
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::err_text(), "");
}

const std::string CH1_CURVE = curve_message("CH1", 16);
const std::string REF1_CURVE = curve_message("REF1", 16);
const std::string CH1_LONGEST = curve_message("CH1", 1024);   // 2076 characters
const std::string REF_LONGEST = curve_message("REF1", 1024);  // 2077 characters

INSTANTIATE_TEST_SUITE_P(
    Files, PushCommand,
    ::testing::Values(CommandCase{"from_a_channel", CH1_CURVE, "REF2", "CURV REF2" + CH1_CURVE.substr(8)},
                      CommandCase{"from_a_reference", REF1_CURVE, "REF3", "CURV REF3" + REF1_CURVE.substr(9)},
                      CommandCase{"cr_lf_sent_as_lf", CH1_CURVE + "\r\n", "REF4",
                                  "CURV REF4" + CH1_CURVE.substr(8) + "\n"},
                      CommandCase{"first_line_only", CH1_CURVE + "\r\nCURV CH2:99;\r\n", "REF1",
                                  "CURV REF1" + CH1_CURVE.substr(8) + "\n"},
                      CommandCase{"location_unchecked", "CURV XY9:12;", "REF1", "CURV REF1:12;"},
                      CommandCase{"longest_channel_curve", CH1_LONGEST, "REF2", "CURV REF2" + CH1_LONGEST.substr(8)},
                      // One character longer than the buffer with its line end: the
                      // line end is what is left off.
                      CommandCase{"longest_channel_curve_with_cr_lf", CH1_LONGEST + "\r\n", "REF2",
                                  "CURV REF2" + CH1_LONGEST.substr(8)},
                      CommandCase{"longest_reference_curve_with_cr_lf", REF_LONGEST + "\r\n", "REF2",
                                  "CURV REF2" + REF_LONGEST.substr(9)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Push, CommandGoesOutAtTheLinksPace) {
  fake::set_file("trace.wfm", "CURV CH1:12;");
  EXPECT_EQ(push({"REF2", "trace"}), 0);
  const auto& sent = fake::serial_sent(COM1);
  ASSERT_EQ(sent.size(), 3u + 13u);
  for (std::size_t i = 4; i < sent.size(); ++i) EXPECT_EQ(sent[i].at_us - sent[i - 1].at_us, SEND_PACE_MS * MS);
}

struct RefusedCase {
  const char* name;
  std::string file;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PushRefused : public Push, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PushRefused, NotWaveformDataAfterTheInstrumentWasFound) {
  fake::set_file("trace.wfm", GetParam().file);
  EXPECT_EQ(push({"REF1", "trace"}), 256 + E_NOT_WAVEFORM);
  EXPECT_EQ(fake::err_text(), "Input file not waveform data\n");
  EXPECT_EQ(fake::serial_sent_text(COM1), "\x11;;");  // handshake only
}

INSTANTIATE_TEST_SUITE_P(Files, PushRefused,
                         ::testing::Values(RefusedCase{"empty_file", ""}, RefusedCase{"no_colon", "CURV CH1 12;"},
                                           RefusedCase{"colon_fifth", "CURV:CH1:12;"},
                                           RefusedCase{"colon_eleventh", "CURV REF12:1;"},
                                           RefusedCase{"colon_on_second_line", "CURV CH1\r\n:12;"},
                                           // Longer than any curve the instrument sends: no room
                                           // for the command, and nothing is cut from the curve.
                                           RefusedCase{"channel_line_too_long", CH1_LONGEST + "0;"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Push, InvalidCharactersInTheReplyAreWarnedAboutWithD) {
  fake::set_file("trace.wfm", "CURV CH1:12;");
  answers(COM1, "CURV REF1:12;", "stored;");
  EXPECT_EQ(push({"-d", "REF1", "trace"}), 0);
  EXPECT_EQ(fake::out_text(), BANNER + "Warning - Invalid characters received and rejected\n");
}

TEST_F(Push, ReplyIsNeverJudged) {
  fake::set_file("trace.wfm", "CURV CH1:12;");
  answers(COM1, "CURV REF1:12;", "STA ERROR;");
  EXPECT_EQ(push({"REF1", "trace"}), 0);
  EXPECT_EQ(fake::out_text(), BANNER);
}

// A PUSHWAVE= entry that names no usable port or rate ends the store
// before anything is sent.
struct EntryCase {
  const char* name;
  const char* entry;
  int status;
  std::string err;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class PushEntry : public Push, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PushEntry, EndsTheStore) {
  fake::set_file("utilset.txt", GetParam().entry);
  fake::set_file("trace.wfm", "CURV CH1:12;");
  EXPECT_EQ(push({"REF1", "trace"}), GetParam().status);
  EXPECT_EQ(fake::err_text(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PushEntry,
    ::testing::Values(EntryCase{"PortNotPresentIsError58", "PUSHWAVE=COM3,4800\r\n", 198,
                                "Comm port not available; check setup entry PUSHWAVE: COM3\n"
                                "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"},
                      EntryCase{"BaudWithoutRateIsError57", "PUSHWAVE=COM1,4800\r\n", 199,
                                "Missing or illegal plotter setup; Run setup utility. PUSHWAVE: baud rate 4800 is "
                                "not AUTO, 300, 1200, 2400 or 9600\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Push, OnlyTheFirstMatchingFileIsSent) {
  fake::set_file("b.wfm", "CURV CH1:BB;");
  fake::set_file("a.wfm", "CURV CH2:AA;");
  EXPECT_EQ(push({"REF1", "*.wfm"}), 0);
  EXPECT_EQ(command_sent(), "CURV REF1:BB;");
}

// The instrument's line goes while the store is on its way, or while its
// answer is awaited: the run ends as soon as the loss shows, and nothing
// more is sent to a line that is gone.
struct LossCase {
  const char* name;
  const char* lost_after;  // what was sent when the line went
  bool whole;              // the whole command: the loss comes while listening
  std::string sent;        // after the handshake
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class PushLoss : public Push, public ::testing::WithParamInterface<LossCase> {};

TEST_P(PushLoss, EndsWithConnectionLost) {
  const LossCase& c = GetParam();
  fake::set_file("trace.wfm", "CURV CH1:0102030405;");
  fake::SerialRule vanishes{c.lost_after, "", ANSWER_DELAY_US};
  vanishes.whole = c.whole;
  vanishes.unplug = true;
  fake::serial_add_rule(COM1, vanishes);
  EXPECT_EQ(push({"REF1", "trace"}), 256 + E_CONNECTION_LOST);
  EXPECT_EQ(fake::out_text(), BANNER);
  EXPECT_EQ(fake::err_text(), "Connection to instrument lost\n");
  EXPECT_EQ(command_sent(), c.sent);
  EXPECT_LE(fake::serial_lost_calls(COM1), 1u) << "went on sending to a line that was gone";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PushLoss,
    ::testing::Values(LossCase{"while_the_store_goes_out", "CURV REF1:0102", false, "CURV REF1:0102"},
                      LossCase{"while_its_answer_is_awaited", "CURV REF1:0102030405;", true, "CURV REF1:0102030405;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Push, LinkFailureComesBeforeTheFileIsRead) {
  fake::set_file("trace.wfm", "");
  fake::serial_set_modem(COM1, 0);
  EXPECT_EQ(push({"REF1", "trace"}), 256 + E_HANDSHAKE);
}

}  // namespace
