// Runs a tool library's command line in the test's process.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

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

// A row of refused command lines: the row's name, the arguments and a part
// of the message expected.
struct RefusedRun {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

// Runs a command line the tool must refuse: status 2, `message` in the error
// text, and `output` (given `previous` first) left as it was.
template <typename Run>
void ExpectRefusedKeeping(Run run, const std::vector<std::string> &args, const char *message, const std::string &output,
                          const std::vector<uint8_t> &previous)
{
    WriteFile(output, previous);
    ToolResult result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(output), previous);
}

}  // namespace kelvor::test
