// A call from Python into the suite's code. That code ends on any failure
// through fatal_error, which unwinds to here as plat::ProcessEnd; the end
// becomes q57.Error, carrying the exit status and every line a program
// would have printed on its error stream.
#pragma once
#include <pybind11/pybind11.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/process.h"

namespace q57py {

// A failure of the suite's code: a program's exit status and its message.
struct SuiteFailure {
  int status;
  std::string message;
};

// The suite's code keeps the state of one run (the waveform buffers, the
// error stream's sink, the trace, the open port): one call at a time.
std::mutex& suite_lock();

// Set by the stop check or a progress callback while the line is busy: the
// Python exception (KeyboardInterrupt, or the callback's own) that the call
// raises once the transfer has ended as ESC ends it.
void note_stop(pybind11::error_already_set error);
bool stop_noted();

// What the error stream carried in a call that succeeded (a warning, a
// note) goes to sys.stderr; a call that ended raises.
void finish_call(const std::optional<int>& ended, const std::string& text);

// Runs body with the error stream going to a text of its own; with
// release, the GIL is let go while it runs (the line is busy).
template <typename Body>
void call_suite(Body body, bool release = false) {
  std::unique_lock<std::mutex> lock(suite_lock(), std::defer_lock);
  {
    // Waited for without the GIL: the holder may need it to finish.
    pybind11::gil_scoped_release unlocked;
    lock.lock();
  }
  std::string text;
  std::optional<int> ended;
  {
    struct Sink {
      explicit Sink(std::string* text) { plat::err_to_text(text); }
      ~Sink() { plat::err_to_text(nullptr); }
    } sink(&text);
    try {
      if (release) {
        pybind11::gil_scoped_release unlocked;
        body();
      } else {
        body();
      }
    } catch (const plat::ProcessEnd& end) {
      ended = end.status;
    }
  }
  finish_call(ended, text);
}

// Registers q57.Error (of the package's errors module) as the exception of
// SuiteFailure.
void register_failure(pybind11::module_& module);

}  // namespace q57py
