// The kelvor-art command line: images into ART tiles and back, tile lists and
// palettes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "art_writer.h"
#include "palette_map.h"

namespace kelvor::tools::art {

// Bits of a tile's animation word.
struct Animation {
    int frames = 0;   // 0..63 frames after this tile
    int type = 0;     // 0 none, 1 back and forth, 2 forward, 3 backward
    int speed = 0;    // 0..15
    int offsetX = 0;  // centre offsets, -128..127
    int offsetY = 0;
};
uint32_t AnimationWord(const Animation &animation);
Animation AnimationOf(uint32_t word);

// A tile as a PNG image (index 255 transparent), as `export` writes it.
std::vector<uint8_t> TilePng(const kelvor::gamedata::ArtTile &tile, const Palette &palette);
// The palette as a swatch PNG of 16 x 16 cells, as `palette export` writes it.
std::vector<uint8_t> SwatchPng(const Palette &palette);

// Runs one command line (without the program name). Normal output goes to
// `out`, problems to `err`. Returns the exit status: 0 done, 1 problems found,
// 2 unusable input or a command line that is not understood.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace kelvor::tools::art
