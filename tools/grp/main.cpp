#include <iostream>

#include "grp_tool.h"

int main(int argc, char **argv)
{
    return kelvor::tools::RunGrp(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
