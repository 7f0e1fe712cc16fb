// The serial devices that the settings file names: a line UTILCOMn=path
// gives COMn its device where the environment variable UTILCOMn is unset.
#pragma once

// Reads the UTILCOM1= to UTILCOM4= lines and hands each device (or that
// there is none) to the serial service, before the ports are looked at.
// An empty value means the port is absent, as an empty variable does.
void take_port_settings();

// True when a device path of the run's own choosing (the trace, a printer
// port's file) names one of the run's own files: an input, the output (also
// by its place while it is not there yet), the new file the output is being
// written to, or the settings file. Writing there would change that file.
bool names_file_of_run(const char* path);
