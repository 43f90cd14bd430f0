#include "gamedata.h"

#include "platform/atomic_file.h"
#include "platform/read_file.h"

#include <cstdio>

namespace kelvor::gamedata {

void PutU16(Bytes &bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes &bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void PutI32(Bytes &bytes, int32_t value) { PutU32(bytes, static_cast<uint32_t>(value)); }

void PokeU32(Bytes &bytes, size_t offset, uint32_t value)
{
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t PeekU16(const Bytes &bytes, size_t offset)
{
    if (bytes.size() < offset + 2) return 0;
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t PeekU32(const Bytes &bytes, size_t offset)
{
    if (bytes.size() < offset + 4) return 0;
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

bool WriteFile(const std::string &path, const Bytes &bytes, std::string *error)
{
    return kelvor::platform::WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

bool ReadFile(const std::string &path, Bytes *bytes, std::string *error)
{
    return kelvor::platform::ReadRegularFile(path, bytes, error);
}

}  // namespace kelvor::gamedata
