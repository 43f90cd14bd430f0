/*
 * Starts kelvor-sound by handing its arguments to sound::Run through ToolMain.
 */
#include "sound_tool.h"
#include "tool_cli.h"

int main(int argc, char **argv)
{
    return kelvor::tools::ToolMain("kelvor-sound", kelvor::tools::sound::Run, argc, argv);
}
