// Little-endian loads and stores for the game-data formats. The pointer forms
// read or write at a place whose bounds the caller has checked; the vector
// forms append (Put), patch (Poke) or read back (Peek).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvor::common {

inline uint16_t LoadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t LoadI16(const uint8_t *p) { return static_cast<int16_t>(LoadU16(p)); }

inline uint32_t LoadU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t *p) { return static_cast<int32_t>(LoadU32(p)); }

inline float LoadF32(const uint8_t *p)
{
    uint32_t bits = LoadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void StoreU16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void StoreF32(uint8_t *p, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreU32(p, bits);
}

inline void PutU8(std::vector<uint8_t> &bytes, uint8_t v) { bytes.push_back(v); }

inline void PutU16(std::vector<uint8_t> &bytes, uint16_t v)
{
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(std::vector<uint8_t> &bytes, uint32_t v)
{
    PutU16(bytes, static_cast<uint16_t>(v));
    PutU16(bytes, static_cast<uint16_t>(v >> 16));
}

inline void PutI16(std::vector<uint8_t> &bytes, int16_t v) { PutU16(bytes, static_cast<uint16_t>(v)); }
inline void PutI32(std::vector<uint8_t> &bytes, int32_t v) { PutU32(bytes, static_cast<uint32_t>(v)); }

inline void PutF32(std::vector<uint8_t> &bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(bytes, bits);
}

// Patching and reading back files being built: Poke first grows a buffer too
// short for the field with zeros, Peek reads 0 for a field past the end.
inline void PokeU16(std::vector<uint8_t> &bytes, size_t offset, uint16_t v)
{
    if (bytes.size() < offset + 2) bytes.resize(offset + 2, 0);
    StoreU16(bytes.data() + offset, v);
}
inline void PokeU32(std::vector<uint8_t> &bytes, size_t offset, uint32_t v)
{
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
    StoreU32(bytes.data() + offset, v);
}
inline uint16_t PeekU16(const std::vector<uint8_t> &bytes, size_t offset)
{
    return bytes.size() < offset + 2 ? 0 : LoadU16(bytes.data() + offset);
}
inline uint32_t PeekU32(const std::vector<uint8_t> &bytes, size_t offset)
{
    return bytes.size() < offset + 4 ? 0 : LoadU32(bytes.data() + offset);
}

}  // namespace kelvor::common
