// The plan picture of a map: sectors filled by floor height (or by the average
// colour of their floor tile when tile art is at hand), one-sided walls in
// white, two-sided walls in red, sprites marked by kind, the start position,
// sector numbers on request and a scale bar.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image.h"
#include "map_writer.h"

namespace kelvor::tools::map {

using Rgb = std::array<uint8_t, 3>;

// Colours of the picture's parts, so tests can look for them.
constexpr Rgb kBackground = {24, 24, 24};
constexpr Rgb kOneSidedWall = {255, 255, 255};
constexpr Rgb kTwoSidedWall = {220, 60, 60};
constexpr Rgb kFaceSprite = {255, 220, 0};
constexpr Rgb kWallSprite = {0, 220, 255};
constexpr Rgb kFloorSprite = {255, 0, 255};
constexpr Rgb kOtherSprite = {160, 160, 160};
constexpr Rgb kStart = {0, 255, 0};
constexpr int kMargin = 16;      // pixels around the map
constexpr int kScaleBand = 24;   // pixels below it for the scale bar
constexpr int kMaxPictureSide = 8192;

struct PlanOptions {
    int scale = 0;          // map units per pixel; 0 picks one that keeps the picture within 1024 pixels
    bool numbers = false;   // sector numbers at each sector's centre
    // The average colour of each tile number's pixels; floors take their
    // tile's colour when it is known, else the colour of their height.
    std::vector<std::optional<Rgb>> tileColours;
};

// The colour of a floor at file height z among floors from lowestZ (highest
// floor) to highestZ: higher floors are brighter.
Rgb HeightColour(int32_t z, int32_t lowestZ, int32_t highestZ);

// Draws the plan. False with a reason when the map has no walls or the
// picture would exceed 8192 pixels a side at the chosen scale. Sectors whose
// walls belong to an earlier sector are drawn as walls but not filled; when
// there are any, `unfilled` (if not null) gets one line that says so.
bool RenderPlan(const kelvor::gamedata::MapFile &map, const PlanOptions &options, kelvor::tools::art::Image *picture,
                int *scale, std::string *reason, std::string *unfilled = nullptr);

// The average colours of the tiles in the ART files TILES000.ART, ... and
// PALETTE.DAT of a GRP archive's bytes. False with a reason when the archive
// or its art is damaged or it has no palette.
bool TileColoursFromGrp(const std::vector<uint8_t> &grp, std::vector<std::optional<Rgb>> *colours,
                        std::string *reason);

// The "render" command of kelvor-map (args without the program name and the
// word "render"). Returns the exit status.
int RunRender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace kelvor::tools::map
