// Little-endian reads from a byte buffer whose bounds the caller has checked,
// and the small helpers the model and skin parsers share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kelvor::prism {

inline int32_t ReadI32(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t ReadU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline int16_t ReadI16(const uint8_t *p)
{
    return static_cast<int16_t>(ReadU16(p));
}

inline float ReadF32(const uint8_t *p)
{
    uint32_t bits = static_cast<uint32_t>(ReadI32(p));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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

}  // namespace kelvor::prism
