// Checks of actor and state bodies for what the actor code assembler passes
// over without a word: unknown words, commands it reads as another command,
// operands that are neither defines nor numbers, braces that do not balance,
// and state calls that do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelvor.h"

namespace kelvor::tools::con {

// Where a stored body's text begins.
struct BodyPlace {
    std::string file;
    int32_t line = 0;  // 0: unknown (the body is not checked)
};

struct Warning {
    std::string file;
    int32_t line;
    std::string message;
};

// Walks every actor and state body of the compiled record the way the
// assembler reads it. actors[i] and states[i] say where body i begins.
std::vector<Warning> CheckBodies(const ConscriptContext &context, const std::vector<BodyPlace> &actors,
                                 const std::vector<BodyPlace> &states);

}  // namespace kelvor::tools::con
