#include "python/suite_call.h"

#include <utility>

namespace py = pybind11;

namespace q57py {

namespace {

std::optional<py::error_already_set> stop_error;

// Messages hold what came over the line too: bytes that are no UTF-8 stay
// readable as escapes.
py::str message_text(const std::string& text) {
  PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

}  // namespace

std::mutex& suite_lock() {
  static std::mutex lock;
  return lock;
}

void note_stop(py::error_already_set error) {
  if (!stop_error) stop_error = std::move(error);
}

bool stop_noted() { return stop_error.has_value(); }

void finish_call(const std::optional<int>& ended, const std::string& text) {
  if (stop_error) {
    py::error_already_set error = std::move(*stop_error);
    stop_error.reset();
    throw error;
  }
  if (ended) throw SuiteFailure{*ended, text};
  if (!text.empty()) py::module_::import("sys").attr("stderr").attr("write")(message_text(text));
}

void register_failure(py::module_& module) {
  py::object error_class = py::module_::import("q57.errors").attr("Error");
  module.attr("Error") = error_class;
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const SuiteFailure& failure) {
      py::object error_class = py::module_::import("q57.errors").attr("Error");
      py::object error = error_class(failure.status, message_text(failure.message));
      PyErr_SetObject(error_class.ptr(), error.ptr());
    }
  });
}

}  // namespace q57py
