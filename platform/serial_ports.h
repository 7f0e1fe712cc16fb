// What the systems' port tables share: the devices that settings lines
// name, and how a port's verdict is written down.
#pragma once
#include "platform/serial.h"

namespace plat::serial_ports {

// The device a UTILCOMn= settings line names for the port ("" for no
// port), nullptr when no line does; see serial_set_configured_device.
const char* configured_device(int port);

void set_device(PortInfo& info, const char* device);
void set_state(PortInfo& info, PortState state, const char* reason);

}  // namespace plat::serial_ports
