#include <iostream>

#include "art_tool.h"

int main(int argc, char **argv)
{
    return kelvor::tools::art::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
