/*
 * Reads palettes from 768-byte 6-bit DAT data or GIMP GPL text, writes them back as GPL, and maps
 * RGBA pixels to palette indices. PaletteMapper compares colours in Oklab space against entries 0
 * to 254 only, and caches each answer per cell of 6 bits per channel. The first lookup of a cell
 * pays for a full search, and later lookups are a table read. MapImage applies optional ordered or
 * error-diffusion dither and then calls Map for each opaque pixel; pixels with alpha below 128
 * become kTransparentIndex with no search.
 */
#include "palette_map.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kelvor::tools::art {
namespace {

// There is one cell for each colour at 6 bits per channel, which gives 262144 cache entries.
constexpr int kCells = 64 * 64 * 64;

float Linear(float srgb)
{
    // This is the sRGB decoding curve: a linear segment near black and a 2.4 power above it.
    return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
}

std::array<float, 3> OkLab(uint8_t red, uint8_t green, uint8_t blue)
{
    float r = Linear(red / 255.0f), g = Linear(green / 255.0f), b = Linear(blue / 255.0f);
    // These are the Oklab steps: linear RGB to LMS, a cube root, then a matrix to L, a and b,
    // where squared distances track perceived difference.
    float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The top 6 bits of each channel are packed into 18 bits. For example, (200, 100, 3) gives 50 <<
// 12 | 25 << 6 | 0.
int Cell(uint8_t red, uint8_t green, uint8_t blue) { return (red >> 2) << 12 | (green >> 2) << 6 | (blue >> 2); }

// Thresholds of an 8 x 8 ordered (Bayer) dither, 0..63.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
// How far the ordered dither moves a channel, in 8-bit steps, from one end of
// the threshold range to the other.
constexpr int kOrderedSpread = 32;

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

bool PaletteFromDat(const std::vector<uint8_t> &bytes, Palette *palette, std::string *reason)
{
    // Only the first 768 bytes are read; any bytes after them are ignored.
    if (bytes.size() < kPaletteBytes) {
        *reason = "it holds " + std::to_string(bytes.size()) + " bytes, fewer than the 768 of a palette";
        return false;
    }
    for (size_t i = 0; i < kPaletteBytes; ++i) {
        if (bytes[i] > 63) {
            *reason = "byte " + std::to_string(i) + " is " + std::to_string(bytes[i]) + ", above the 6-bit limit 63";
            return false;
        }
        // Values are copied as they pass the check, so a failure partway through leaves the
        // palette partly overwritten.
        palette->rgb[i] = bytes[i];
    }
    return true;
}

bool PaletteFromGpl(const std::string &text, Palette *palette, std::string *reason)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.rfind("GIMP Palette", 0) != 0) {
        *reason = "it does not begin with 'GIMP Palette'";
        return false;
    }
    *palette = Palette{};
    int count = 0, number = 1;
    while (std::getline(in, line)) {
        ++number;
        size_t start = line.find_first_not_of(" \t\r");
        // Name: and Columns: are matched only at the very start of a line, without skipping
        // leading whitespace.
        if (start == std::string::npos || line[start] == '#' || line.rfind("Name:", 0) == 0 ||
            line.rfind("Columns:", 0) == 0)
            continue;
        std::istringstream fields(line);
        int red, green, blue;
        // Anything after the three numbers, such as a colour name, is ignored.
        if (!(fields >> red >> green >> blue) || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 ||
            blue > 255) {
            *reason = "line " + std::to_string(number) + " is not three values from 0 to 255";
            return false;
        }
        // This check follows parsing, so the 257th valid colour line is the one that fails.
        if (count == 256) {
            *reason = "it holds more than 256 colours";
            return false;
        }
        palette->rgb[3 * count] = SixBit(static_cast<uint8_t>(red));
        palette->rgb[3 * count + 1] = SixBit(static_cast<uint8_t>(green));
        palette->rgb[3 * count + 2] = SixBit(static_cast<uint8_t>(blue));
        ++count;
    }
    if (count == 0) {
        *reason = "it holds no colours";
        return false;
    }
    return true;
}

std::string PaletteToGpl(const Palette &palette, const std::string &name)
{
    std::ostringstream out;
    // Sixteen columns match the 16 x 16 layout of the swatch image.
    out << "GIMP Palette\nName: " << name << "\nColumns: 16\n#\n";
    for (int i = 0; i < 256; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", palette.Red(i), palette.Green(i), palette.Blue(i), i);
        out << line;
    }
    return out.str();
}

