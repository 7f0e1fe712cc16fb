#include "tests/e2e/hardware/hardware_model.h"

#include <gtest/gtest.h>

#include <sstream>

HardwareModel::HardwareModel(const TempDir& dir) : dir_(dir) {}

void HardwareModel::device(const char* kind, const std::string& path, const std::string& name,
                           const std::vector<std::string>& statements) {
  script_ += std::string(kind) + " " + path + "\nlog " + dir_.file(name + ".log") + "\n";
  for (const std::string& s : statements) script_ += s + "\n";
  dir_.write("model.txt", script_);
}

void HardwareModel::uart(const std::string& path, const std::string& name, const std::vector<std::string>& statements) {
  device("uart", path, name, statements);
}

void HardwareModel::lpt(const std::string& path, const std::string& name, const std::vector<std::string>& statements) {
  device("lpt", path, name, statements);
}

std::vector<std::pair<std::string, std::string>> HardwareModel::env() const {
  return {{"LD_PRELOAD", Q57_HW_MODEL_LIBRARY}, {"Q57_HW_MODEL", dir_.file("model.txt")}};
}

std::vector<ModelEvent> HardwareModel::log(const std::string& name) const {
  std::vector<ModelEvent> events;
  if (!dir_.exists(name + ".log")) return events;
  std::istringstream in(dir_.read(name + ".log"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    ModelEvent e{};
    fields >> e.us >> e.what;
    std::getline(fields >> std::ws, e.arg);
    events.push_back(e);
  }
  return events;
}

std::vector<ModelEvent> events_of(const std::vector<ModelEvent>& log, const std::string& what) {
  std::vector<ModelEvent> found;
  for (const ModelEvent& e : log)
    if (e.what == what) found.push_back(e);
  return found;
}

std::string bytes_of(const std::vector<ModelEvent>& log, const std::string& what) {
  std::string bytes;
  for (const ModelEvent& e : events_of(log, what)) bytes += static_cast<char>(std::stoi(e.arg, nullptr, 16));
  return bytes;
}

void count_sent_while_held(const std::vector<ModelEvent>& log, int& held) {
  held = 0;
  const std::vector<ModelEvent> xoff = events_of(log, "rx");
  ASSERT_GE(xoff.size(), 2u);
  ASSERT_EQ(xoff[0].arg, "XOFF");
  ASSERT_EQ(xoff[1].arg, "XON");
  for (const ModelEvent& e : events_of(log, "tx"))
    if (e.us > xoff[0].us && e.us < xoff[1].us) ++held;
}

void expect_paced_send(const std::vector<ModelEvent>& log, std::size_t count) {
  const std::vector<ModelEvent> handed = events_of(log, "write"), sent = events_of(log, "tx");
  ASSERT_EQ(handed.size(), count);
  ASSERT_EQ(sent.size(), count);
  for (std::size_t i = 1; i < handed.size(); ++i)
    ASSERT_GE(handed[i].us, sent[i - 1].us) << "character " << i << " was handed over before the one before had left";
  EXPECT_EQ(log.back().arg, "dropped 0");
}
