#include "transfer/pushwave/pushwave.h"

int main(int argc, char** argv) { run_tool(PUSHWAVE_TOOL, argc, argv); }
