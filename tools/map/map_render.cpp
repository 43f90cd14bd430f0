/*
 * Draws a map seen from above as a PNG for kelvor-map render. RunRender parses the command line
 * and reads the map, and can also read a GRP archive whose tile art gives each floor tile an
 * average colour. RenderPlan then fills sectors, draws walls, sprites, the start, optional sector
 * numbers and a scale bar, all through one View that maps map units to pixels. Sectors whose walls
 * an earlier sector claims are left unfilled, which makes the exit status 1.
 */
#include "map_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "art_writer.h"
#include "common/ascii.h"
#include "common/wall_ranges.h"
#include "gamedata.h"
#include "map_file.h"
#include "palette_map.h"
#include "tool_cli.h"

namespace kelvor::tools::map {
namespace {

using kelvor::tools::art::Image;
using kelvor::gamedata::MapFile;

// The longest side, in pixels, that the map's extent is fitted into when no --scale is given.
constexpr int kDefaultSide = 1024;
constexpr int kMaxTiles = 9216;

const char kRenderUsage[] =
    "usage: kelvor-map render FILE.MAP --output PLAN.png [--grp GAME.GRP] [--numbers] [--scale N] [--force]\n"
    "\n"
    "Draws the map from above: sectors filled by floor height (higher floors\n"
    "brighter), or by the average colour of their floor tile when --grp names an\n"
    "archive with TILES000.ART... and PALETTE.DAT; one-sided walls white,\n"
    "two-sided walls red; sprites yellow (facing), cyan (wall), magenta (floor)\n"
    "or grey (others); the start position green; a scale bar at the bottom.\n"
    "  --output PLAN.png  the picture to write\n"
    "  --grp GAME.GRP     take floor colours from the archive's tile art\n"
    "  --numbers          write each sector's number at its centre\n"
    "  --scale N          map units per pixel (default: the map fits 1024 pixels)\n"
    "  --force            replace PLAN.png even when it is not a PNG image\n"
    "\n"
    "exit status: 0 done, 1 drawn but sectors left unfilled (their walls belong\n"
    "to an earlier sector), 2 unusable input or command line.\n";

// Map coordinates to picture pixels.
struct View {
    int64_t minX, minY;
    int scale;

