// What the systems' port tables share: the devices that settings lines
// name, how a port's verdict is written down, and which port is open.
#pragma once
#include "platform/serial.h"

namespace plat::serial_ports {

// What names each port's device, before any settings line.
constexpr const char* DEVICE_ENV[SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};

// The device a UTILCOMn= settings line names for the port ("" for no
// port), nullptr when no line does; see serial_set_configured_device.
const char* configured_device(int port);

void set_device(PortInfo& info, const char* device);
void set_state(PortInfo& info, PortState state, const char* reason);

// The verdict of the port table on a port in range, for the system to
// write down as it judges and opens the port's device.
PortInfo& port_info(int port);
// True when the port's device is open, opened now if the port is present,
// which closes whichever other port was open; false when the port is
// absent or would not open (its verdict says why).
bool use_port(int port);
// Closes every device, so that the next use finds each port anew.
void close_ports();

// Each system's own.
// Judges the device of every port without opening it, writing each verdict
// into port_info.
void judge_devices();
// Opens the device of a present port; false, with the reason in its
// verdict, when it will not open.
bool open_device(int port);
// Closes the device of a port that is open.
void close_device(int port);

}  // namespace plat::serial_ports
