// A scripted instrument for the fake serial ports: the few answers that the
// link's handshake and the transfer tools' commands need.
#pragma once
#include <cstdint>
#include <string>

#include "tests/support/fake/fake_serial.h"

namespace scripted {

constexpr uint64_t MS = 1000;
constexpr uint64_t SEC = 1000 * MS;
constexpr uint64_t CHAR_GAP_US = 1 * MS;  // about 9600 baud
constexpr uint64_t ANSWER_DELAY_US = 2 * MS;

// Initialisation bytes of the four rates of the link (8N1).
constexpr uint8_t INIT_300 = 0x43;
constexpr uint8_t INIT_1200 = 0x83;
constexpr uint8_t INIT_2400 = 0xA3;
constexpr uint8_t INIT_9600 = 0xE3;
constexpr uint8_t INIT_FIRST = 0x03;

// Answers the command ";" alone with reply while the port runs at the rate
// of init_byte (-1: any).
inline void answers_ready(int port, int init_byte, const std::string& reply = "READY;") {
  fake::SerialRule rule{";", reply, ANSWER_DELAY_US, CHAR_GAP_US, init_byte};
  rule.whole = true;
  fake::serial_add_rule(port, rule);
}

// Answers the whole command with reply, at any rate.
inline void answers(int port, const std::string& command, const std::string& reply) {
  fake::SerialRule rule{command, reply, ANSWER_DELAY_US, CHAR_GAP_US};
  rule.whole = true;
  fake::serial_add_rule(port, rule);
}

}  // namespace scripted
