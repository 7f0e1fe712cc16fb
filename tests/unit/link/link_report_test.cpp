// What a failed connect says about each port after its message, and the
// note on a port field the link does not know.
#include <gtest/gtest.h>

#include <string>

#include "driver/errors.h"
#include "link/link.h"
#include "link/link_report.h"
#include "platform/fake/fake.h"
#include "platform/fake/fake_trace_file.h"
#include "platform/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;

constexpr LinkReports PULL_LIKE{"warning\n", PortReport::message_exit_1, 0, {"port ", " absent\n"}, {"baud ", "?"}};
constexpr LinkReports PUSH_LIKE{
    "warning\n", PortReport::fatal_error, E_PORT_NOT_PRESENT, {"PUSHWAVE: ", ""}, {"PUSHWAVE: baud ", ""}};

constexpr const char* NO_COM2 = "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n";
constexpr const char* NO_COM3 = "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n";
constexpr const char* NO_COM4 = "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n";

class Diagnosis : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    link_report_reset();
  }
  void TearDown() override {
    link_report_reset();
    fake::reset();
  }

  void entry(const std::string& value) { fake::set_file("utilset.txt", "PULLWAVE=" + value + "\r\n"); }

  // The connect and the end of the run, as a tool's main has them; the
  // exit status, or -1 when the connect returned.
  int connect(const LinkReports& reports = PULL_LIKE) {
    int status = -1;
    try {
      link_connect("PULLWAVE=", 0, reports);
    } catch (const plat::ProcessEnd& e) {
      status = e.status;
    }
    link_run_end(status < 0 ? 0 : status);
    return status;
  }
};

TEST_F(Diagnosis, ANamedDeviceThatIsMissingGivesTheSystemsReason) {
  fake::serial_set_port_info(2, plat::PortState::no_device, "/nonexistent", "No such file or directory");
  entry("COM3,9600");
  EXPECT_EQ(connect(), 1);
  EXPECT_EQ(fake::out_text(), "port COM3 absent\n");
  EXPECT_EQ(fake::err_text(), "COM3 /nonexistent: no device (No such file or directory)\n");
}

TEST_F(Diagnosis, ABusyPortIsInUseByAnotherProgram) {
  fake::serial_set_port_info(0, plat::PortState::busy, "/dev/ttyUSB0");
  entry("COM1,9600");
  EXPECT_EQ(connect(PUSH_LIKE), 256 + E_PORT_NOT_PRESENT);
  EXPECT_EQ(fake::err_text(),
            "Comm port not available; check setup entry PUSHWAVE: COM1\n"
            "COM1 /dev/ttyUSB0: in use by another program\n");
}

TEST_F(Diagnosis, EveryPortOfTheSearchHasItsLine) {
  fake::set_present_ports({true, false, false, false});
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
  fake::serial_set_port_info(1, plat::PortState::permission_denied, "/dev/ttyUSB1", "Permission denied");
  entry("AUTO,AUTO");
  EXPECT_EQ(connect(), 256 + E_NO_INSTRUMENT);
  EXPECT_EQ(fake::err_text(), std::string("Can't find instrument\n") +
                                  "COM1 /dev/ttyUSB0: no answer at 9600, 2400, 1200 or 300 baud\n"
                                  "COM2 /dev/ttyUSB1: permission denied (is the user in the dialout group?)\n" +
                                  NO_COM3 + NO_COM4);
}

TEST_F(Diagnosis, AGarbledReplyNamesItsRate) {
  fake::set_present_ports({true, false, false, false});
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyS0");
  answers_ready(0, -1, "HELLO;");
  entry("COM1,9600");
  EXPECT_EQ(connect(), 256 + E_GARBLED);
  EXPECT_EQ(fake::err_text(),
            "Garbled data; check baud rates\n"
            "COM1 /dev/ttyS0: garbled reply at 9600 baud (check the baud rate)\n");
}

