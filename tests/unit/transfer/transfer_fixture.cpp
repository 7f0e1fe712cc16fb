#include "tests/unit/transfer/transfer_fixture.h"

#include <cstdio>

#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"

std::string curve_message(const std::string& location, int samples) {
  char count[5];
  std::snprintf(count, sizeof count, "%04X", samples);
  std::string body = "0A1B2C3D4E" + std::string("01") + count;
  for (int i = 0; i < samples; ++i) {
    char sample[3];
    std::snprintf(sample, sizeof sample, "%02X", (i * 7) & 0xFF);
    body += sample;
  }
  return "CURV " + location + ":" + body + "5A;";
}

void TransferRun::SetUp() {
  fake::reset();
  fake::set_present_ports({true, false, false, false});
  scripted::answers_ready(COM1, scripted::INIT_9600);
}

void TransferRun::TearDown() { fake::reset(); }

int TransferRun::run(const ToolDescriptor& tool, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"tool"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    run_tool(tool, static_cast<int>(words.size()), argv.data());
  } catch (const plat::ProcessEnd& e) {
    return e.status;
  }
  ADD_FAILURE() << "run_tool returned";
  return -1;
}

std::string TransferRun::command_sent() const {
  std::string sent = fake::serial_sent_text(COM1);
  const std::string handshake = "\x11;;";
  if (sent.compare(0, handshake.size(), handshake) != 0) return "(no handshake) " + sent;
  return sent.substr(handshake.size());
}
