// The game palette and the mapping of true-colour pixels onto it.
//
// Colours are compared in OKLab, a perceptual space where equal distances look
// about equally different. Each 8-bit channel is cut to its top six bits (the
// palette's own precision), so a pixel names one of 64 x 64 x 64 cells; the
// nearest palette entry of each cell is found once, the first time a pixel
// falls in it, and kept in a lookup table. An exact palette colour (its 6-bit
// values times 4) lands in its own cell and maps to its own index, the lowest
// of equal entries. Index 255 is the transparent colour: opaque pixels never
// map to it, and pixels whose alpha is below 128 always do.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::tools::art {

constexpr uint8_t kTransparentIndex = 255;
constexpr size_t kPaletteBytes = 768;

// 256 colours of 6-bit red, green and blue.
struct Palette {
    std::array<uint8_t, kPaletteBytes> rgb{};

    // The 8-bit colour of an index (each 6-bit value times 4).
    uint8_t Red(int index) const { return static_cast<uint8_t>(rgb[3 * index] * 4); }
    uint8_t Green(int index) const { return static_cast<uint8_t>(rgb[3 * index + 1] * 4); }
    uint8_t Blue(int index) const { return static_cast<uint8_t>(rgb[3 * index + 2] * 4); }
};

// PALETTE.DAT: at least 768 bytes whose first 768 are 6-bit values (the rest,
// the game's shade tables, are not needed here). False with a reason when the
// file is too short or holds a value above 63.
bool PaletteFromDat(const std::vector<uint8_t> &bytes, Palette *palette, std::string *reason);

// A GIMP palette file: a "GIMP Palette" line, optional Name/Columns lines and
// comments, then up to 256 lines of three 8-bit values (and a name). Missing
// entries are black. Values are rounded to 6 bits.
bool PaletteFromGpl(const std::string &text, Palette *palette, std::string *reason);
std::string PaletteToGpl(const Palette &palette, const std::string &name);

// An 8-bit value rounded to the nearest 6-bit one.
inline uint8_t SixBit(uint8_t value) { return static_cast<uint8_t>(value >= 254 ? 63 : (value + 2) / 4); }

enum class Dither { None, Ordered, Diffusion };

class PaletteMapper {
public:
    explicit PaletteMapper(const Palette &palette);

    // The index of an opaque colour: never 255.
    uint8_t Map(uint8_t red, uint8_t green, uint8_t blue);

    // Maps an RGBA image (row by row, 4 bytes a pixel) of width x height into
    // indices, row by row. Alpha below 128 gives index 255.
    void MapImage(const uint8_t *rgba, int width, int height, Dither dither, uint8_t *indices);

    const Palette &palette() const { return palette_; }

private:
    uint8_t Nearest(int cell) const;

    Palette palette_;
    std::array<std::array<float, 3>, 255> lab_{};  // OKLab of indices 0..254
    std::vector<int16_t> lookup_;                   // per 6-bit cell; -1 until found
};

}  // namespace kelvor::tools::art
