#include "script/values.h"

#include <cstring>

namespace kelvor::script {
namespace {

int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldCase(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first eight bytes of a text, folded and zero-padded, as one number, so
// that most mismatches are found with a single comparison.
uint64_t FoldedHead(const char *text, size_t length)
{
    uint64_t head = 0;
    size_t n = length < 8 ? length : 8;
    for (size_t i = 0; i < n; ++i)
        head |= static_cast<uint64_t>(FoldCase(static_cast<unsigned char>(text[i]))) << (8 * i);
    return head;
}

}  // namespace

bool EqualIgnoringCase(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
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
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

void DefineIndex::Rebuild(const ConscriptContext *context)
{
    for (auto &bucket : buckets_) bucket.clear();
    context_ = context;
    count_ = 0;
    if (!context) return;
    int32_t count = context->defineCount;
    if (count < 0) count = 0;
    if (count > kMaxDefines) count = kMaxDefines;
    for (int32_t i = 0; i < count; ++i) Add(context, i);
}

void DefineIndex::Add(const ConscriptContext *context, int32_t index)
{
    if (context != context_ || index != count_ || index < 0 || index >= kMaxDefines) return;
    const char *name = context->defines[index].name;
    size_t length = strnlen(name, kDefineNameSize);
    ++count_;
    // An empty name never matches a word (words are never empty here).
    if (length == 0) return;
    Key key{FoldedHead(name, length), index, static_cast<int32_t>(length)};
    buckets_[FoldCase(static_cast<unsigned char>(name[0]))].push_back(key);
}

int32_t DefineIndex::Find(const char *word, size_t length) const
{
    if (!context_ || length == 0 || length > kDefineNameSize) return -1;
    const std::vector<Key> &bucket = buckets_[FoldCase(static_cast<unsigned char>(word[0]))];
    if (bucket.empty()) return -1;
    uint64_t head = FoldedHead(word, length);
    uint64_t mask = length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    for (const Key &key : bucket) {
        if (static_cast<size_t>(key.length) < length || (key.head & mask) != head) continue;
        if (length <= 8 ||
            EqualIgnoringCase(context_->defines[key.index].name + 8, word + 8, length - 8))
            return key.index;
    }
    return -1;
}

int32_t EvaluateWord(const DefineIndex &index, const ConscriptContext *context, const char *word,
                     size_t length)
{
    if (length == 0) return 0;
    int32_t found = index.Find(word, length);
    if (found >= 0) return context->defines[found].value;
    return ConvertNumber(word, length);
}

}  // namespace kelvor::script
