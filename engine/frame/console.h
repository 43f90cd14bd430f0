// The console log: one in-memory text that every family appends to.
#pragma once
#include <cstdint>
#include <string>

namespace kelvor::console {

constexpr int32_t kLogCapacity = 65536;  // bytes, the terminating zero included

// Appends already formatted text to the log (what PrintFormatted does after
// formatting). Safe from any thread.
void Append(const char *text, size_t length);

// A consistent copy of the whole log.
std::string Snapshot();

// Number of text bytes in the log.
int32_t Length();

}  // namespace kelvor::console
