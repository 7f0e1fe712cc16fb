// The test waveforms and the converters' golden texts, bytes as on disk.
#pragma once
#include <string>

#include "tests/support/temp_dir.h"

inline std::string support_file(const std::string& relative) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/tests/support/" + relative);
}

inline std::string test_waveform(const std::string& name) { return support_file("waveforms/" + name + ".wfm"); }

inline std::string golden_text(const std::string& name) { return support_file("golden/convert/" + name); }
