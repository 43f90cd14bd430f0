#include "frame/console.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "kelvor.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace kelvor::engine::console {
namespace {

// The longest line the input can hold, as the text console's input line.
constexpr size_t kInputLineLength = 255;
// How often the text console looks for new log text and for Hide.
constexpr uint32_t kConsolePollMilliseconds = 10;
// When the log is full, at least this much room is made at once, so that a
// long-running program does not move the whole log on every print.
constexpr int32_t kRoomMadeWhenFull = 4096;

// The log and its length, guarded so that no reader sees a torn state. The
// bytes after the text are always zero.
struct ConsoleLog {
    std::mutex lock;
    char text[kLogCapacity] = {};
    int32_t length = 0;
    uint64_t dropped = 0;  // bytes dropped from the front since the last clear
    uint64_t clears = 0;   // number of clears so far
};

// The host's command handler.
struct CommandHandler {
    std::mutex lock;
    ConsoleCallback callback = nullptr;
    uintptr_t context = 0;
};

// The text console: a thread that shows the log on the terminal and reads
// typed lines as commands.
struct TextConsole {
    std::mutex control;  // serialises Show and Hide
    std::thread thread;
    std::atomic<std::thread::id> threadId{};
    std::atomic<bool> closing{false};
    std::atomic<bool> running{false};
    std::atomic<bool> readOnly{false};

    ~TextConsole()
    {
        closing = true;
        if (thread.joinable()) thread.join();
    }
};

// Members are destroyed in reverse order, so the console thread is joined
// before the log it reads goes away.
struct ConsoleModule {
    ConsoleLog log;
    CommandHandler handler;
    TextConsole text;
};

ConsoleModule module;

// Drops whole lines from the front until `needed` more bytes fit (the lock is held).
void MakeRoom(ConsoleLog &log, int32_t needed)
{
    int32_t free = kLogCapacity - 1 - log.length;
    if (needed <= free) return;
    int32_t drop = std::min(log.length, needed - free + kRoomMadeWhenFull);
    // Cut after a line end so that the log still begins at the start of a line.
    const char *lineEnd = static_cast<const char *>(
        std::memchr(log.text + drop, '\n', static_cast<size_t>(log.length - drop)));
    if (lineEnd) drop = static_cast<int32_t>(lineEnd - log.text) + 1;
    std::memmove(log.text, log.text + drop, static_cast<size_t>(log.length - drop));
    std::memset(log.text + log.length - drop, 0, static_cast<size_t>(drop));
    log.length -= drop;
    log.dropped += static_cast<uint64_t>(drop);
}

void ConsoleThread(TextConsole *console)
{
    ReadPosition position;
    std::string pending;
    auto flush = [&] {
        pending.clear();
        ReadSince(&position, &pending);
        if (!pending.empty()) kelvor::platform::WriteTerminal(pending.data(), pending.size());
    };
    // The console opens showing the whole log.
    flush();
    kelvor::platform::TerminalInput input;
    std::string line;
    while (!console->closing.load()) {
        if (console->readOnly.load()) {
            kelvor::platform::SleepMilliseconds(kConsolePollMilliseconds);
        } else {
            auto result = input.ReadLine(&line, kConsolePollMilliseconds);
            if (result == kelvor::platform::TerminalInput::Result::EndOfInput) {
                console->closing = true;  // the close box
            } else if (result == kelvor::platform::TerminalInput::Result::Line && !console->closing.load()) {
                if (line.size() > kInputLineLength) line.resize(kInputLineLength);
                DispatchConsoleCommand(line.c_str());
            }
        }
        flush();
    }
    flush();
    console->running = false;
}

}  // namespace

void Append(const char *text, size_t length)
{
    ConsoleLog &log = module.log;
    std::lock_guard<std::mutex> guard(log.lock);
    if (length > static_cast<size_t>(kLogCapacity - 1)) {
        // Only the newest part of an oversized text can be kept.
        log.dropped += length - (kLogCapacity - 1);
        text += length - (kLogCapacity - 1);
        length = kLogCapacity - 1;
    }
    MakeRoom(log, static_cast<int32_t>(length));
    std::memcpy(log.text + log.length, text, length);
    log.length += static_cast<int32_t>(length);
}

std::string Snapshot()
{
    ConsoleLog &log = module.log;
    std::lock_guard<std::mutex> guard(log.lock);
    return std::string(log.text, static_cast<size_t>(log.length));
}

int32_t Length()
{
    ConsoleLog &log = module.log;
    std::lock_guard<std::mutex> guard(log.lock);
    return log.length;
}

void ReadSince(ReadPosition *position, std::string *text)
{
    ConsoleLog &log = module.log;
    std::lock_guard<std::mutex> guard(log.lock);
    if (position->clears != log.clears) *position = ReadPosition{0, log.clears};
    uint64_t end = log.dropped + static_cast<uint64_t>(log.length);
    if (position->seen > end) position->seen = 0;  // cannot happen without a clear
    uint64_t from = std::max(position->seen, log.dropped) - log.dropped;
    text->append(log.text + from, static_cast<size_t>(log.length) - from);
    position->seen = end;
}

bool IsTextConsoleRunning() { return module.text.running.load(); }

void DispatchConsoleCommand(const char *line)
{
    ConsoleCallback callback;
    uintptr_t context;
    {
        std::lock_guard<std::mutex> guard(module.handler.lock);
        callback = module.handler.callback;
        context = module.handler.context;
    }
    if (callback && callback(line, context)) return;
    KELVOR_CONSOLE_PrintFormatted("Unknown command: %s\r\n", line);
}

}  // namespace kelvor::engine::console

using kelvor::engine::console::module;

extern "C" {

KELVOR_API void KELVOR_CONSOLE_PrintFormatted(const char *format, ...)
{
    if (!format) return;
    char buffer[256] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    kelvor::engine::console::Append(buffer, std::strlen(buffer));
}

KELVOR_API void KELVOR_CONSOLE_Clear(void)
{
    auto &log = module.log;
    std::lock_guard<std::mutex> guard(log.lock);
    std::memset(log.text, 0, sizeof log.text);
    log.length = 0;
    log.dropped = 0;
    ++log.clears;
}

KELVOR_API void KELVOR_CONSOLE_SetConsoleCallback(ConsoleCallback callback, uintptr_t context)
{
    std::lock_guard<std::mutex> guard(module.handler.lock);
    module.handler.callback = callback;
    module.handler.context = context;
}

KELVOR_API void KELVOR_CONSOLE_ShowTextConsole(int32_t readOnly)
{
    auto &console = module.text;
    std::lock_guard<std::mutex> guard(console.control);
    // One terminal has one input: while a text console runs, another is refused.
    if (console.running.load()) return;
    if (console.thread.joinable()) console.thread.join();  // ended by end of input
    console.closing = false;
    console.readOnly = readOnly != 0;
    console.running = true;
    console.thread = std::thread(kelvor::engine::console::ConsoleThread, &console);
    console.threadId = console.thread.get_id();
}

KELVOR_API void KELVOR_CONSOLE_HideTextConsole(void)
{
    auto &console = module.text;
    console.closing = true;
    // A callback on the console thread may hide its own console: the thread
    // then ends by itself after the callback returns.
    if (console.threadId.load() == std::this_thread::get_id()) return;
    std::lock_guard<std::mutex> guard(console.control);
    if (console.thread.joinable()) console.thread.join();
}

KELVOR_API const char *KELVOR_CONSOLE_GetLogText(void)
{
    thread_local std::string snapshot;
    snapshot = kelvor::engine::console::Snapshot();
    return snapshot.c_str();
}

}  // extern "C"
