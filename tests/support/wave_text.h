// Waveform file texts and plot file lines for the plot tests.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// A waveform file: preamble, ":", settings bytes, header byte, count,
// samples, trailer byte, all as upper-case hexadecimal.
inline std::string wave_text(const std::string& preamble, std::vector<int> settings, const std::vector<int>& samples) {
  char hex[8];
  std::string text = preamble + ":";
  settings.push_back(0);  // header byte
  for (int b : settings) std::snprintf(hex, sizeof hex, "%02X", b), text += hex;
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(samples.size()));
  text += hex;
  for (int s : samples) std::snprintf(hex, sizeof hex, "%02X", s), text += hex;
  return text + "00;";
}

// Channel 1 at 10mV and 1ms, the settings of the four-sample example.
inline std::string ch1_wave(const std::vector<int>& samples) {
  return wave_text("CURV CH1", {0x01, 0x01, 0x0D, 0x48, 0x02}, samples);
}

// An XY waveform: channel 1 (X) and channel 2 (Y) volts per division.
inline std::string xy_wave(int x_volts, int y_volts, const std::vector<int>& samples) {
  return wave_text("CURV CH1", {x_volts, y_volts, 0x40 | 0x0D, 0x48, 0x02}, samples);
}

// The file as its lines, without their CR LF.
inline std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// A plot file as the plotter receives it: CR LF line ends read as LF.
inline std::string lf_line_ends(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  return text;
}
