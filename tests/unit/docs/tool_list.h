// The five tools on the driver, by program name, for the tests that hold
// their help texts and pages against their descriptors.
#pragma once
#include "convert/gridwave/gridwave.h"
#include "convert/plotwave/plotwave.h"
#include "convert/tagwave/tagwave.h"
#include "driver/tool.h"
#include "transfer/pullwave/pullwave.h"
#include "transfer/pushwave/pushwave.h"

struct NamedTool {
  const char* name;
  const ToolDescriptor& tool;
};

inline const NamedTool TOOLS[] = {
    {"gridwave", GRIDWAVE_TOOL}, {"tagwave", TAGWAVE_TOOL},   {"plotwave", PLOTWAVE_TOOL},
    {"pullwave", PULLWAVE_TOOL}, {"pushwave", PUSHWAVE_TOOL},
};
