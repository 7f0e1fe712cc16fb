// A transfer tool run through the driver against the fake platform: fake
// files, a settings file, and a scripted instrument on COM1.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tool.h"

// A curve message as the instrument sends it: "CURV ", the location, ":",
// settings bytes, header byte, count, samples and trailer byte, ";".
std::string curve_message(const std::string& location, int samples);

class TransferRun : public ::testing::Test {
 protected:
  void SetUp() override;
  // A run that ended early leaves its files open, as the ordinary exit
  // would close them: the fake's reset does.
  void TearDown() override;

  // Runs the tool with these arguments; returns the exit status.
  int run(const ToolDescriptor& tool, const std::vector<std::string>& args);
  // What the tool sent after the handshake's "\x11;;".
  std::string command_sent() const;

  static constexpr int COM1 = 0;
};
