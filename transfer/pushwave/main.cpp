#include "transfer/pushwave/pushwave.h"

int main(int argc, char** argv) { return tool_main<PUSHWAVE_TOOL>(argc, argv); }
