// A converter's command line run on the fake platform.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tool.h"
#include "platform/fake/fake.h"

// Runs a command line on the fake platform and gives the exit status.
inline int run_fake(const ToolDescriptor& tool, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    run_tool(tool, static_cast<int>(args.size()), argv.data());
  } catch (const plat::ProcessEnd& e) {
    return e.status;
  }
}

// A clean fake platform for every case; files a failed run left open are
// freed afterwards.
template <class Param>
class OnFakePlatform : public testing::TestWithParam<Param> {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};
