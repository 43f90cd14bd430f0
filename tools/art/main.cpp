#include "art_tool.h"
#include "tool_cli.h"

// Starts kelvor-art by passing its command line and Run to ToolMain.
int main(int argc, char **argv) { return kelvor::tools::ToolMain("kelvor-art", kelvor::tools::art::Run, argc, argv); }
