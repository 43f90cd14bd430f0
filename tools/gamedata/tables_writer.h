// TABLES.DAT: 2048 little-endian signed 16-bit sine values with 14 fractional
// bits, round(sin(2 * pi * i / 2048) * 16384), followed by padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvor::gamedata {

// The sine value of angle i (0..2047) as stored in TABLES.DAT.
int16_t TableSine(uint32_t i);

// Builds TABLES.DAT: the sine table and then `padding` zero bytes (the rest of
// the file, which the engine does not use).
std::vector<uint8_t> WriteTables(size_t padding = 0);

}  // namespace kelvor::gamedata
