// The script compiler: reads a script file (following its includes) into the
// host's ConscriptContext. Actor, user-actor and state bodies are stored as
// raw text for the actor code assembler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kelvor.h"

namespace kelvor::engine::script {

// Includes nested deeper than this below the first file are not compiled.
constexpr int32_t kMaxIncludeDepth = 32;
// One compile opens at most this many included files; later includes are
// refused, so a few lines that include the same files over and over cannot
// make the work grow without end.
constexpr int32_t kMaxIncludesPerCompile = 1024;
// Tokens and lines keep at most this many characters.
constexpr int32_t kMaxTokenLength = 255;
// Bodies keep at most this many characters, so they stay zero-terminated.
constexpr int32_t kMaxBodyLength = static_cast<int32_t>(sizeof(ActorEntry::body)) - 1;
static_assert(sizeof(ActorEntry::body) == sizeof(StateEntry::body), "actor and state bodies share one limit");

// Hears about everything the compiler passes over without a message, with
// the file and line where it happened (lines count from 1). The engine itself
// installs none; tools use it to tell the script's author where to look.
class CompileObserver {
public:
    virtual ~CompileObserver() = default;
    // A top-level word that is not a command (counted as one error).
    virtual void UnknownWord(const char *file, int32_t line, const char *word) = 0;
    // An include that was not compiled (counted as one error). `reason` is
    // "cannot be opened", "nested too deeply", "already being compiled" or
    // "over the limit of includes".
    virtual void IncludeRefused(const char *file, int32_t line, const char *name,
                                const char *reason) = 0;
    // An entry read but not stored because its table was full (no error).
    virtual void TableFull(const char *file, int32_t line, const char *table) = 0;
    // A token or line over 255 characters, or a body over 12,287, that was
    // kept shortened. `what` is "token", "line" or "body".
    virtual void Shortened(const char *file, int32_t line, const char *what) = 0;
    // An actor's (or a state's) body was stored as entry `index` of its
    // table; its text begins on `line` of `file`. Checkers use it to give
    // the lines of what the assembler later passes over.
    virtual void BodyStored(const char *file, int32_t line, bool state, int32_t index)
    {
        (void)file, (void)line, (void)state, (void)index;
    }
};

// Compiles a script into the record; the result of KELVOR_CONSCRIPT_Compile.
int32_t Compile(const char *name, ConscriptContext *context, CompileObserver *observer);
// Compiles a script's text already in memory as Compile would compile a file
// of that text called `name`; the files it includes are found by name.
int32_t CompileBytes(const char *name, const uint8_t *text, size_t size, ConscriptContext *context,
                     CompileObserver *observer);

}  // namespace kelvor::engine::script
