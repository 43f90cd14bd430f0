// kelvor-mod: a starter mod in one command, its archive, and playing it.
#include <iostream>

#include "mod_tool.h"
#include "platform/process.h"

int main(int argc, char **argv)
{
    kelvor::tools::mod::PlayCommand play;
    int status = kelvor::tools::mod::Run(std::vector<std::string>(argv + 1, argv + argc),
                                         kelvor::platform::ExecutableDirectory(), std::cout, std::cerr, &play);
    if (status != 0 || play.program.empty()) return status;
    std::cout.flush();
    std::string error;
    kelvor::platform::ReplaceProcess(play.program, play.arguments, &error);
    std::cerr << "kelvor-mod: " << error << "\n";
    return 2;
}
