// The instrument for Python: one connection through the link as pullwave
// and pushwave make it, then any number of fetches and stores over it,
// with the GIL let go while the line is busy.
#pragma once
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "python/waveform_data.h"

namespace q57py {

// Connects as a transfer program does, from a port value (AUTO, COM1 to
// COM4) and a baud value (AUTO, 300, 1200, 2400, 9600); returns the port.
int connect_instrument(const std::string& port_value, const std::string& baud_value);
// Every location in turn over the connected port. progress, unless None,
// is called as progress(location, characters, expected) at every character
// of a reply (expected 0 until the reply tells its length).
std::vector<WaveformData> fetch_curves(int port, const std::vector<std::string>& locations,
                                       const pybind11::object& progress);
// The waveform into the reference memory target; progress as above, over
// the command's characters.
void store_curve(int port, const std::string& target, const WaveformData& wave, const pybind11::object& progress);
// The end of the connection: the trace gets the status and is written out,
// and the port is closed.
void disconnect_instrument(int status);

}  // namespace q57py
