#include "convert/plotwave/plotwave.h"

int main(int argc, char** argv) { run_tool(PLOTWAVE_TOOL, argc, argv); }
