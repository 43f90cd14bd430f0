#include <iostream>

#include "grp_tool.h"

int main(int argc, char **argv)
{
    return kelvor_grp::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
