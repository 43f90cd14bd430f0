// Turning script words into values: the number conversion and the define
// lookup shared by the script compiler and the actor code assembler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "common/ascii.h"
#include "kelvor.h"

namespace kelvor::engine::script {

// The script record's capacities, from its tables.
template <typename Table>
constexpr int32_t kCapacity = static_cast<int32_t>(std::extent_v<Table>);
constexpr int32_t kMaxDefines = kCapacity<decltype(ConscriptContext::defines)>;
constexpr int32_t kMaxActors = kCapacity<decltype(ConscriptContext::actors)>;
constexpr int32_t kMaxStates = kCapacity<decltype(ConscriptContext::states)>;
constexpr size_t kDefineNameSize = sizeof(DefineEntry::name);

// The scripts are compared without regard to letter case in the C locale,
// whatever the process locale is.
using kelvor::common::AsciiLower;

// Words of scripts and actor bodies are separated by spaces, carriage returns,
// line feeds and zero bytes.
constexpr bool IsWordSeparator(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == 0; }

// Where a line of script text ends. A line ends at a line feed, or at a
// carriage return together with the one byte after it, whatever that byte is.
struct LineEnd {
    size_t contentEnd;  // the position of the line feed or carriage return, or the text's end
    size_t next;        // where the following line begins
};

// The end of the line that starts at `start` in the first `size` bytes of
// `text` (bytes or characters).
template <typename Byte>
constexpr LineEnd FindLineEnd(const Byte *text, size_t start, size_t size)
{
    for (size_t pos = start; pos < size; ++pos) {
        if (text[pos] == '\n') return {pos, pos + 1};
        if (text[pos] == '\r') return {pos, pos + 2 < size ? pos + 2 : size};
    }
    return {size, size};
}

// True when the first `length` bytes of a and b are equal ignoring letter case.
bool EqualIgnoringCase(const char *a, const char *b, size_t length);

// Converts a word like the "%i" directive of formatted input: leading white
// space, an optional sign, then hexadecimal digits after 0x or 0X, octal
// digits after a leading 0, decimal digits otherwise; the conversion stops at
// the first character that does not fit. A word without digits is 0. Numbers
// that do not fit in 32 bits keep their low 32 bits (0xFFFFFFFF is -1), so
// the result is defined for every input.
int32_t ConvertNumber(const char *word, size_t length);

// Finds the first define whose name begins with a word, ignoring letter case
// over the word's length: the lookup rule of script values and operands.
// Every prefix of every indexed name is hashed (folded) into an open-addressed
// table that keeps the first define carrying it, so a lookup costs one probe
// however many names share a beginning. A hit is checked against the name
// itself; should two prefixes ever share a 64-bit key, the lookup falls back
// to walking the names in order, so the answer is always the exact one.
class DefineIndex {
public:
    // Indexes entries 0 to count - 1 of the record's defines.
    void Rebuild(const ConscriptContext *context);
    // Indexes one more entry, written at `index` (which must be the count of
    // entries indexed so far).
    void Add(const ConscriptContext *context, int32_t index);
    // Index of the first matching define, or -1. An empty word matches none.
    int32_t Find(const char *word, size_t length) const;

    const ConscriptContext *context() const { return context_; }
    int32_t count() const { return count_; }

private:
    struct Slot {
        uint64_t key;   // 0: empty
        int32_t index;  // the first define with this prefix
    };
    void Insert(uint64_t key, int32_t index);
    void Grow();
    int32_t FindSlowly(const char *word, size_t length) const;

    const ConscriptContext *context_ = nullptr;
    int32_t count_ = 0;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// A checksum of the record's define names and count, so that a cached index
// can tell that the names changed (a record cleared and compiled again).
uint64_t DefineNamesChecksum(const ConscriptContext *context);

// The value of a word: the first define whose name begins with it, else its
// number conversion. An empty word is 0.
int32_t EvaluateWord(const DefineIndex &index, const ConscriptContext *context, const char *word,
                     size_t length);

}  // namespace kelvor::engine::script
