// The q57 module's compiled half: waveforms read, computed and saved by the
// suite's own code, and the instrument over the suite's own link. The
// package (q57/__init__.py) gives it its Python face.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "convert/curve_values.h"
#include "python/instrument_link.h"
#include "python/suite_call.h"
#include "python/waveform_data.h"
#include "python/waveform_save.h"

namespace py = pybind11;
using q57py::WaveformData;

namespace {

std::string path_text(const py::object& path) {
  return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

template <typename Value, std::size_t N>
py::array_t<Value> array_of(const std::array<Value, N>& values, int count) {
  py::array_t<Value> array(count);
  for (int i = 0; i < count; ++i) array.mutable_at(i) = values[static_cast<std::size_t>(i)];
  return array;
}

q57py::CurveRows rows_of(const WaveformData& wave) {
  q57py::CurveRows rows;
  q57py::call_suite([&] { q57py::compute_rows(wave, rows); });
  return rows;
}

py::object yt_values(const WaveformData& wave, bool want_times) {
  if (wave.channel == CHANNEL_XY && !want_times) return py::none();
  const q57py::CurveRows rows = rows_of(wave);
  return array_of(want_times ? rows.times : rows.y, rows.rows);
}

py::object xy_values(const WaveformData& wave, bool want_x) {
  if (wave.channel != CHANNEL_XY) return py::none();
  const q57py::CurveRows rows = rows_of(wave);
  return array_of(want_x ? rows.x : rows.y, rows.rows);
}

ChannelFields y_channel(const WaveformData& w) { return y_channel_fields(w.settings, w.channel); }

double y_volts_div(const WaveformData& w) { return volts_div_entry(y_channel(w).volts_div).volts_div; }

py::dict settings_fields(const WaveSettings& s) {
  py::dict d;
#define Q57_FIELD(name) d[#name] = s.name
  Q57_FIELD(ch1_volts_div);
  Q57_FIELD(ch1_coupling);
  Q57_FIELD(ch1_flag6);
  Q57_FIELD(ch1_invert);
  Q57_FIELD(ch2_volts_div);
  Q57_FIELD(ch2_coupling);
  Q57_FIELD(ch2_flag6);
  Q57_FIELD(ch2_invert);
  Q57_FIELD(time_div);
  Q57_FIELD(tb_flag5);
  Q57_FIELD(xy_mode);
  Q57_FIELD(tb_flag7);
  Q57_FIELD(trig_position);
  Q57_FIELD(trig_slope);
  Q57_FIELD(trig_source);
  Q57_FIELD(trig_mode);
  Q57_FIELD(acq_flag7);
  Q57_FIELD(ref_from_ch1);
  Q57_FIELD(acq_flag5);
  Q57_FIELD(acq_flag4);
  Q57_FIELD(acq_mode);
  Q57_FIELD(acq_flag1);
  Q57_FIELD(acq_flag0);
#undef Q57_FIELD
  return d;
}

WaveformData read_file(const py::object& path) {
  const std::string text = path_text(path);
  WaveformData wave;
  q57py::call_suite([&] { wave = q57py::read_waveform_file(text.c_str()); });
  return wave;
}

void save_file(const WaveformData& wave, const py::object& path) {
  const std::string text = path_text(path);
  const auto form = q57py::form_of_name(text);
  if (!form) throw py::value_error("the file name ends in none of " + q57py::saved_suffixes() + ": " + text);
  q57py::call_suite([&] { q57py::save_waveform(wave, text.c_str(), *form); });
}

void save_session_file(const std::vector<const WaveformData*>& waves, const py::object& path) {
  const std::string text = path_text(path);
  q57py::call_suite([&] { q57py::save_session(waves, text.c_str()); });
}

}  // namespace

PYBIND11_MODULE(_q57, m) {
  m.doc() = "The compiled half of the q57 package; use the package, q57.";
  q57py::register_failure(m);

  py::class_<WaveformData>(m, "Waveform", R"(One waveform of the instrument, as a waveform file holds it.

Read with q57.read(path) or fetched with Instrument.fetch(); its values are
those gridwave writes: volts from the same conversion, times from the same
time axis, an XY curve cut at the same end marker.)")
      .def_property_readonly(
          "text", [](const WaveformData& w) { return py::bytes(w.text).attr("decode")("latin-1"); },
          "The curve message, as a waveform file holds it.")
      .def_property_readonly("preamble", [](const WaveformData& w) { return std::string(w.preamble.data()); })
      .def_property_readonly(
          "channel", [](const WaveformData& w) { return std::string(channel_name(w.channel)); },
          "\"CH1\", \"CH2\" or \"XY\": the channel the curve was taken on.")
      .def_property_readonly(
          "source", [](const WaveformData& w) { return std::string(q57py::source_name(w)); },
          "The location it came from: CH1, CH2, REF1 to REF4 (else the channel).")
      .def_property_readonly("is_xy", [](const WaveformData& w) { return w.channel == CHANNEL_XY; })
      .def_property_readonly(
          "raw",
          [](const WaveformData& w) { return array_of(w.samples, curve_length(w.record())).attr("astype")("uint8"); },
          "The sample codes, 0 to 255 (numpy uint8).")
      .def_property_readonly(
          "times", [](const WaveformData& w) { return yt_values(w, true); },
          "Seconds of each row (numpy float64): each sample, or each XY pair.")
      .def_property_readonly(
          "volts", [](const WaveformData& w) { return yt_values(w, false); },
          "Volts of each sample (numpy float64); None for XY.")
      .def_property_readonly(
          "x", [](const WaveformData& w) { return xy_values(w, true); },
          "X volts (channel 1) of each pair of an XY curve; None otherwise.")
      .def_property_readonly(
          "y", [](const WaveformData& w) { return xy_values(w, false); },
          "Y volts (channel 2) of each pair of an XY curve; None otherwise.")
      .def_property_readonly("volts_per_div", y_volts_div,
                             "Volts per division of the curve's channel (Y, channel 2, for XY).")
      .def_property_readonly(
          "x_volts_per_div",
          [](const WaveformData& w) -> py::object {
            if (w.channel != CHANNEL_XY) return py::none();
            return py::float_(volts_div_entry(w.settings.ch1_volts_div).volts_div);
          },
          "Volts per division of X (channel 1) in an XY curve; None otherwise.")
      .def_property_readonly("coupling",
                             [](const WaveformData& w) { return std::string(coupling_name(y_channel(w).coupling)); })
      .def_property_readonly("invert",
                             [](const WaveformData& w) { return std::string(invert_name(y_channel(w).invert)); })
      .def_property_readonly("seconds_per_div",
                             [](const WaveformData& w) { return time_div_entry(w.settings.time_div).seconds_div; })
      .def_property_readonly(
          "time_base", [](const WaveformData& w) { return std::string(time_div_entry(w.settings.time_div).name); })
      .def_property_readonly("seconds_per_sample",
                             [](const WaveformData& w) { return time_axis(w.settings).seconds_sample; })
      .def_property_readonly(
          "sample_rate",
          [](const WaveformData& w) -> py::object {
            const double step = time_axis(w.settings).seconds_sample;
            if (!(step > 0)) return py::none();
            return py::float_(1.0 / step);
          },
          "Samples a second (None for a time base without a table entry).")
      .def_property_readonly("trigger_mode",
                             [](const WaveformData& w) { return std::string(trig_mode_name(w.settings.trig_mode)); })
      .def_property_readonly(
          "trigger_source", [](const WaveformData& w) { return std::string(trig_source_name(w.settings.trig_source)); })
      .def_property_readonly("trigger_slope",
                             [](const WaveformData& w) { return std::string(trig_slope_name(w.settings.trig_slope)); })
      .def_property_readonly(
          "trigger_position",
          [](const WaveformData& w) { return std::string(trig_position_name(w.settings.trig_position)); })
      .def_property_readonly("acquisition_mode",
                             [](const WaveformData& w) { return std::string(acq_mode_name(w.settings.acq_mode)); })
      .def_property_readonly(
          "settings", [](const WaveformData& w) { return settings_fields(w.settings); },
          "Every field of the settings bytes, as read.")
      .def_property_readonly(
          "count", [](const WaveformData& w) { return curve_length(w.record()); }, "The number of sample codes.")
      .def_property_readonly("header_byte", [](const WaveformData& w) { return w.header_byte; })
      .def_property_readonly("trailer_byte", [](const WaveformData& w) { return w.trailer_byte; })
      .def("__len__", [](const WaveformData& w) { return rows_of(w).rows; })
      .def("__repr__",
           [](const WaveformData& w) {
             return "<q57.Waveform " + std::string(q57py::source_name(w)) + ", " +
                    std::to_string(curve_length(w.record())) + " samples, " +
                    volts_div_entry(y_channel(w).volts_div).name + "/div, " + time_div_entry(w.settings.time_div).name +
                    "/div>";
           })
      .def("save", save_file, py::arg("path"), R"(Writes the waveform to path in the form its name ends in:
.wfm the waveform file, .txt gridwave's table, .csv gridwave -c, .sr a
sigrok session (gridwave -s), .adf tagwave's tagged text. The file is
whole or not there: a failure leaves a file of that name as it was.)");

  m.def("save_session", save_session_file, py::arg("waveforms"), py::arg("path"),
        R"(Writes one sigrok session at path with a channel for each waveform, in
order, as gridwave -s does of several files: PulseView lays them over one
another. The waveforms must share one sample rate and one length, else
q57.Error (status 233) names the two that differ, and nothing is written.)");
  m.def("read", read_file, py::arg("path"), "The waveform file at path, as gridwave reads it.");
  m.def("_decode", [](const std::string& text) {
    WaveformData wave;
    q57py::call_suite([&] { wave = q57py::decode_waveform_text(text); });
    return wave;
  });
  m.def("_connect", q57py::connect_instrument);
  m.def("_fetch", q57py::fetch_curves);
  m.def("_store", q57py::store_curve);
  m.def("_disconnect", q57py::disconnect_instrument);
}
