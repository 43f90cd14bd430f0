// Runs a tool library's command line in the test's process.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvor::test {

struct ToolResult {
    int status;
    std::string out, err;
};

inline ToolResult RunTool(int (*run)(const std::vector<std::string> &, std::ostream &, std::ostream &),
                          const std::vector<std::string> &args)
{
    std::ostringstream out, err;
    int status = run(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace kelvor::test
