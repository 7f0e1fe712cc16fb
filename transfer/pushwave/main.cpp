#include "link/link_report.h"
#include "transfer/pushwave/pushwave.h"

int main(int argc, char** argv) { return link_run_end(tool_main<PUSHWAVE_TOOL>(argc, argv)); }