    // Offsets by the map's minimum, so the leftmost wall point lands at kMargin. The result stays
    // fractional for the fill and lines. For example, minX -512 at scale 4 puts x=0 at 128 +
    // kMargin.
    double PixelX(double x) const { return static_cast<double>(x - minX) / scale + kMargin; }
    double PixelY(double y) const { return static_cast<double>(y - minY) / scale + kMargin; }
};

void Plot(Image *picture, int x, int y, const Rgb &colour)
{
    // Clips, so callers may draw shapes that run partly off the picture.
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
    uint8_t *pixel = picture->At(x, y);
    pixel[0] = colour[0], pixel[1] = colour[1], pixel[2] = colour[2], pixel[3] = 255;
}

void Line(Image *picture, double x0, double y0, double x1, double y1, const Rgb &colour)
{
    // Integer line stepping between the floored end pixels, with both ends plotted.
    int ax = static_cast<int>(std::floor(x0)), ay = static_cast<int>(std::floor(y0));
    int bx = static_cast<int>(std::floor(x1)), by = static_cast<int>(std::floor(y1));
    int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(picture, ax, ay, colour);
        if (ax == bx && ay == by) break;
        int twice = 2 * error;
        if (twice >= dy) error += dy, ax += sx;
        if (twice <= dx) error += dx, ay += sy;
    }
}

// The walls of sector s, or none when its range lies outside the wall table.
bool SectorWalls(const MapFile &map, size_t s, size_t *first, size_t *end)
{
    const SectorRecord &sector = map.sectors[s];
    // Returns false for a negative start or an empty range. For example, first wall 10 with count
    // 4 in a 12-wall table ends at 14, past the table, so it also returns false.
    if (sector.firstWall < 0 || sector.wallCount <= 0) return false;
    *first = static_cast<size_t>(sector.firstWall);
    *end = *first + static_cast<size_t>(sector.wallCount);
    return *end <= map.walls.size();
}

// The wall's second point, or false when its next point is not a wall.
bool SecondPoint(const MapFile &map, const WallRecord &wall, const WallRecord **next)
{
    // Rejects a negative or past-the-end next point before indexing.
    if (wall.nextPoint < 0 || static_cast<size_t>(wall.nextPoint) >= map.walls.size()) return false;
    *next = &map.walls[static_cast<size_t>(wall.nextPoint)];
    return true;
}

// One wall as the fill sees it: from its point to its next point's, in
// pixels, and the rows whose centre line it crosses.
struct Edge {
    double x1, y1, x2, y2;
    int firstRow, endRow;
};

// Fills the sector by rows: a pixel is inside when the horizontal line
// through its centre crosses the sector's walls an odd number of times to its
// left, so inner loops leave holes. Each row looks only at the walls that
// cross it, so the work follows the walls and the rows they span.
void FillSector(const MapFile &map, size_t s, const View &view, const Rgb &colour, Image *picture)
{
    size_t first, end;
    if (!SectorWalls(map, s, &first, &end)) return;
    std::vector<Edge> edges;
    edges.reserve(end - first);
    for (size_t w = first; w < end; ++w) {
        const WallRecord *next;
        if (!SecondPoint(map, map.walls[w], &next)) continue;
        Edge e{view.PixelX(map.walls[w].x), view.PixelY(map.walls[w].y), view.PixelX(next->x), view.PixelY(next->y), 0, 0};
        // Row py is crossed when its centre py + 0.5 lies in [low, high).
        double low = std::min(e.y1, e.y2), high = std::max(e.y1, e.y2);
        // The half-open row rule makes a vertex shared by two edges count once. For example, low
        // 2.3 gives ceil(1.8)=2, since row 2's centre 2.5 is at least 2.3, and high 5.5 gives
        // ceil(5.0)=5, so row 5 is excluded.
        e.firstRow = std::max(0, static_cast<int>(std::ceil(low - 0.5)));
        e.endRow = std::min(picture->height, static_cast<int>(std::ceil(high - 0.5)));
        // Horizontal edges have firstRow equal to endRow and are dropped. That also keeps the
        // division by y2 - y1 below from dividing by zero.
        if (e.firstRow < e.endRow) edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.firstRow < b.firstRow; });
    std::vector<const Edge *> active;
    std::vector<double> crossings;
    size_t next = 0;
    for (int py = edges.empty() ? 0 : edges.front().firstRow; next < edges.size() || !active.empty(); ++py) {
        // When no edge is active, the loop jumps straight to the next edge's first row instead of
        // stepping through empty rows.
        if (active.empty() && next < edges.size()) py = std::max(py, edges[next].firstRow);
        while (next < edges.size() && edges[next].firstRow <= py) active.push_back(&edges[next++]);
        // Edges whose last row lies above py are dropped before the crossings are computed.
        active.erase(std::remove_if(active.begin(), active.end(), [py](const Edge *e) { return e->endRow <= py; }),
                     active.end());
        double y = py + 0.5;
        crossings.clear();
        for (const Edge *e : active) crossings.push_back(e->x1 + (y - e->y1) * (e->x2 - e->x1) / (e->y2 - e->y1));
        std::sort(crossings.begin(), crossings.end());
        // Crossings are filled in pairs, left to right; an odd crossing left over fills nothing.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            int from = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
            // A pixel is filled when its centre lies in [left, right). For example, crossings 3.2
            // and 6.5 fill pixels 3 to 5.
            int to = std::min(picture->width - 1, static_cast<int>(std::ceil(crossings[i + 1] - 0.5)) - 1);
            for (int px = from; px <= to; ++px) Plot(picture, px, py, colour);
        }
    }
}

// A length of map units whose bar is 40 to 160 pixels long.
int64_t ScaleBarLength(int scale)
{
    int64_t length = 16;
    while (length / scale < 40) length *= 2;
    return length;
}

}  // namespace

Rgb HeightColour(int32_t z, int32_t lowestZ, int32_t highestZ)
{
    // t runs from 0 at lowestZ to 1 at highestZ, and equal bounds give 0. The sum is done in 64
    // bits so the difference cannot overflow.
    double t = highestZ > lowestZ ? static_cast<double>(static_cast<int64_t>(z) - lowestZ) / (static_cast<int64_t>(highestZ) - lowestZ) : 0.0;
    // lowestZ gives brightness 210 and highestZ gives 70. For example, halfway gives 140 and the
    // colour (77, 105, 140).
    double bright = 210 - 140 * std::clamp(t, 0.0, 1.0);
    return {static_cast<uint8_t>(bright * 0.55), static_cast<uint8_t>(bright * 0.75), static_cast<uint8_t>(bright)};
}