PaletteMapper::PaletteMapper(const Palette &palette) : palette_(palette), lookup_(kCells, -1)
{
    // Entry 255 is never given Oklab values, so Nearest can never return it.
    for (int i = 0; i < 255; ++i) lab_[i] = OkLab(palette_.Red(i), palette_.Green(i), palette_.Blue(i));
}

uint8_t PaletteMapper::Nearest(int cell) const
{
    // The cell is turned back into a colour by multiplying each field by 4, so all colours in a
    // cell share one answer. For example, reds 200 to 203 all search as 200.
    std::array<float, 3> lab = OkLab(static_cast<uint8_t>((cell >> 12) * 4), static_cast<uint8_t>(((cell >> 6) & 63) * 4),
                                     static_cast<uint8_t>((cell & 63) * 4));
    int best = 0;
    float bestDistance = 1e30f;
    for (int i = 0; i < 255; ++i) {
        float dl = lab[0] - lab_[i][0], da = lab[1] - lab_[i][1], db = lab[2] - lab_[i][2];
        float distance = dl * dl + da * da + db * db;
        // Strictly smaller only, so the lowest of equal entries wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t PaletteMapper::Map(uint8_t red, uint8_t green, uint8_t blue)
{
    int cell = Cell(red, green, blue);
    int16_t &entry = lookup_[cell];
    // A value of -1 marks a cell not yet searched, and int16_t holds it apart from the indices 0
    // to 254.
    if (entry < 0) entry = Nearest(cell);
    return static_cast<uint8_t>(entry);
}

void PaletteMapper::MapImage(const uint8_t *rgba, int width, int height, Dither dither, uint8_t *indices)
{
    // Error diffusion (Floyd-Steinberg) carries each pixel's error to its
    // right and lower neighbours: two rows of accumulated error suffice.
    std::vector<std::array<int, 3>> error(dither == Dither::Diffusion ? 2 * (static_cast<size_t>(width) + 2) : 0);
    for (int y = 0; y < height; ++y) {
        // Rows alternate between the two halves by y parity. The offset of 1 leaves a padding slot
        // on each side so that x - 1 and x + 1 stay in bounds at the edges.
        std::array<int, 3> *current = error.empty() ? nullptr : &error[(y & 1) * (width + 2) + 1];
        std::array<int, 3> *next = error.empty() ? nullptr : &error[((y + 1) & 1) * (width + 2) + 1];
        // The next row, including its padding, is cleared before this row spreads error into it.
        if (next) std::fill(next - 1, next + width + 1, std::array<int, 3>{0, 0, 0});
        for (int x = 0; x < width; ++x) {
            const uint8_t *pixel = rgba + 4 * (static_cast<size_t>(y) * width + x);
            uint8_t *out = indices + static_cast<size_t>(y) * width + x;
            if (pixel[3] < 128) {
                *out = kTransparentIndex;
                continue;
            }
            int r = pixel[0], g = pixel[1], b = pixel[2];
            if (dither == Dither::Ordered) {
                // The threshold t maps to a shift of (2t + 1 - 64) * 32 / 128, truncated toward
                // zero. For example, t = 0 gives -15 and t = 63 gives 15, so the shift centres on
                // zero.
                int shift = (2 * kBayer[y & 7][x & 7] + 1 - 64) * kOrderedSpread / 128;
                r += shift;
                g += shift;
                b += shift;
            } else if (current) {
                // The stored error is weighted in sixteenths (7 + 3 + 5 + 1), so it is divided by
                // 16 here.
                r += current[x][0] / 16;
                g += current[x][1] / 16;
                b += current[x][2] / 16;
            }
            uint8_t index = Map(Clamp(r), Clamp(g), Clamp(b));
            *out = index;
            if (current) {
                // The error is taken against the clamped colour, so channels pushed past 0 or 255
                // do not pile up unbounded error.
                int er = Clamp(r) - palette_.Red(index), eg = Clamp(g) - palette_.Green(index),
                    eb = Clamp(b) - palette_.Blue(index);
                const std::pair<std::array<int, 3> *, int> spread[] = {
                    {&current[x + 1], 7}, {&next[x - 1], 3}, {&next[x], 5}, {&next[x + 1], 1}};
                for (auto [target, weight] : spread) {
                    (*target)[0] += er * weight;
                    (*target)[1] += eg * weight;
                    (*target)[2] += eb * weight;
                }
            }
        }
    }
}

}  // namespace kelvor::tools::art
