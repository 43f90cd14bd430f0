// What the model and skin parsers share: little-endian loads (common/bytes.h)
// from buffers whose bounds they have checked, range checks, fixed-size texts
// and the refusal message.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/bytes.h"

namespace kelvor::prism {

using kelvor::common::LoadF32;
using kelvor::common::LoadI16;
using kelvor::common::LoadI32;
using kelvor::common::LoadU16;

// A zero-terminated text in a fixed field; stops at the field's end when the
// terminator is missing.
inline std::string ReadFixedText(const uint8_t *p, size_t field)
{
    size_t length = 0;
    while (length < field && p[length] != 0) ++length;
    return std::string(reinterpret_cast<const char *>(p), length);
}

// Records why a file was refused; parsers return its result.
inline bool Fail(std::string &error, const char *reason)
{
    error = reason;
    return false;
}

// True when [offset, offset + count * itemSize) lies within a buffer of
// `size` bytes. All arithmetic is 64-bit; negative inputs never fit.
inline bool RangeFits(int64_t offset, int64_t count, int64_t itemSize, int64_t size)
{
    if (offset < 0 || count < 0 || itemSize < 0 || offset > size) return false;
    if (itemSize != 0 && count > (size - offset) / itemSize) return false;
    return true;
}

// Reads consecutive little-endian 32-bit fields into a record whose members
// are int32_t values in file order.
template <typename Record>
Record LoadI32Record(const uint8_t *p)
{
    static_assert(sizeof(Record) % 4 == 0, "a record of 32-bit fields");
    int32_t fields[sizeof(Record) / 4];
    for (size_t i = 0; i < sizeof(Record) / 4; ++i) fields[i] = LoadI32(p + 4 * i);
    Record record;
    std::memcpy(&record, fields, sizeof record);
    return record;
}

// A block of `count` items of `itemSize` bytes from `offset`, and what the
// refusal says when it does not lie within the buffer.
struct Block {
    int64_t offset, count, itemSize;
    const char *outside;
};

// True when every block lies within a buffer of `size` bytes; else false
// with the first failing block's refusal in `error`.
inline bool BlocksFit(std::initializer_list<Block> blocks, int64_t size, std::string &error)
{
    for (const Block &block : blocks)
        if (!RangeFits(block.offset, block.count, block.itemSize, size)) return Fail(error, block.outside);
    return true;
}

}  // namespace kelvor::prism