bool RenderPlan(const MapFile &map, const PlanOptions &options, Image *picture, int *usedScale, std::string *reason,
                std::string *unfilled)
{
    if (map.walls.empty()) {
        *reason = "it has no walls to draw";
        return false;
    }
    // The bounds come from wall points only, so sprites or a start outside them are clipped by
    // Plot.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const WallRecord &wall : map.walls) {
        minX = std::min<int64_t>(minX, wall.x), maxX = std::max<int64_t>(maxX, wall.x);
        minY = std::min<int64_t>(minY, wall.y), maxY = std::max<int64_t>(maxY, wall.y);
    }
    int64_t extent = std::max(maxX - minX, maxY - minY);
    int scale = options.scale;
    // The scale is rounded up so the extent fits. For example, an extent of 5000 gives
    // (5000+1023)/1024 = 5 units a pixel.
    if (scale <= 0) scale = static_cast<int>(std::max<int64_t>(1, (extent + kDefaultSide - 1) / kDefaultSide));
    // Margins on both sides, plus the scale band below the map.
    int64_t width = (maxX - minX) / scale + 1 + 2 * kMargin, height = (maxY - minY) / scale + 1 + 2 * kMargin + kScaleBand;
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        *reason = "at " + std::to_string(scale) + " units a pixel the picture would be " + std::to_string(width) + "x" +
                  std::to_string(height) + " pixels, more than 8192 a side; give a larger --scale";
        return false;
    }
    *usedScale = scale;
    View view{minX, minY, scale};
    *picture = kelvor::tools::art::BlankImage(static_cast<int>(width), static_cast<int>(height));
    // The whole picture is painted with the background first, so every pixel is opaque.
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) Plot(picture, x, y, kBackground);

    int32_t lowestZ = INT32_MAX, highestZ = INT32_MIN;
    for (const SectorRecord &sector : map.sectors) lowestZ = std::min(lowestZ, sector.floorZ), highestZ = std::max(highestZ, sector.floorZ);
    // A sector whose walls an earlier sector already claims is not filled (nor
    // numbered): filling it would walk those walls once more for every claim.
    std::vector<kelvor::common::WallRange> ranges =
        kelvor::common::CheckWallRanges(map.sectors.data(), map.sectors.size(), map.walls.size());
    auto own = [&](size_t s) { return ranges[s].fault != kelvor::common::WallRangeFault::kShared; };
    size_t shared = 0;
    for (size_t s = 0; s < map.sectors.size(); ++s) {
        if (own(s)) continue;
        // Only the first shared sector's detail is kept. It is then wrapped into a count, giving
        // something like "2 sectors were not filled: ... (sector 5 claims walls of sector 3)".
        if (shared++ == 0 && unfilled)
            *unfilled = "sector " + std::to_string(s) + " claims walls of sector " + std::to_string(ranges[s].sharedWith);
    }
    if (shared > 0 && unfilled)
        *unfilled = std::to_string(shared) + (shared == 1 ? " sector was" : " sectors were") +
                    " not filled: their walls belong to an earlier sector (" + *unfilled + ")";
    for (size_t s = 0; s < map.sectors.size(); ++s) {
        if (!own(s)) continue;
        const SectorRecord &sector = map.sectors[s];
        Rgb colour = HeightColour(sector.floorZ, lowestZ, highestZ);
        // A tile colour from the archive replaces the height colour when the tile index has one.
        if (sector.floorTile >= 0 && static_cast<size_t>(sector.floorTile) < options.tileColours.size() &&
            options.tileColours[static_cast<size_t>(sector.floorTile)])
            colour = *options.tileColours[static_cast<size_t>(sector.floorTile)];
        FillSector(map, s, view, colour, picture);
    }
    // Two-sided walls first, so a one-sided wall drawn over the same line wins.
    for (bool twoSided : {true, false}) {
        for (const WallRecord &wall : map.walls) {
            const WallRecord *next;
            if ((wall.nextWall >= 0) != twoSided || !SecondPoint(map, wall, &next)) continue;
            Line(picture, view.PixelX(wall.x), view.PixelY(wall.y), view.PixelX(next->x), view.PixelY(next->y),
                 twoSided ? kTwoSidedWall : kOneSidedWall);
        }
    }
    for (const SpriteRecord &sprite : map.sprites) {
        int px = static_cast<int>(std::floor(view.PixelX(sprite.x))), py = static_cast<int>(std::floor(view.PixelY(sprite.y)));
        // A turn is 2048 angle units, and masking wraps any value. For example, 512 gives π/2.
        double angle = (sprite.angle & 2047) * (2 * M_PI / 2048);
        switch (sprite.flags & KELVOR_SPRITE_KIND_MASK) {
        case KELVOR_SPRITE_KIND_FACING:
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) Plot(picture, px + dx, py + dy, kFaceSprite);
            break;
        case KELVOR_SPRITE_KIND_WALL:  // stands across its facing direction
            // The wall sprite is an 8-pixel line through the pixel centre, perpendicular to its
            // facing direction.
            Line(picture, px + 0.5 - 4 * std::sin(angle), py + 0.5 + 4 * std::cos(angle), px + 0.5 + 4 * std::sin(angle),
                 py + 0.5 - 4 * std::cos(angle), kWallSprite);
            break;
        case KELVOR_SPRITE_KIND_FLOOR:
            for (int d = -2; d <= 2; ++d) {
                Plot(picture, px + d, py - 2, kFloorSprite), Plot(picture, px + d, py + 2, kFloorSprite);
                Plot(picture, px - 2, py + d, kFloorSprite), Plot(picture, px + 2, py + d, kFloorSprite);
            }
            break;
        default:
            Plot(picture, px, py, kOtherSprite);
            break;
        }
    }
    // The start: a dot with a line in the facing direction.
    double sx = view.PixelX(map.startX) , sy = view.PixelY(map.startY);
    double startAngle = (map.startAngle & 2047) * (2 * M_PI / 2048);
    // An 8-pixel line in the facing direction, then a dot of radius 2 on top of it.
    Line(picture, sx, sy, sx + 8 * std::cos(startAngle), sy + 8 * std::sin(startAngle), kStart);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 4) Plot(picture, static_cast<int>(sx) + dx, static_cast<int>(sy) + dy, kStart);

    const uint8_t white[4] = {255, 255, 255, 255};
    if (options.numbers) {
        for (size_t s = 0; s < map.sectors.size(); ++s) {
            size_t first, end;
            if (!own(s) || !SectorWalls(map, s, &first, &end)) continue;
            double cx = 0, cy = 0;
            // The label sits at the average of the sector's wall points. It is shifted left 3
            // pixels per character and up 3, so it is roughly centred.
            for (size_t w = first; w < end; ++w) cx += view.PixelX(map.walls[w].x), cy += view.PixelY(map.walls[w].y);
            std::string label = std::to_string(s);
            cx /= static_cast<double>(end - first), cy /= static_cast<double>(end - first);
            kelvor::tools::art::DrawText(picture, static_cast<int>(cx) - 3 * static_cast<int>(label.size()),
                                         static_cast<int>(cy) - 3, label, white);
        }
    }
    int64_t bar = ScaleBarLength(scale);
    // The bar is 3 pixels thick, in the band reserved below the map.
    int barTop = picture->height - kScaleBand / 2 - 2;
    for (int y = barTop; y < barTop + 3; ++y)
        for (int x = kMargin; x < kMargin + bar / scale; ++x) Plot(picture, x, y, kOneSidedWall);
    kelvor::tools::art::DrawText(picture, kMargin + static_cast<int>(bar / scale) + 6, barTop - 2,
                                 std::to_string(bar) + " units", white);
    return true;
}

