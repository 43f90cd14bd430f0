// Helpers shared by the script tests: a zero-filled record, compiling a text,
// and recording message boxes.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelvor.h"
#include "script/compiler.h"
#include "test_support.h"

namespace script_test {

// The host zero-fills its record before the first compile.
inline std::unique_ptr<ConscriptContext> NewContext()
{
    return std::unique_ptr<ConscriptContext>(new ConscriptContext());
}

// Writes the text to a file in the current directory and compiles it.
inline int32_t CompileText(ConscriptContext *context, const std::string &text,
                           const char *name = "test.con")
{
    kelvor::test::WriteFile(name, text);
    return KELVOR_CONSCRIPT_Compile(name, context);
}

// A text field as a string: its bytes up to the first zero or the field's end.
template <size_t N>
std::string Field(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Records every problem the compiler reports as "file:line: what".
class CountingObserver : public kelvor::engine::script::CompileObserver {
public:
    std::vector<std::string> events;
    void UnknownWord(const char *file, int32_t line, const char *word) override
    {
        events.push_back(std::string(file) + ":" + std::to_string(line) + ": " + word);
    }
    void IncludeRefused(const char *file, int32_t line, const char *name, const char *reason) override
    {
        events.push_back(std::string(file) + ":" + std::to_string(line) + ": include " + name + " " + reason);
    }
    void TableFull(const char *file, int32_t line, const char *table) override
    {
        events.push_back(std::string(file) + ":" + std::to_string(line) + ": full " + table);
    }
    void Shortened(const char *file, int32_t line, const char *what) override
    {
        events.push_back(std::string(file) + ":" + std::to_string(line) + ": long " + what);
    }
};

using kelvor::test::BoxRecorder;
using kelvor::test::RecordedBoxes;

}  // namespace script_test
