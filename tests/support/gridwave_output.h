// What the end-to-end tests of gridwave's outputs share: the built program,
// the sample waveforms it reads, and a table's or a CSV's lines split into
// fields.
#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

inline std::string gridwave() { return std::string(Q57_BIN_DIR) + "/gridwave"; }

inline std::string example_file(const std::string& name) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/" + name + ".wfm");
}

using Fields = std::vector<std::string>;

inline Fields split(const std::string& text, char separator) {
  Fields fields;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    fields.push_back(text.substr(start, end - start));
  fields.push_back(text.substr(start));
  return fields;
}