bool TileColoursFromGrp(const std::vector<uint8_t> &grp, std::vector<std::optional<Rgb>> *colours, std::string *reason)
{
    std::vector<kelvor::gamedata::GrpEntry> entries;
    if (!kelvor::gamedata::ReadGrp(grp, &entries)) {
        *reason = "it is damaged: its directory or contents run past its end";
        return false;
    }
    // A case-insensitive linear search over the archive's entries.
    auto find = [&](const std::string &name) -> const kelvor::gamedata::GrpEntry * {
        for (const kelvor::gamedata::GrpEntry &entry : entries)
            if (kelvor::common::AsciiEqualIgnoringCase(entry.name.c_str(), name.c_str())) return &entry;
        return nullptr;
    };
    const kelvor::gamedata::GrpEntry *paletteEntry = find("PALETTE.DAT");
    kelvor::tools::art::Palette palette;
    if (!paletteEntry) {
        *reason = "it holds no PALETTE.DAT";
        return false;
    }
    if (!kelvor::tools::art::PaletteFromDat(paletteEntry->data, &palette, reason)) {
        *reason = "its PALETTE.DAT is unusable: " + *reason;
        return false;
    }
    // Every slot starts with no colour, so tiles that no file covers keep the height colour.
    colours->assign(kMaxTiles, std::nullopt);
    // Like the engine: TILES000.ART, TILES001.ART, ... up to the first missing
    // one; a later file's tile replaces an earlier one's.
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TILES%03d.ART", i);
        const kelvor::gamedata::GrpEntry *entry = find(name);
        if (!entry) break;
        kelvor::gamedata::ArtFile art;
        if (!kelvor::gamedata::ReadArt(entry->data, &art, reason)) {
            *reason = std::string("its ") + name + " is damaged: " + *reason;
            return false;
        }
        for (size_t t = 0; t < art.tiles.size(); ++t) {
            uint64_t sum[3] = {0, 0, 0}, count = 0;
            for (uint8_t index : art.tiles[t].pixels) {
                if (index == kelvor::tools::art::kTransparentIndex) continue;
                sum[0] += palette.Red(index), sum[1] += palette.Green(index), sum[2] += palette.Blue(index);
                ++count;
            }
            std::optional<Rgb> &colour = (*colours)[art.firstTile + t];
            // A later file's tile resets the slot, so a fully transparent tile ends with no colour
            // even if an earlier file gave one.
            colour.reset();
            if (count)
                colour = Rgb{static_cast<uint8_t>((sum[0] + count / 2) / count), static_cast<uint8_t>((sum[1] + count / 2) / count),
                             static_cast<uint8_t>((sum[2] + count / 2) / count)};
        }
    }
    return true;
}

