#include "convert/gridwave/gridwave.h"

int main(int argc, char** argv) { run_tool(GRIDWAVE, argc, argv); }