TEST_F(Diagnosis, GarbledAtSomeRatesAndSilentAtOthers) {
  fake::set_present_ports({true, false, false, false});
  answers_ready(0, INIT_2400, "HELLO;");
  entry("COM1,AUTO");
  EXPECT_EQ(connect(), 256 + E_NO_RESPONSE);
  EXPECT_EQ(fake::err_text(),
            "No response from instrument\n"
            "COM1: garbled reply at 2400 baud (check the baud rate); no answer at 9600, 1200 or 300 baud\n");
}

TEST_F(Diagnosis, HandshakeLinesThatAreOff) {
  fake::set_present_ports({true, false, false, false});
  fake::serial_set_modem(0, plat::SERIAL_DSR);
  entry("COM1,9600");
  EXPECT_EQ(connect(), 256 + E_HANDSHAKE);
  EXPECT_EQ(fake::err_text(),
            "Comm port handshake error; check connection\n"
            "COM1: no handshake: DSR on, CTS off (check the cable)\n");
}

TEST_F(Diagnosis, APortThatFailedWhenInitialisedGivesItsReason) {
  fake::set_present_ports({true, false, false, false});
  fake::serial_set_port_info(0, plat::PortState::failed, "/dev/ttyUSB0", "Input/output error");
  entry("COM1,9600");
  EXPECT_EQ(connect(), 256 + E_NO_RESPONSE);
  EXPECT_EQ(fake::err_text(), "No response from instrument\nCOM1 /dev/ttyUSB0: Input/output error\n");
}

TEST_F(Diagnosis, AConnectThatSucceedsSaysNothing) {
  fake::set_present_ports({true, true, false, false});
  answers_ready(1, INIT_9600);
  entry("AUTO,AUTO");
  EXPECT_EQ(connect(), -1);
  EXPECT_EQ(fake::err_text(), "");
}

// A device path as the port: the entry does not fit its slots, so the
// search runs as without an entry; the note comes after everything else.
TEST_F(Diagnosis, ADevicePathAsThePortIsNotedAtTheEnd) {
  entry("/dev/ttyUSB0,9600");
  EXPECT_EQ(connect(), 256 + E_NO_INSTRUMENT);
  EXPECT_EQ(fake::err_text(), std::string("Can't find instrument\n") +
                                  "COM1: no device (set UTILCOM1, or a UTILCOM1= line in the settings file)\n" +
                                  NO_COM2 + NO_COM3 + NO_COM4 +
                                  "PULLWAVE: the port \"/dev/ttyUSB0\" is not AUTO or COM1 to COM4; to use that "
                                  "device, set UTILCOM1=/dev/ttyUSB0 (or put a UTILCOM1= line in the settings file) "
                                  "and name COM1\n");
}

TEST_F(Diagnosis, ADevicePathAsThePortOfARunThatSucceeds) {
  fake::set_present_ports({true, false, false, false});
  answers_ready(0, INIT_9600);
  entry("/dev/ttyUSB0,9600");
  EXPECT_EQ(connect(), -1);
  EXPECT_EQ(fake::out_text(), "");
  EXPECT_EQ(fake::err_text(),
            "PULLWAVE: the port \"/dev/ttyUSB0\" is not AUTO or COM1 to COM4; to use that device, set "
            "UTILCOM1=/dev/ttyUSB0 (or put a UTILCOM1= line in the settings file) and name COM1\n");
}

TEST_F(Diagnosis, AShortUnknownPortFollowsTheToolsMessage) {
  fake::set_present_ports({true, false, false, false});
  entry("LPT1,9600");
  EXPECT_EQ(connect(), 1);
  EXPECT_EQ(fake::out_text(), "port LPT1 absent\n");
  EXPECT_EQ(fake::err_text(),
            "PULLWAVE: the port \"LPT1\" is not AUTO or COM1 to COM4; to use that device, set UTILCOM1=LPT1 (or put "
            "a UTILCOM1= line in the settings file) and name COM1\n");
}

TEST_F(Diagnosis, KnownPortValuesAreNotNoted) {
  for (const char* value : {"auto,9600", "com4,9600", "COM1,9600"}) {
    fake::reset();
    link_report_reset();
    entry(value);
    connect();
    EXPECT_EQ(fake::err_text().find("is not AUTO"), std::string::npos) << value;
  }
}

}  // namespace
