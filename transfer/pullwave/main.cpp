#include "transfer/pullwave/pullwave.h"

int main(int argc, char** argv) { return tool_main<PULLWAVE_TOOL>(argc, argv); }
