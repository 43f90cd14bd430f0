/*
 * Reads lines from, and writes text to, a terminal whose descriptors can be swapped at run time.
 * The atomic pair is shared by WriteTerminal and every TerminalInput. ReadLine keeps unread bytes
 * in pending_ between calls and hands them out one line at a time.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kelvor::platform {
namespace {

struct TerminalDescriptors {
    std::atomic<int> input{STDIN_FILENO};
    std::atomic<int> output{STDOUT_FILENO};
};

TerminalDescriptors descriptors;

constexpr size_t kLongestHeldLine = 65536;

}  // namespace

void SetTerminalDescriptors(int input, int output)
{
    // A negative descriptor restores standard input or standard output.
    descriptors.input.store(input < 0 ? STDIN_FILENO : input);
    descriptors.output.store(output < 0 ? STDOUT_FILENO : output);
}

bool WriteTerminal(const char *text, size_t length)
{
    int fd = descriptors.output.load();
    // Short writes are resumed. Any error other than EINTR returns false, and part of the text may
    // already be written.
    while (length > 0) {
        ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

TerminalInput::Result TerminalInput::ReadLine(std::string *line, uint32_t timeoutMilliseconds)
{
    for (;;) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            *line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // The line comes back without its newline and without a carriage return just before
            // it.
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return Result::Line;
        }
        // Once input has ended, any unterminated rest is returned once as a line, and later calls
        // get EndOfInput.
        if (ended_) {
            if (pending_.empty()) return Result::EndOfInput;
            line->swap(pending_);
            pending_.clear();
            return Result::Line;
        }
        pollfd watch = {descriptors.input.load(), POLLIN, 0};
        // The timeout applies to each wait, so bytes that arrive without a newline start it again.
        int ready = ::poll(&watch, 1, static_cast<int>(timeoutMilliseconds));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Result::Timeout;
        if (ready < 0) {
            ended_ = true;
            continue;
        }
        char chunk[512];
        ssize_t got = ::read(watch.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            ended_ = true;
            continue;
        }
        pending_.append(chunk, static_cast<size_t>(got));
        // A line that never ends is handed over in pieces rather than held
        // without bound.
        if (pending_.size() > kLongestHeldLine && pending_.find('\n') == std::string::npos) {
            // With full 512-byte reads, a 70000-byte line without a newline is handed over after
            // 129 chunks, as 66048 bytes, and the rest follows as later lines.
            line->swap(pending_);
            pending_.clear();
            return Result::Line;
        }
    }
}

}  // namespace kelvor::platform
