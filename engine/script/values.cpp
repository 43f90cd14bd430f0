/*
 * Implements the word conversions declared in values.h: a case-blind comparison, a number parser
 * in the manner of "%i" that wraps instead of failing, and DefineIndex, a hash table over every
 * prefix of the record's define names. Rebuild clears the table and adds each define in order. Add
 * must then be called with each new define's index in sequence, because it ignores any index other
 * than the current count. Find hashes the word once and probes for that prefix's key. EvaluateWord
 * tries Find first and uses ConvertNumber only when no define name begins with the word.
 */
#include "script/values.h"

#include <algorithm>
#include <cstring>

namespace kelvor::engine::script {
namespace {

// Non-digits give 99, so the digit >= base test in ConvertNumber stops the scan for any base up to
// 16.
int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t kHashPrime = 0x100000001b3ull;

// Each byte is lowercased before it is mixed in, so prefixes that differ only in letter case hash
// alike, matching the case-blind check in Find.
uint64_t HashStep(uint64_t hash, unsigned char c) { return (hash ^ AsciiLower(c)) * kHashPrime; }

// The table key of a prefix: its running hash mixed with its length; never 0.
uint64_t PrefixKey(uint64_t hash, size_t length)
{
    // Mixing in the length separates prefixes of different lengths even if their running hashes
    // meet. Setting the low bit makes every key odd, so 0 stays free to mark an empty slot.
    uint64_t key = hash ^ (static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15ull);
    key ^= key >> 29;
    return key | 1;
}

}  // namespace

bool EqualIgnoringCase(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int32_t ConvertNumber(const char *word, size_t length)
{
    size_t i = 0;
    while (i < length && IsSpace(static_cast<unsigned char>(word[i]))) ++i;
    bool negative = false;
    if (i < length && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    uint32_t base = 10;
    // A leading 0 selects octal and switches to hex only when a real hex digit follows the x. For
    // example "0x1F" gives 31 and "017" gives 15, while "09" and "0xg" give 0 because the scan
    // stops at the first digit that does not fit the base.
    if (i < length && word[i] == '0') {
        base = 8;
        if (i + 2 < length && (word[i + 1] == 'x' || word[i + 1] == 'X') &&
            DigitValue(static_cast<unsigned char>(word[i + 2])) < 16) {
            base = 16;
            i += 2;
        }
    }
    uint32_t value = 0;  // wraps modulo 2^32 by design
    for (; i < length; ++i) {
        int digit = DigitValue(static_cast<unsigned char>(word[i]));
        if (digit >= static_cast<int>(base)) break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    // Negating the unsigned value wraps instead of overflowing, so "-1" gives 0xFFFFFFFF, which
    // reads back as -1.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Slots of a fresh index (a power of two). It starts small, since most
// compiles define few names (an include, a test script), and doubles as the
// prefixes of the names fill it.
constexpr size_t kFirstSlots = 256;

void DefineIndex::Rebuild(const ConscriptContext *context)
{
    context_ = context;
    count_ = 0;
    used_ = 0;
    // The vector is allocated on first use only; later rebuilds keep its grown size and just clear
    // it.
    if (slots_.empty()) slots_.resize(kFirstSlots);
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    if (!context) return;
    int32_t count = context->defineCount;
    // Clamping the count keeps a bad defineCount from reading outside the defines table.
    if (count < 0) count = 0;
    if (count > kMaxDefines) count = kMaxDefines;
    for (int32_t i = 0; i < count; ++i) Add(context, i);
}

void DefineIndex::Add(const ConscriptContext *context, int32_t index)
{
    // An index out of sequence, or one for another record, is silently dropped; that define then
    // stays out of the index (and out of FindSlowly's scan) until Rebuild.
    if (context != context_ || index != count_ || index < 0 || index >= kMaxDefines) return;
    const char *name = context->defines[index].name;
    // strnlen stops at the field size, because a name may fill its field with no terminator.
    size_t length = strnlen(name, kDefineNameSize);
    ++count_;
    uint64_t hash = kHashStart;
    for (size_t i = 0; i < length; ++i) {
        hash = HashStep(hash, static_cast<unsigned char>(name[i]));
        // Every prefix from length 1 to the full name gets its own key, so a five-letter name adds
        // up to five slots. Insert keeps the earlier define for a key, which gives the "first
        // define whose name begins with the word" rule.
        Insert(PrefixKey(hash, i + 1), index);
    }
}

void DefineIndex::Insert(uint64_t key, int32_t index)
{
    // Growing once the table would pass half full keeps an empty slot in every probe chain, so the
    // probe loops here and in Find always end.
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    for (size_t at = key & mask;; at = (at + 1) & mask) {
        if (slots_[at].key == key) return;  // an earlier define has this prefix
        if (slots_[at].key == 0) {
            slots_[at] = Slot{key, index};
            ++used_;
            return;
        }
    }
}

void DefineIndex::Grow()
{
    // Builds a table of twice the size, swaps it in, and re-places the old slots by linear
    // probing. Stored indexes are unchanged, so the first-define rule holds after growth.
    std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, kFirstSlots), Slot{0, 0});
    old.swap(slots_);
    size_t mask = slots_.size() - 1;
    for (const Slot &slot : old) {
        if (slot.key == 0) continue;
        size_t at = slot.key & mask;
        while (slots_[at].key != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

int32_t DefineIndex::Find(const char *word, size_t length) const
{
    // A word longer than a name field cannot be a prefix of any name, so it misses without
    // hashing.
    if (!context_ || length == 0 || length > kDefineNameSize || slots_.empty()) return -1;
    uint64_t hash = kHashStart;
    for (size_t i = 0; i < length; ++i) hash = HashStep(hash, static_cast<unsigned char>(word[i]));
    uint64_t key = PrefixKey(hash, length);
    size_t mask = slots_.size() - 1;
    for (size_t at = key & mask;; at = (at + 1) & mask) {
        if (slots_[at].key == 0) return -1;  // no name begins with the word
        if (slots_[at].key != key) continue;
        const char *name = context_->defines[slots_[at].index].name;
        // A matching key is checked against the stored name. A mismatch can only mean two
        // different prefixes share a key, and only then is the slow ordered scan used.
        if (strnlen(name, kDefineNameSize) >= length && EqualIgnoringCase(name, word, length))
            return slots_[at].index;
        return FindSlowly(word, length);
    }
}

int32_t DefineIndex::FindSlowly(const char *word, size_t length) const
{
    for (int32_t i = 0; i < count_; ++i) {
        const char *name = context_->defines[i].name;
        if (strnlen(name, kDefineNameSize) >= length && EqualIgnoringCase(name, word, length)) return i;
    }
    return -1;
}

uint64_t DefineNamesChecksum(const ConscriptContext *context)
{
    if (!context) return 0;
    int32_t count = context->defineCount;
    if (count < 0) count = 0;
    if (count > kMaxDefines) count = kMaxDefines;
    // Seeding with the count and stepping in 0x100 (a value no byte takes) after each name makes
    // ["ab","c"] and ["a","bc"] differ. Unlike HashStep, bytes are not lowercased here, so a
    // change of letter case alone also changes the checksum.
    uint64_t hash = kHashStart ^ static_cast<uint64_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        const char *name = context->defines[i].name;
        size_t length = strnlen(name, kDefineNameSize);
        for (size_t k = 0; k < length; ++k) hash = (hash ^ static_cast<unsigned char>(name[k])) * kHashPrime;
        hash = (hash ^ 0x100) * kHashPrime;  // name boundary
    }
    return hash;
}

int32_t EvaluateWord(const DefineIndex &index, const ConscriptContext *context, const char *word,
                     size_t length)
{
    if (length == 0) return 0;
    int32_t found = index.Find(word, length);
    // The found index is read from `context`, so it must be the record the index was built from.
    if (found >= 0) return context->defines[found].value;
    return ConvertNumber(word, length);
}

}  // namespace kelvor::engine::script