int RunRender(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    kelvor::tools::ToolReport report("kelvor-map", kRenderUsage, err);
    if (kelvor::tools::WantsHelp(args)) {
        out << kRenderUsage;
        return 0;
    }
    kelvor::common::ParsedArgs line;
    std::string problem;
    if (!report.Parse(args, 0, {{"--output", true}, {"--grp", true}, {"--numbers"}, {"--scale", true}, {"--force"}},
                      &line, &problem))
        return report.Usage(problem);
    if (line.positional.size() != 1 || !line.Has("--output"))
        return report.Usage("render takes one map file and --output PLAN.png");
    int64_t scale = 0;
    // --scale must be 1 to 2^20. When it is absent it stays 0, which RenderPlan takes to mean
    // "fit".
    if (!line.Number("--scale", 1, 1 << 20, 0, &scale, &problem)) return report.Usage(problem);
    PlanOptions options;
    options.scale = static_cast<int>(scale);
    options.numbers = line.Has("--numbers");

    const std::string &path = line.positional[0];
    kelvor::tools::MapFileRecords file;
    std::string reason;
    kelvor::tools::NoteInput(path);
    if (!kelvor::tools::ReadMapFile(path, &file, &reason)) return report.Input(reason);
    const MapFile &map = file.records;
    if (line.Has("--grp")) {
        std::string grp = kelvor::tools::ValueOf(line, "--grp");
        std::vector<uint8_t> archive;
        if (!report.Read(grp, &archive) || !report.IsOfKind(grp, archive, kelvor::common::FileKind::GrpArchive))
            return 2;
        if (!TileColoursFromGrp(archive, &options.tileColours, &reason))
            return report.Input("'" + grp + "' cannot be used: " + reason);
    }
    kelvor::tools::art::Image picture;
    int used = 0;
    std::string unfilled;
    if (!RenderPlan(map, options, &picture, &used, &reason, &unfilled))
        return report.Input("'" + path + "' cannot be drawn: " + reason);
    std::string output = kelvor::tools::ValueOf(line, "--output");
    // An existing output file is replaced only when it is a PNG, unless --force is given.
    if (!report.MayReplace(output, kelvor::common::FileKind::PngImage, line.Has("--force")) ||
        !report.Write(output, kelvor::tools::art::EncodePng(picture)))
        return 2;
    out << output << ": " << picture.width << "x" << picture.height << " pixels, " << used << " map units a pixel\n";
    // The picture has already been written when status 1 is returned for unfilled sectors.
    if (unfilled.empty()) return 0;
    report.Problem("'" + path + "': " + unfilled);
    return 1;
}

}  // namespace kelvor::tools::map
