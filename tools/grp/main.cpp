/*
 * Forwards the command line to RunGrp through the shared ToolMain.
 */
#include "grp_tool.h"
#include "tool_cli.h"

int main(int argc, char **argv) { return kelvor::tools::ToolMain("kelvor-grp", kelvor::tools::RunGrp, argc, argv); }
