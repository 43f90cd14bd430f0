// The game's console: the line typed in the output window, and commands
// queued from any thread (the engine's text console calls back on its own
// thread) to be run on the game thread.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarvik {

// Commands waiting for the game thread.
class CommandQueue {
public:
    void Push(std::string command);
    // Takes every waiting command, oldest first.
    std::vector<std::string> TakeAll();

private:
    std::mutex lock_;
    std::deque<std::string> waiting_;
};

// The line being typed: text arrives as UTF-8 pieces, Backspace removes one
// character, Enter hands the line over.
class TypedLine {
public:
    static constexpr size_t kCapacity = 60;  // bytes; what the HUD has room for

    // Adds typed text, leaving out control characters and the backquote
    // that opens and closes the console.
    void Add(const std::string &text);
    void Backspace();
    // The line so far, emptied.
    std::string Take();
    const std::string &Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

// A command split into its word and the rest ("map  E1L2.MAP " gives "map"
// and "E1L2.MAP"); the word is folded to lower case.
struct Command {
    std::string word;
    std::string argument;
};
Command SplitCommand(const std::string &line);

}  // namespace tarvik
