// Little-endian loads from game-data buffers whose bounds the caller checked.
#pragma once
#include <cstdint>

namespace kelvor::engine {

inline uint16_t LoadU16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

inline uint32_t LoadU32(const uint8_t *bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace kelvor::engine
