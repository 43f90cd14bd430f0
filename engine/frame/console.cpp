#include "frame/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kelvor.h"

namespace kelvor::console {
namespace {

// The log and its length, guarded so that no reader sees a torn state.
struct ConsoleLog {
    std::mutex lock;
    char text[kLogCapacity] = {};
    int32_t length = 0;
};

ConsoleLog &Log()
{
    static ConsoleLog log;
    return log;
}

}  // namespace

void Append(const char *text, size_t length)
{
    ConsoleLog &log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    // Keep room for the terminating zero; text that does not fit is dropped.
    size_t room = static_cast<size_t>(kLogCapacity - 1 - log.length);
    if (length > room) length = room;
    std::memcpy(log.text + log.length, text, length);
    log.length += static_cast<int32_t>(length);
}

std::string Snapshot()
{
    ConsoleLog &log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return std::string(log.text, static_cast<size_t>(log.length));
}

int32_t Length()
{
    ConsoleLog &log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.length;
}

}  // namespace kelvor::console

extern "C" {

KELVOR_API void KELVOR_CONSOLE_PrintFormatted(const char *format, ...)
{
    char buffer[256] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    kelvor::console::Append(buffer, std::strlen(buffer));
}

KELVOR_API void KELVOR_CONSOLE_Clear(void)
{
    auto &log = kelvor::console::Log();
    std::lock_guard<std::mutex> guard(log.lock);
    std::memset(log.text, 0, sizeof log.text);
    log.length = 0;
}

KELVOR_API const char *KELVOR_CONSOLE_GetLogText(void)
{
    thread_local std::string snapshot;
    snapshot = kelvor::console::Snapshot();
    return snapshot.c_str();
}

}  // extern "C"
