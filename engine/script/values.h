// Turning script words into values: the number conversion and the define
// lookup shared by the script compiler and the actor code assembler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvor.h"

namespace kelvor::script {

constexpr int32_t kMaxDefines = 1536;
constexpr size_t kDefineNameSize = sizeof(DefineEntry::name);

// ASCII letter folding; the scripts are compared without regard to letter case
// in the C locale, whatever the process locale is.
inline unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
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
// over the word's length: the lookup rule of script values and operands. The
// defines are indexed by the folded first letter of their names, so a lookup
// only walks the names that can match.
class DefineIndex {
public:
    // Indexes entries 0 to count - 1 of the record's defines.
    void Rebuild(const ConscriptContext *context);
    // Indexes one more entry, written at `index` (which must be the count of
    // entries indexed so far).
    void Add(const ConscriptContext *context, int32_t index);
    // Index of the first matching define, or -1. An empty word matches none.
    int32_t Find(const char *word, size_t length) const;

private:
    struct Key {
        uint64_t head;     // the first 8 bytes of the name, folded, zero-padded
        int32_t index;     // entry index in the record
        int32_t length;    // the name's length (at most 64)
    };
    const ConscriptContext *context_ = nullptr;
    int32_t count_ = 0;
    std::vector<Key> buckets_[256];
};

// The value of a word: the first define whose name begins with it, else its
// number conversion. An empty word is 0.
int32_t EvaluateWord(const DefineIndex &index, const ConscriptContext *context, const char *word,
                     size_t length);

}  // namespace kelvor::script
