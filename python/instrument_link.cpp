#include "python/instrument_link.h"

#include <cstddef>

#include "driver/errors.h"
#include "driver/paths.h"
#include "driver/tool.h"
#include "link/link.h"
#include "link/link_progress.h"
#include "link/link_report.h"
#include "platform/serial.h"
#include "python/suite_call.h"
#include "transfer/pullwave/pullwave.h"
#include "transfer/pushwave/pushwave.h"

namespace py = pybind11;

namespace q57py {

namespace {

// The module's port and baud values come from its caller, not from a
// settings entry: the reports name the argument. It asks for no warning of
// invalid characters (pullwave's -d), so it has none.
constexpr LinkReports INSTRUMENT_REPORTS{
    "",
    PortReport::fatal_error,
    E_PORT_NOT_PRESENT,
    {"q57.Instrument port ", ""},
    {"q57.Instrument baud ", " is not AUTO, 300, 1200, 2400 or 9600"},
};

// The reference memories are the locations from the third on.
constexpr std::size_t FIRST_REFERENCE = 2;

// The location name as the driver hands it to the tools, or the end a
// command line with that location would come to.
const char* location_named(const std::string& name, std::size_t first) {
  for (std::size_t i = first; i < LOCATION_NAMES.size(); ++i)
    if (equal_ignoring_case(name, LOCATION_NAMES[i])) return LOCATION_NAMES[i];
  fatal_error(E_INVALID_LOCATION, name.c_str());
}

// Asked where a program polls the keyboard for ESC: Ctrl-C, or an
// exception of the progress callback, ends the transfer there.
bool python_asks_stop() {
  if (stop_noted()) return true;
  py::gil_scoped_acquire held;
  if (PyErr_CheckSignals() == 0) return false;
  note_stop(py::error_already_set());
  return true;
}

struct ProgressCall {
  const py::object* callback = nullptr;
  const char* location = "";
};
ProgressCall progress_call;

void tell_python(std::size_t done, std::size_t expected) {
  if (stop_noted()) return;
  py::gil_scoped_acquire held;
  try {
    (*progress_call.callback)(progress_call.location, done, expected);
  } catch (py::error_already_set& error) {
    note_stop(std::move(error));
  }
}

// While an exchange runs: the stop check, and the callback if one is given;
// what the progress is counted over (shown) is none without a callback, as
// the module draws no status line of its own.
class Watching {
 public:
  // progress is nullptr or None for no callback. The exchanges run without
  // the GIL, so no Python object is made or let go here.
  Watching(const py::object* progress, ProgressOf counted) {
    link_set_stop_check(python_asks_stop);
    if (progress != nullptr && !progress->is_none()) {
      progress_call.callback = progress;
      progress_watch(tell_python);
      shown = counted;
    }
  }
  ~Watching() {
    progress_watch(nullptr);
    link_set_stop_check(nullptr);
    progress_call = {};
  }
  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;
  ProgressOf shown = ProgressOf::nothing;
};

}  // namespace

int connect_instrument(const std::string& port_value, const std::string& baud_value) {
  int port = -1;
  call_suite(
      [&] {
        link_report_reset();
        Watching watching(nullptr, ProgressOf::nothing);
        port = link_connect_to(port_value.c_str(), baud_value.c_str(), 0, INSTRUMENT_REPORTS);
      },
      true);
  return port;
}

std::vector<WaveformData> fetch_curves(int port, const std::vector<std::string>& locations,
                                       const py::object& progress) {
  std::vector<WaveformData> waves;
  call_suite(
      [&] {
        std::vector<const char*> names;
        for (const std::string& name : locations) names.push_back(location_named(name, 0));
        Watching watching(&progress, ProgressOf::reply);
        for (const char* location : names) {
          progress_call.location = location;
          ReplyBuffer reply;
          pull_curve(port, location, 0, watching.shown, reply);
          waves.push_back(decode_waveform_text(reply.data()));
        }
      },
      true);
  return waves;
}

void store_curve(int port, const std::string& target, const WaveformData& wave, const py::object& progress) {
  call_suite(
      [&] {
        const char* location = location_named(target, FIRST_REFERENCE);
        plat::OwnedTextFile in = open_waveform_text(wave.text);
        Watching watching(&progress, ProgressOf::command);
        progress_call.location = location;
        push_curve(port, location, in.get(), 0, watching.shown);
      },
      true);
}

void disconnect_instrument(int status) {
  call_suite([&] {
    link_run_end(status);
    plat::serial_close_and_find_ports();
  });
}

}  // namespace q57py
