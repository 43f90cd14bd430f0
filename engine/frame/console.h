// The console log: one in-memory text that every family appends to, and the
// text console that shows it on the terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvor::engine::console {

constexpr int32_t kLogCapacity = 65536;  // bytes, the terminating zero included

// Appends already formatted text to the log (what PrintFormatted does after
// formatting). Safe from any thread. When the text would not fit, the oldest
// whole lines are dropped to make room, so the log keeps the newest text.
void Append(const char *text, size_t length);

// A consistent copy of the whole log.
std::string Snapshot();

// Number of text bytes in the log.
int32_t Length();

// Where a reader of the log has got to: the bytes it has seen, counted from
// the last clear, and which clear that was.
struct ReadPosition {
    uint64_t seen = 0;
    uint64_t clears = 0;
};

// Appends to *text what was added since *position and moves the position to
// the end. After a clear, reading starts again from the log's first byte;
// text that was dropped before the reader saw it is skipped.
void ReadSince(ReadPosition *position, std::string *text);

// True while a text console's thread runs (it ends at Hide or end of input).
bool IsTextConsoleRunning();

// Hands one typed line to the host's callback (on the calling thread); an
// unhandled line is logged as an unknown command.
void DispatchConsoleCommand(const char *line);

}  // namespace kelvor::engine::console
