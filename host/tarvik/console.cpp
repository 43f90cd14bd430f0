/*
 * CommandQueue guards its deque with a mutex, so Push from any thread and TakeAll on the game
 * thread can meet. TypedLine keeps only whole UTF-8 characters, up to kCapacity bytes.
 * SplitCommand cuts a finished line into its word and argument.
 */
#include "console.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "common/ascii.h"

namespace tarvik {

void CommandQueue::Push(std::string command)
{
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(std::move(command));
}

std::vector<std::string> CommandQueue::TakeAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Copying and clearing under one lock means a command pushed in the meantime lands in the next
    // TakeAll and is never lost.
    std::vector<std::string> all(waiting_.begin(), waiting_.end());
    waiting_.clear();
    return all;
}

void TypedLine::Add(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The length comes from the first byte: 0xC3 gives 2. A stray continuation byte counts as
        // 1 and is dropped below.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + length > text.size()) break;
        bool keep = c >= 0x80 ? c >= 0xC0 : (c >= 0x20 && c != 0x7F && c != '`');
        // A character that does not fit whole is skipped, yet a shorter one after it may still
        // fit.
        if (keep && text_.size() + length <= kCapacity) text_.append(text, i, length);
        i += length;
    }
}

void TypedLine::Backspace()
{
    // Remove continuation bytes, then the character's first byte.
    while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80) text_.pop_back();
    if (!text_.empty()) text_.pop_back();
}

std::string TypedLine::Take()
{
    std::string line = std::move(text_);
    text_.clear();
    return line;
}

Command SplitCommand(const std::string &line)
{
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t start = 0;
    while (start < line.size() && space(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !space(line[end])) ++end;
    Command command;
    command.word = kelvor::common::AsciiLowered(std::string_view(line).substr(start, end - start));
    size_t first = end;
    while (first < line.size() && space(line[first])) ++first;
    size_t last = line.size();
    while (last > first && space(line[last - 1])) --last;
    command.argument = line.substr(first, last - first);
    return command;
}

}  // namespace tarvik
