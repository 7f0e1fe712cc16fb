#include "convert/tagwave/tagwave.h"

int main(int argc, char** argv) { return tool_main<TAGWAVE_TOOL>(argc, argv); }
