#include "convert/gridwave/gridwave.h"

int main(int argc, char** argv) { return tool_main<GRIDWAVE_TOOL>(argc, argv); }
