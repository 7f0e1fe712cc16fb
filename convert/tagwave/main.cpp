#include "convert/tagwave/tagwave.h"

int main(int argc, char** argv) { run_tool(TAGWAVE, argc, argv); }
