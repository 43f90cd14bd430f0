#include <iostream>

#include "sound_tool.h"

int main(int argc, char **argv)
{
    return kelvor::tools::sound::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
