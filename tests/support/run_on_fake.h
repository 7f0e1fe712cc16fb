// A tool's command line run through the driver on the fake platform, as its
// program would run it.
#pragma once
#include <string>
#include <vector>

#include "driver/tool.h"
#include "platform/process.h"

// args: the program's name, then its arguments. The status the run ended with.
inline int run_on_fake(const ToolDescriptor& tool, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    run_tool(tool, static_cast<int>(args.size()), argv.data());
  } catch (const plat::ProcessEnd& e) {
    return e.status;
  }
}
