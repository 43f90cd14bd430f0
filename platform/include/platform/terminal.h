// The terminal that stands in for the text console's window: text goes to an
// output descriptor (standard output) and typed lines come from an input
// descriptor (standard input). Tests may redirect both to pipes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvor::platform {

class TerminalInput {
public:
    enum class Result { Line, Timeout, EndOfInput };

    // Waits up to timeoutMilliseconds for a whole line (its line end removed).
    // At the end of input, text typed without a line end is returned as a last
    // line; the next call reports EndOfInput.
    Result ReadLine(std::string *line, uint32_t timeoutMilliseconds);

private:
    std::string pending_;
    bool ended_ = false;
};

// Writes all bytes to the terminal's output; false when the output is gone.
bool WriteTerminal(const char *text, size_t length);

// Redirects the terminal (descriptors; -1 restores standard input or output).
void SetTerminalDescriptors(int input, int output);

}  // namespace kelvor::platform
