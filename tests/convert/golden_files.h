// The test waveforms and golden texts of this directory, bytes as on disk.
#pragma once
#include <string>

#include "tests/support/temp_dir.h"

inline std::string convert_test_file(const std::string& relative) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/tests/convert/" + relative);
}

inline std::string test_waveform(const std::string& name) {
  return convert_test_file("waveforms/" + name + ".wfm");
}

inline std::string golden_text(const std::string& name) {
  return convert_test_file("golden/" + name);
}
