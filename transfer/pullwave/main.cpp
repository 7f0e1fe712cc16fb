#include "transfer/pullwave/pullwave.h"

int main(int argc, char** argv) { run_tool(PULLWAVE_TOOL, argc, argv); }
