#include "convert/plotwave/plotwave.h"

int main(int argc, char** argv) { return tool_main<PLOTWAVE_TOOL>(argc, argv); }
