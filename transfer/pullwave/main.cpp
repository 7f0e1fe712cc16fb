#include "link/link_report.h"
#include "transfer/pullwave/pullwave.h"

int main(int argc, char** argv) { return link_run_end(tool_main<PULLWAVE_TOOL>(argc, argv)); }
