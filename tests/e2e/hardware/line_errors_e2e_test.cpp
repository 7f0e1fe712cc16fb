// pullwave and pushwave over the model's line errors, its two unplugs and a
// cdc-acm device's modem lines, as the link sees them: a far end at another
// rate, whose replies the simulator sends as text (the worst case: only
// the framing errors tell them from data), takes the link's path for
// invalid characters on every driver that passes the errors on; a break or
// an overrun in the middle of a reply is warned of with -d where the driver
// shows it; an adapter pulled out ends the run as a lost connection
// whether its reads fail or return 0; and a cdc-acm device's DSR is what
// its notifications last said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/transfer_session.h"
#include "tests/support/wave_text.h"

namespace {

constexpr const char* FIXED_9600 = "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n";
// Far beyond a run's second or two; a run that loops ends here instead.
constexpr unsigned RUN_LIMIT_S = 30;
constexpr int LOST_STATUS = 256 - 50;
constexpr const char* LOST = "Connection to instrument lost\n";

std::vector<std::string> with_profile(const char* profile, std::vector<std::string> statements) {
  statements.insert(statements.begin(), std::string("profile ") + profile);
  return statements;
}

// What the same simulator (the same seed) answers CH1 with on a clean line.
std::string clean_reply() {
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  RunResult pull = session.run("pullwave", {"CH1", "t"});
  EXPECT_EQ(pull.status, 0) << pull.err;
  return session.dir().exists("t.wfm") ? session.dir().read("t.wfm") : "";
}

// Any number of characters, in one place.
constexpr std::size_t SOME = 0;

// True when got is want with `missing` characters (SOME: at least one)
// left out in one place.
bool one_gap(const std::string& want, const std::string& got, std::size_t missing) {
  if (missing == SOME && got.size() < want.size()) missing = want.size() - got.size();
  if (got.size() + missing != want.size()) return false;
  std::size_t head = 0;
  while (head < got.size() && got[head] == want[head]) ++head;
  return want.compare(head + missing, std::string::npos, got, head) == 0;
}

class FarEndAtAnotherRate : public testing::TestWithParam<const char*> {};

// The line at 9600, the far end at 2400: every character comes with a
// framing error, which a pull takes as the link's garbled line, however
// plain the text those characters seem to hold.
TEST_P(FarEndAtAnotherRate, TakesTheInvalidCharacterPath) {
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  session.set_time_limit(RUN_LIMIT_S);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", with_profile(GetParam(), {"far-rate 2400"}));
  RunResult pull = session.run("pullwave", {"-d", "CH1", "t"}, model.env());
  EXPECT_EQ(pull.status, 256 - 54) << pull.err;
  EXPECT_EQ(pull.out, pull_heading() + PULL_WARNING + PULL_WARNING);
  EXPECT_EQ(pull.err, "Garbled data; check baud rates\n");
  EXPECT_FALSE(session.dir().exists("t.wfm"));
}

std::string profile_name(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return "Profile" + name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, FarEndAtAnotherRate, testing::Values("16550", "generic", "ftdi", "cp210x", "cdc-acm"),
                         profile_name);

// A line error in the middle of a reply: the characters it cost, and
// those that came with its error bits, are missing from what is stored,
// and -d warns of it where the driver lets the link see it.
struct MidReplyCase {
  const char* name;
  const char* profile;
  const char* event;
  std::size_t missing;
  bool warned;
};
void PrintTo(const MidReplyCase& c, std::ostream* os) { *os << c.name; }

class MidReplyError : public testing::TestWithParam<MidReplyCase> {};

TEST_P(MidReplyError, CostsItsCharactersAndIsWarnedOfWhereItShows) {
  const MidReplyCase& c = GetParam();
  const std::string clean = clean_reply();
  ASSERT_FALSE(clean.empty());
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  session.set_time_limit(RUN_LIMIT_S);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", with_profile(c.profile, {std::string("at received 500 ") + c.event}));
  RunResult pull = session.run("pullwave", {"-d", "CH1", "t"}, model.env());
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, pull_heading() + (c.warned ? PULL_WARNING : ""));
  ASSERT_TRUE(session.dir().exists("t.wfm"));
  EXPECT_TRUE(one_gap(clean, session.dir().read("t.wfm"), c.missing)) << session.dir().read("t.wfm");
  EXPECT_EQ(events_of(model.log("uart"), "error").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Events, MidReplyError,
                         testing::Values(
                             // The break stands for the character it cut.
                             MidReplyCase{"BreakOn16550", "16550", "break", 1, true},
                             MidReplyCase{"BreakOnFtdi", "ftdi", "break", 1, true},
                             MidReplyCase{"BreakOnCdcAcm", "cdc-acm", "break", 1, true},
                             MidReplyCase{"FramingErrorOn16550", "16550", "framing", 1, true},
                             // cdc-acm counts it without marking its character: every word of
                             // the read it came in counts as invalid.
                             MidReplyCase{"FramingErrorOnCdcAcm", "cdc-acm", "framing", SOME, true},
                             // An overrun is shown by the driver's counts alone, on the first
                             // character read after the 3 it lost; a PL2303 keeps none, and what
                             // it lost goes unseen.
                             MidReplyCase{"OverrunOn16550", "16550", "overrun 3", 4, true},
                             MidReplyCase{"OverrunOnCp210x", "cp210x", "overrun 3", 4, true},
                             MidReplyCase{"OverrunOnCdcAcm", "cdc-acm", "overrun 3", 4, true},
                             MidReplyCase{"OverrunOnPl2303", "generic", "overrun 3", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An adapter pulled out in the middle of a reply or of a store: whether
// its reads fail with EIO or return 0 (the file hung up), the run ends at
// once as a lost connection, and stores nothing.
struct UnplugCase {
  const char* name;
  const char* program;
  const char* event;
};
void PrintTo(const UnplugCase& c, std::ostream* os) { *os << c.name; }

class Unplugged : public testing::TestWithParam<UnplugCase> {};

TEST_P(Unplugged, IsALostConnection) {
  const UnplugCase& c = GetParam();
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  session.set_time_limit(RUN_LIMIT_S);
  session.dir().write("w.wfm", ch1_wave(std::vector<int>(200, 0x80)));
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {c.event});
  const bool pull = std::string(c.program) == "pullwave";
  RunResult run = session.run(
      c.program, pull ? std::vector<std::string>{"CH1", "t"} : std::vector<std::string>{"REF1", "w"}, model.env());
  EXPECT_EQ(run.status, LOST_STATUS) << run.err;
  EXPECT_EQ(run.err, LOST);
  EXPECT_FALSE(session.dir().exists("t.wfm"));
  EXPECT_EQ(events_of(model.log("uart"), "unplug").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, Unplugged,
                         testing::Values(UnplugCase{"PullReadsFail", "pullwave", "at received 500 unplug"},
                                         UnplugCase{"PullReadsReturnZero", "pullwave",
                                                    "at received 500 unplug hung-up"},
                                         UnplugCase{"StoreWritesFail", "pushwave", "at sent 100 unplug"},
                                         UnplugCase{"StoreHungUp", "pushwave", "at sent 100 unplug hung-up"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cdc-acm device's DSR is what its serial-state notifications last said,
// and its CTS always on: a device that never notifies fails the handshake
// whatever its lines, its line saying that it reports no modem lines and
// how to run it without the DSR check (UTILNODSR=1, off by default); one
// without CTS passes it. The port is named as the driver names its devices
// (ttyACM0, here a link to the simulator's line).
struct AcmLinesCase {
  const char* name;
  std::vector<std::string> statements;
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  std::string err;  // DEVICE stands for COM1's device
};
void PrintTo(const AcmLinesCase& c, std::ostream* os) { *os << c.name; }

class CdcAcmHandshake : public testing::TestWithParam<AcmLinesCase> {};

TEST_P(CdcAcmHandshake, SeesTheLinesTheDriverReports) {
  const AcmLinesCase& c = GetParam();
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  session.set_time_limit(RUN_LIMIT_S);
  const std::string acm = session.dir().file("ttyACM0");
  ASSERT_EQ(symlink(sim.far_end().c_str(), acm.c_str()), 0);
  HardwareModel model(session.dir());
  model.uart(acm, "uart", with_profile("cdc-acm", c.statements));
  std::vector<std::pair<std::string, std::string>> env = model.env();
  env.emplace_back("UTILCOM1", acm);
  env.insert(env.end(), c.env.begin(), c.env.end());
  RunResult pull = session.run("pullwave", {"CH1", "t"}, env);
  EXPECT_EQ(pull.status, c.status) << pull.err;
  EXPECT_EQ(pull.err, with_device(c.err, acm));
  EXPECT_EQ(session.dir().exists("t.wfm"), c.status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, CdcAcmHandshake,
    testing::Values(AcmLinesCase{"NeverNotified",
                                 {"notify never"},
                                 {},
                                 256 - 52,
                                 "Comm port handshake error; check connection\nCOM1 DEVICE: no handshake: DSR off, "
                                 "CTS on (a USB modem device that reports no modem lines: to run it without the DSR "
                                 "check, set UTILNODSR=1)\n"},
                    AcmLinesCase{"NeverNotifiedRunWithoutTheDsrCheck", {"notify never"}, {{"UTILNODSR", "1"}}, 0, ""},
                    AcmLinesCase{"NotifiedWithoutCts", {"lines dsr dcd"}, {}, 0, ""},
                    AcmLinesCase{"NotifiedAtOpenOnly", {"notify at-open"}, {}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// DSR drops for 300 ms in the middle of a store. A device that notifies
// the change holds the sender as a UART's DSR does; one that notified only
// when the port opened still reads DSR on, and the store goes on.
class CdcAcmDsrDrop : public testing::TestWithParam<const char*> {};

TEST_P(CdcAcmDsrDrop, HoldsTheStoreOnlyWhenTheDeviceNotifiesIt) {
  const std::string notify = GetParam();
  SimProcess sim({"--paced"});
  TransferSession session(sim, FIXED_9600);
  session.set_time_limit(RUN_LIMIT_S);
  session.dir().write("w.wfm", ch1_wave(std::vector<int>(60, 0x80)));
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", with_profile("cdc-acm", {"notify " + notify, "at sent 40 lines cts dcd for 300"}));
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  ASSERT_EQ(push.status, 0) << push.err;
  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> drops = events_of(log, "lines");
  ASSERT_EQ(drops.size(), 1u);
  int handed_while_off = 0;
  for (const ModelEvent& e : events_of(log, "write"))
    if (e.us >= drops[0].us && e.us < drops[0].us + 300000) ++handed_while_off;
  if (notify == "on-change")
    EXPECT_LE(handed_while_off, 1);
  else
    EXPECT_GT(handed_while_off, 10) << "the link saw a DSR the device never notified";
}

INSTANTIATE_TEST_SUITE_P(Notify, CdcAcmDsrDrop, testing::Values("on-change", "at-open"), [](const auto& info) {
  return std::string(info.param) == "on-change" ? "OnChange" : "AtOpen";
});

}  // namespace
