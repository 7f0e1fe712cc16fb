// The serial devices that the settings file names: a line UTILCOMn=path
// gives COMn its device where the environment variable UTILCOMn is unset.
#pragma once

// Reads the UTILCOM1= to UTILCOM4= lines and hands each device (or that
// there is none) to the serial service, before the ports are looked at.
// An empty value means the port is absent, as an empty variable does.
void take_port_settings();
