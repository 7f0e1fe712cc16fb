#include "convert/plotwave/plotwave.h"

int main(int argc, char** argv) { run_tool(PLOTWAVE, argc, argv); }
