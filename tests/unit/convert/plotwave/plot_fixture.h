// Shared set-up of the plot tests: waveform texts and runs of plotwave's
// hooks against the fake platform.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/plotwave/plotwave.h"
#include "tests/support/fake/fake.h"
#include "tests/support/wave_text.h"
#include "waveform/waveform.h"

class PlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::set_env("UTILSET", "pens.txt");
  }

  // The settings file that the pens and the plotter are read from.
  void settings_file(const std::string& text) { fake::set_file("pens.txt", text); }

  // One plot file of the waves (a picture with -v), as the driver would make
  // it; returns its bytes as on disk. Exit status of a failure in status_.
  std::string plot(const std::vector<std::string>& waves, uint16_t options = 0, const char* title = "") {
    plotwave_on_start();
    plat::TextFile* out = plat::text_create("out.plt");
    plat::TextFile* in = nullptr;
    try {
      plotwave_on_output_begin(out, options, title);
      for (std::size_t i = 0; i < waves.size(); ++i) {
        fake::set_file("in.wfm", waves[i]);
        in = plat::text_open_read("in.wfm");
        plotwave_process_file({in, out, options, "", static_cast<int>(i)});
        plat::text_close(in);
        in = nullptr;
      }
      plotwave_on_output_before_commit(out, options);
      // The end hook sees the plot committed, as the driver hands it over.
      plat::text_commit(out);
      if (options & option_bit(PLOTWAVE_TOOL, 'p')) plotwave_on_output_end(out);
    } catch (const plat::ProcessEnd& e) {
      status_ = e.status;
    }
    // A failure leaves the files open, as the ordinary exit would close them.
    if (in) plat::text_close(in);
    // What the writers wrote, also before a failure (whether that reaches
    // the disk is the driver's part).
    plat::text_commit(out);
    plat::text_close(out);
    return fake::file("out.plt").value_or("");
  }

  int status_ = -1;  // -1: no fatal exit
};
