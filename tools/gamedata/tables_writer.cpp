#include "tables_writer.h"

#include <cmath>
#include <numbers>

#include "gamedata.h"

namespace kelvor::gamedata {

int16_t TableSine(uint32_t i)
{
    double value = std::round(std::sin(2.0 * std::numbers::pi * (i & 2047) / 2048.0) * 16384.0);
    // sin never exceeds 1, so the largest value is 16384, which fits.
    return static_cast<int16_t>(value);
}

std::vector<uint8_t> WriteTables(size_t padding)
{
    Bytes out;
    for (uint32_t i = 0; i < 2048; ++i) PutU16(out, static_cast<uint16_t>(TableSine(i)));
    out.resize(out.size() + padding, 0);
    return out;
}

}  // namespace kelvor::gamedata
