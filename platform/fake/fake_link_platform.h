// Control of what the fake says stands behind each serial port, and of the
// file the link's trace is appended to.
//
// Provisional: the platform's own fake of port discovery replaces the port
// part of this when it comes.
#pragma once
#include <string>

#include "platform/serial.h"

namespace fake {

// What plat::serial_port_info reports for a port from now on. Without it a
// port reads as present when the fake's serial table has an address in its
// slot and as no_device otherwise, with no device name.
void set_port_info(int port, plat::PortState state, const std::string& device = "", const std::string& reason = "");

// Back to no scripted port information and no refused files; fake::reset
// calls it, which also keeps this part of the fake in every test program.
void reset_link_platform();

// Appending to path fails from now on (until reset).
void refuse_append(const std::string& path);
// How often plat::append_to_file was called.
unsigned append_calls();

}  // namespace fake
