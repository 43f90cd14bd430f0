/*
 * Converts between images and tile files and their palettes from the command line, with four
 * commands: import, export, list and palette. Run picks the command from the first argument, and
 * each command parses its own options through a ToolReport that prints problems and the usage text
 * to err and supplies the exit status. Import decodes images, cuts them into cells, maps each
 * cell's colours to palette indices in column order, packs the animation fields into a word and
 * can merge the result into an existing file's tile range. Export and the palette swatch go the
 * other way, painting indices back to RGBA through the palette before PNG encoding.
 */
#include "art_tool.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "art_writer.h"
#include "common/ascii.h"
#include "gamedata.h"
#include "image.h"
#include "palette_map.h"
#include "tool_cli.h"

namespace kelvor::tools::art {
namespace {

namespace fs = std::filesystem;
using kelvor::common::FileKind;
using kelvor::gamedata::ArtFile;
using kelvor::gamedata::ArtTile;

// Tile numbers run from 0 to 9215; this bounds both --first and the last tile an import may reach.
constexpr int kMaxTiles = 9216;

// Printed on --help and handed to every ToolReport; the ranges it states must stay in step with
// the checks in the commands below.
const char kUsage[] =
    "usage: kelvor-art import --palette PALETTE --output FILE.ART [OPTIONS] IMAGE...\n"
    "       kelvor-art export --palette PALETTE --output DIR FILE.ART\n"
    "       kelvor-art export --palette PALETTE --sheet SHEET.png [--columns N] FILE.ART\n"
    "       kelvor-art list FILE.ART...\n"
    "       kelvor-art palette import --output PALETTE.DAT SOURCE.png|SOURCE.gpl\n"
    "       kelvor-art palette export --output SWATCH.png|FILE.gpl PALETTE\n"
    "       kelvor-art --help\n"
    "\n"
    "import: one tile per image, numbered from --first (default 0), or with --grid\n"
    "WxH each image cut into cells of W x H pixels, row by row from the top left.\n"
    "Colours go to the nearest palette colour as the eye sees it (OKLab); pixels\n"
    "with alpha below 128 become index 255, the transparent colour, and no\n"
    "opaque pixel does. Images: PNG, JPEG, BMP, TGA, GIF, PSD, 1 to 4096 pixels a\n"
    "side.\n"
    "  --first N          number of the first tile (0 to 9215)\n"
    "  --grid WxH         cut each image into tiles of W x H pixels\n"
    "  --dither KIND      none (default), ordered or diffusion\n"
    "  --update           replace or add the tiles in FILE.ART and keep the others\n"
    "                     (a FILE.ART not there yet is made); without it FILE.ART\n"
    "                     holds just these tiles, and an existing one is left alone\n"
    "  --force            replace an existing FILE.ART without --update\n"
    "  --frames N         animation: frames after the first tile (0 to 63)\n"
    "  --animation TYPE   none, oscillate, forward or backward\n"
    "  --speed N          animation speed (0 to 15)\n"
    "  (--frames, --animation and --speed go on the first tile imported)\n"
    "  --offset X,Y       centre offsets of every tile imported (-128 to 127)\n"
    "\n"
    "export: each tile with pixels as DIR/tileNNNN.png (NNNN the tile number), or\n"
    "all of them on one contact sheet with their numbers (--columns, default 16).\n"
    "Colours are the palette's 6-bit values times 4; index 255 is transparent.\n"
    "\n"
    "list: every tile with pixels: number, size, animation and file.\n"
    "\n"
    "palette import: PALETTE.DAT from a GIMP palette or an image of 256 pixels or\n"
    "of 16 x 16 equal cells (such as the swatch that palette export makes).\n"
    "palette export: a swatch PNG of 16 x 16 cells, or a GIMP palette (.gpl).\n"
    "\n"
    "PALETTE is PALETTE.DAT or a GIMP palette (.gpl). An output that exists and\n"
    "is of another kind (a sheet that is not a PNG image, PALETTE.DAT that is not\n"
    "a palette) is left alone unless --force is given.\n"
    "\n"
    "exit status: 0 done, 1 problems found, 2 unusable input or command line.\n";

// The position of a name here is the 2-bit type stored in the animation word: Import turns a name
// into its index, and DescribeAnimation indexes back with a type that AnimationOf masks to 0..3.
const char *const kAnimationTypes[] = {"none", "oscillate", "forward", "backward"};

// ---------------------------------------------------------------------------
// Command-line parsing

using kelvor::common::ParsedArgs;
using kelvor::tools::ToolReport;

// Callers pass the same bounds that their usage messages state as the allowed range.
bool Number(const std::string &text, int64_t low, int64_t high, int64_t *value)
{
    return kelvor::common::ParseWholeNumber(text, low, high, value);
}

// The argument given to a value-taking option.
std::string Value(const ParsedArgs &line, const std::string &option) { return kelvor::tools::ValueOf(line, option); }

// "AxB" or "A,B" with each part a number within [low, high].
bool Pair(const std::string &text, char separator, int64_t low, int64_t high, int64_t *a, int64_t *b)
{
    // Splits at the first separator only, so "3x4x5" leaves "4x5" for the second number to reject;
    // "64x32" gives a = 64, b = 32. With no separator nothing is parsed, and b is untouched when a
    // fails.
    size_t at = text.find(separator);
    return at != std::string::npos && Number(text.substr(0, at), low, high, a) &&
           Number(text.substr(at + 1), low, high, b);
}

// ---------------------------------------------------------------------------
// Files

// PALETTE.DAT, or a GIMP palette such as `palette export` writes.
bool LoadPalette(const std::string &path, Palette *palette, const ToolReport &fail)
{
    // The kind is judged from the bytes, not the file name: anything not recognised as a GIMP
    // palette is tried as PALETTE.DAT.
    return fail.ReadAs(path, "is not a palette", [&](const std::vector<uint8_t> &bytes, std::string *reason) {
        if (kelvor::common::IsKind(FileKind::GimpPalette, bytes, bytes.size()))
            return PaletteFromGpl(std::string(bytes.begin(), bytes.end()), palette, reason);
        return PaletteFromDat(bytes, palette, reason);
    });
}

bool LoadArt(const std::string &path, ArtFile *art, const ToolReport &fail)
{
    std::vector<uint8_t> bytes;
    // The kind is checked before parsing, so a file of another kind is reported as such rather
    // than as a damaged ART file.
    if (!fail.Read(path, &bytes) || !fail.IsOfKind(path, bytes, FileKind::ArtFile)) return false;
    std::string reason;
    if (kelvor::gamedata::ReadArt(bytes, art, &reason)) return true;
    fail.Problem("'" + path + "' is damaged: " + reason);
    return false;
}

bool LoadImage(const std::string &path, Image *image, const ToolReport &fail)
{
    return fail.ReadAs(path, "cannot be used", [&](const std::vector<uint8_t> &bytes, std::string *reason) {
        return DecodeImage(bytes, image, reason);
    });
}

// ---------------------------------------------------------------------------
// Tiles and images

// The indices of the w x h cell at (left, top), column by column as tiles
// store them.
ArtTile CutTile(PaletteMapper &mapper, const Image &image, int left, int top, int w, int h, Dither dither)
{
    // Each cell row is copied on its own because the source row is wider than the cell: 4 bytes
    // per RGBA pixel, w pixels. Only the cell is passed to the mapper, so any dithering works
    // within the cell alone.
    Image cell = BlankImage(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(image.At(left, top + y), 4 * static_cast<size_t>(w), cell.At(0, y));
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
    mapper.MapImage(cell.rgba.data(), w, h, dither, rows.data());
    ArtTile tile;
    tile.width = static_cast<uint16_t>(w);
    tile.height = static_cast<uint16_t>(h);
    tile.pixels.resize(rows.size());
    // Transposes the mapper's row-major output into column-major order, pixel (x, y) at x * h + y;
    // for a 2 x 3 cell, pixel (1, 0) moves from index 1 to index 3.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) tile.pixels[static_cast<size_t>(x) * h + y] = rows[static_cast<size_t>(y) * w + x];
    return tile;
}

// Draws a tile into an image with its top left corner at (left, top).
void PaintTile(const ArtTile &tile, const Palette &palette, Image *image, int left, int top)
{
    // Reads the same column-major layout that CutTile writes. The image must already be large
    // enough to hold the tile at (left, top); nothing here checks bounds.
    for (int x = 0; x < tile.width; ++x) {
        for (int y = 0; y < tile.height; ++y) {
            uint8_t index = tile.pixels[static_cast<size_t>(x) * tile.height + y];
            uint8_t *pixel = image->At(left + x, top + y);
            // The transparent index becomes all-zero RGBA; every other index is fully opaque.
            if (index == kTransparentIndex) {
                std::fill_n(pixel, 4, 0);
            } else {
                pixel[0] = palette.Red(index);
                pixel[1] = palette.Green(index);
                pixel[2] = palette.Blue(index);
                pixel[3] = 255;
            }
        }
    }
}

std::string TileFileName(uint32_t tile)
{
    char name[32];
    // Pads to at least four digits: tile 7 becomes tile0007.png, and every number up to 9215 fits
    // the buffer.
    std::snprintf(name, sizeof name, "tile%04u.png", tile);
    return name;
}

std::string DescribeAnimation(uint32_t word)
{
    // "still" is shown whenever frames and type are both 0, even when a speed is stored. For the
    // word 0x01000083 this gives "3 frames forward speed 1".
    Animation a = AnimationOf(word);
    std::string text;
    if (a.frames || a.type) {
        text = std::to_string(a.frames) + " frames " + kAnimationTypes[a.type] + " speed " + std::to_string(a.speed);
    } else {
        text = "still";
    }
    // The offsets are appended when either is nonzero, whether or not the tile is animated.
    if (a.offsetX || a.offsetY) text += ", offset " + std::to_string(a.offsetX) + "," + std::to_string(a.offsetY);
    return text;
}

// ---------------------------------------------------------------------------
// Commands

int Import(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    ParsedArgs line;
    std::string problem;
    // Parsing starts after the command name; options paired with true take a value, the rest are
    // switches.
    if (!fail.Parse(args, 1,
               {{"--palette", true}, {"--output", true}, {"--first", true}, {"--grid", true}, {"--dither", true},
                {"--frames", true}, {"--animation", true}, {"--speed", true}, {"--offset", true}, {"--update"},
                {"--force"}},
               &line, &problem))
        return fail.Usage(problem);
    if (!line.Has("--palette")) return fail.Usage("import needs --palette PALETTE.DAT");
    if (!line.Has("--output")) return fail.Usage("import needs --output FILE.ART");
    if (line.positional.empty()) return fail.Usage("import needs at least one image");

    // Every option left out stays 0: first tile 0, no grid, still, no offsets.
    int64_t first = 0, gridW = 0, gridH = 0, frames = 0, speed = 0, offsetX = 0, offsetY = 0;
    if (line.Has("--first") && !Number(Value(line, "--first"), 0, kMaxTiles - 1, &first))
        return fail.Usage("--first takes a tile number from 0 to 9215");
    if (line.Has("--grid") && !Pair(Value(line, "--grid"), 'x', 1, kMaxImageSide, &gridW, &gridH))
        return fail.Usage("--grid takes WxH, each from 1 to 4096");
    if (line.Has("--frames") && !Number(Value(line, "--frames"), 0, 63, &frames))
        return fail.Usage("--frames takes a number from 0 to 63");
    if (line.Has("--speed") && !Number(Value(line, "--speed"), 0, 15, &speed))
        return fail.Usage("--speed takes a number from 0 to 15");
    if (line.Has("--offset") && !Pair(Value(line, "--offset"), ',', -128, 127, &offsetX, &offsetY))
        return fail.Usage("--offset takes X,Y, each from -128 to 127");
    int type = 0;
    if (line.Has("--animation")) {
        auto found = std::find(std::begin(kAnimationTypes), std::end(kAnimationTypes), Value(line, "--animation"));
        if (found == std::end(kAnimationTypes))
            return fail.Usage("--animation takes none, oscillate, forward or backward");
        type = static_cast<int>(found - std::begin(kAnimationTypes));
    }
    Dither dither = Dither::None;
    if (line.Has("--dither")) {
        std::string kind = Value(line, "--dither");
        if (kind == "ordered") dither = Dither::Ordered;
        else if (kind == "diffusion") dither = Dither::Diffusion;
        else if (kind != "none") return fail.Usage("--dither takes none, ordered or diffusion");
    }

    // The palette is loaded before any image is read; every file that cannot be read or used ends
    // the command with status 2.
    Palette palette;
    if (!LoadPalette(Value(line, "--palette"), &palette, fail)) return 2;
    std::string output = Value(line, "--output");
    ArtFile existing;
    bool update = line.Has("--update");
    std::error_code missing;
    // With --update an existing output is read so its tiles survive the write; if it is absent,
    // existing stays empty. The error_code form of exists reports an error as false instead of
    // throwing.
    if (update && fs::exists(output, missing) && !LoadArt(output, &existing, fail)) return 2;

    PaletteMapper mapper(palette);
    std::vector<ArtTile> tiles;
    for (const std::string &path : line.positional) {
        Image image;
        if (!LoadImage(path, &image, fail)) return 2;
        // Without --grid a whole image is one cell.
        int cellW = gridW ? static_cast<int>(gridW) : image.width;
        int cellH = gridH ? static_cast<int>(gridH) : image.height;
        // Both sides must divide evenly, so a 100 x 64 image with --grid 32x32 is refused.
        if (image.width % cellW || image.height % cellH)
            return fail.Input("'" + path + "' is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                              ", not a whole number of " + std::to_string(cellW) + "x" + std::to_string(cellH) +
                              " cells");
        // Counted before they are cut: a small image cut into 1 x 1 cells
        // would otherwise make millions of tiles first.
        int64_t count = static_cast<int64_t>(tiles.size()) + int64_t{image.width / cellW} * (image.height / cellH);
        // The count includes the cells of earlier images: from --first 9200, two images of 16
        // cells each reach a count of 32, and 9232 runs past 9216, so the second image is refused.
        if (first + count > kMaxTiles)
            return fail.Input(std::to_string(count) + " tiles from " + std::to_string(first) +
                              " run past the last tile number 9215");
        // Cells are appended row by row from the top left, image after image, so tile numbers
        // follow that order.
        for (int top = 0; top < image.height; top += cellH)
            for (int left = 0; left < image.width; left += cellW)
                tiles.push_back(CutTile(mapper, image, left, top, cellW, cellH, dither));
    }
    // The last new tile number, computed before any merge moves the tiles.
    int64_t last = first + static_cast<int64_t>(tiles.size()) - 1;
    // Every tile imported gets the offsets; only the first also gets frames, type and speed.
    for (ArtTile &tile : tiles)
        tile.animation = AnimationWord({0, 0, 0, static_cast<int>(offsetX), static_cast<int>(offsetY)});
    tiles.front().animation = AnimationWord(
        {static_cast<int>(frames), type, static_cast<int>(speed), static_cast<int>(offsetX), static_cast<int>(offsetY)});

    // Merge into the existing range, which may grow at either end; tile
    // numbers in a gap between the old and new tiles are empty (0 x 0).
    uint32_t newFirst = static_cast<uint32_t>(first);
    // Example: old tiles 10 to 12 and new tiles 14 to 15 give from = 10 and to = 15, a vector of
    // six tiles with tile 13 left default. New tiles are moved in after the old ones, so where the
    // ranges overlap the new tile replaces the old.
    if (update && !existing.tiles.empty()) {
        uint32_t oldFirst = existing.firstTile;
        uint32_t oldLast = oldFirst + static_cast<uint32_t>(existing.tiles.size()) - 1;
        uint32_t from = std::min(oldFirst, newFirst);
        uint32_t to = std::max(oldLast, static_cast<uint32_t>(last));
        std::vector<ArtTile> merged(to - from + 1);
        for (size_t i = 0; i < existing.tiles.size(); ++i) merged[oldFirst - from + i] = std::move(existing.tiles[i]);
        for (size_t i = 0; i < tiles.size(); ++i) merged[newFirst - from + i] = std::move(tiles[i]);
        tiles = std::move(merged);
        newFirst = from;
    }
    // Checked only now, after every input has been read and cut; with --update the existing file
    // was merged above, so it is overwritten without this check.
    if (!update && !line.Has("--force") && fs::exists(output, missing))
        return fail.Input("'" + output + "' exists: without --update it would hold only the tiles imported now; "
                          "not replaced (--update keeps its other tiles, --force replaces it)");
    if (!fail.Write(output, kelvor::gamedata::WriteArt(newFirst, tiles))) return 2;
    // The range printed is the whole file written, merged range included, while the count covers
    // only the tiles from this run.
    out << output << ": tiles " << newFirst << " to " << newFirst + tiles.size() - 1 << ", "
        << (last - first + 1) << (update ? " imported or replaced\n" : " imported\n");
    return 0;
}

// The sheet is a grid of equal cells, each sized to the widest and tallest tile that has pixels.
int ExportSheet(const ArtFile &art, const Palette &palette, const std::string &sheet, int64_t columns, bool force,
                std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    constexpr int kLabel = 10, kGap = 4, kMaxSheetSide = 16384;
    std::vector<uint32_t> shown;
    int cellW = 0, cellH = 0;
    for (size_t i = 0; i < art.tiles.size(); ++i) {
        // Tiles with a zero side have no pixels and take no cell.
        if (art.tiles[i].width == 0 || art.tiles[i].height == 0) continue;
        shown.push_back(static_cast<uint32_t>(i));
        cellW = std::max(cellW, static_cast<int>(art.tiles[i].width));
        cellH = std::max(cellH, static_cast<int>(art.tiles[i].height));
    }
    if (shown.empty()) return fail.Input("the ART file has no tiles with pixels");
    // Cells are never narrower than 30 pixels plus the gap. With tiles of 16 x 16 and 64 x 8 a
    // cell is 68 x 30: width max(64, 30) + 4, height 16 + 10 label + 4.
    cellW = std::max(cellW, 30) + kGap;
    cellH += kLabel + kGap;
    // Columns are capped by the tile count, so 3 tiles with 16 columns make a sheet 3 cells wide;
    // rows round up, so 20 tiles in 16 columns take 2 rows.
    int64_t cols = std::min<int64_t>(columns, static_cast<int64_t>(shown.size()));
    int64_t rows = (static_cast<int64_t>(shown.size()) + cols - 1) / cols;
    // Both sides are checked in 64-bit arithmetic before the image is allocated.
    if (cols * cellW > kMaxSheetSide || rows * cellH > kMaxSheetSide)
        return fail.Input("a sheet of " + std::to_string(shown.size()) + " tiles would exceed 16384 pixels a side; " +
                          "use fewer --columns or export the tiles one by one");
    // Tiles on a dark grey ground, their numbers in white below them.
    Image image = BlankImage(static_cast<int>(cols * cellW), static_cast<int>(rows * cellH));
    // Fills every pixel with opaque grey 48 before any tile is painted.
    for (size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 48, image.rgba[i + 3] = 255;
    const uint8_t label[4] = {255, 255, 255, 255};
    for (size_t k = 0; k < shown.size(); ++k) {
        // The k-th shown tile is inset by half the gap inside its cell; its number, firstTile plus
        // its index, is drawn one pixel below the tile.
        int left = static_cast<int>(k % cols) * cellW + kGap / 2, top = static_cast<int>(k / cols) * cellH + kGap / 2;
        const ArtTile &tile = art.tiles[shown[k]];
        PaintTile(tile, palette, &image, left, top);
        DrawText(&image, left, top + tile.height + 1, std::to_string(art.firstTile + shown[k]), label);
    }
    // An existing sheet that is not a PNG image is kept unless --force is given; either refusal or
    // a failed write returns 2.
    if (!fail.MayReplace(sheet, FileKind::PngImage, force) || !fail.Write(sheet, EncodePng(image))) return 2;
    out << sheet << ": " << shown.size() << " tiles\n";
    return 0;
}

int Export(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    ParsedArgs line;
    std::string problem;
    if (!fail.Parse(args, 1, {{"--palette", true}, {"--output", true}, {"--sheet", true}, {"--columns", true}, {"--force"}},
                    &line, &problem))
        return fail.Usage(problem);
    if (!line.Has("--palette")) return fail.Usage("export needs --palette PALETTE.DAT");
    // Equal truth values catch both options given and neither given.
    if (line.Has("--output") == line.Has("--sheet")) return fail.Usage("export needs either --output DIR or --sheet FILE.png");
    if (line.positional.size() != 1) return fail.Usage("export takes one ART file");
    int64_t columns = 16;
    if (line.Has("--columns") && !Number(Value(line, "--columns"), 1, 1024, &columns))
        return fail.Usage("--columns takes a number from 1 to 1024");

    Palette palette;
    ArtFile art;
    if (!LoadPalette(Value(line, "--palette"), &palette, fail) || !LoadArt(line.positional[0], &art, fail)) return 2;
    const bool force = line.Has("--force");
    if (line.Has("--sheet")) return ExportSheet(art, palette, Value(line, "--sheet"), columns, force, out, err);

    fs::path dir = Value(line, "--output");
    std::error_code code;
    // A failure to create the folder is not checked here; is_directory decides whether the export
    // can go on.
    fs::create_directories(dir, code);
    if (!fs::is_directory(dir, code)) return fail.Input("cannot make the folder '" + dir.string() + "'");
    // A file in the way is found before any tile is written.
    std::vector<std::pair<std::string, const ArtTile *>> files;
    // Zero-sized tiles, such as the gaps a merging import leaves, make no file. The stored
    // pointers stay valid because art outlives the write loop.
    for (size_t i = 0; i < art.tiles.size(); ++i) {
        const ArtTile &tile = art.tiles[i];
        if (tile.width == 0 || tile.height == 0) continue;
        files.emplace_back((dir / TileFileName(art.firstTile + static_cast<uint32_t>(i))).string(), &tile);
        if (!fail.MayReplace(files.back().first, FileKind::PngImage, force)) return 2;
    }
    size_t written = 0;
    // A failed write stops the export at once, so the tiles before it stay written.
    for (const auto &[file, tile] : files) {
        if (!fail.Write(file, TilePng(*tile, palette))) return 2;
        ++written;
    }
    out << dir.string() << ": " << written << " tiles written\n";
    return 0;
}

int List(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    ParsedArgs line;
    std::string problem;
    if (!fail.Parse(args, 1, {}, &line, &problem)) return fail.Usage(problem);
    if (line.positional.empty()) return fail.Usage("list takes at least one ART file");
    // A file that cannot be loaded sets status 2, but the later files are still listed.
    int status = 0;
    for (const std::string &path : line.positional) {
        ArtFile art;
        if (!LoadArt(path, &art, fail)) {
            status = 2;
            continue;
        }
        std::string name = fs::path(path).filename().string();
        size_t withPixels = 0;
        for (size_t i = 0; i < art.tiles.size(); ++i) {
            const ArtTile &tile = art.tiles[i];
            if (tile.width == 0 || tile.height == 0) continue;
            ++withPixels;
            char row[64];
            // The number is right-aligned in five columns and the size printed as width x height
            // with the height left-aligned.
            std::snprintf(row, sizeof row, "%5u  %4ux%-4u  ", art.firstTile + static_cast<uint32_t>(i), tile.width,
                          tile.height);
            out << row << DescribeAnimation(tile.animation) << "  " << name << "\n";
        }
        // The range printed counts empty tiles too; withPixels counts only those listed above.
        if (art.tiles.empty())
            out << name << ": no tiles\n";
        else
            out << name << ": tiles " << art.firstTile << " to " << art.firstTile + art.tiles.size() - 1 << ", "
                << withPixels << " with pixels\n";
    }
    return status;
}

bool PaletteFromImage(const Image &image, Palette *palette, std::string *reason)
{
    int cellW, cellH;
    // Exactly 256 pixels in any shape, such as 256 x 1 or 32 x 8, are read in storage order; a 16
    // x 16 image also takes this branch, which gives the same result as one-pixel cells.
    if (static_cast<long>(image.width) * image.height == 256) {
        cellW = cellH = 1;  // one pixel per colour, row by row
    } else if (image.width % 16 == 0 && image.height % 16 == 0) {
        cellW = image.width / 16;
        cellH = image.height / 16;
    } else {
        *reason = "it is neither 256 pixels nor 16 x 16 equal cells";
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        // Otherwise each colour comes from the centre pixel of its cell: in a 256 x 256 swatch,
        // cells are 16 pixels and colour 17 is sampled at (24, 24).
        const uint8_t *pixel = cellW == 1 && cellH == 1 ? &image.rgba[4 * static_cast<size_t>(i)]
                                   : image.At((i % 16) * cellW + cellW / 2, (i / 16) * cellH + cellH / 2);
        for (int c = 0; c < 3; ++c) palette->rgb[3 * i + c] = SixBit(pixel[c]);
    }
    return true;
}

int PaletteCommand(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    ParsedArgs line;
    std::string problem;
    // The subcommand is checked before parsing, which then starts after it.
    if (args.size() < 2 || (args[1] != "import" && args[1] != "export"))
        return fail.Usage("palette takes import or export");
    if (!fail.Parse(args, 2, {{"--output", true}, {"--force"}}, &line, &problem)) return fail.Usage(problem);
    if (!line.Has("--output") || line.positional.size() != 1)
        return fail.Usage("palette " + args[1] + " takes --output FILE and one source file");
    const std::string &source = line.positional[0];
    std::string output = Value(line, "--output");
    // The ending is compared ignoring ASCII case, so "OUT.GPL" counts as a GIMP palette.
    auto endsWith = [](const std::string &text, const std::string &tail) {
        return text.size() >= tail.size() &&
               kelvor::common::AsciiEqualIgnoringCase(std::string_view(text).substr(text.size() - tail.size()), tail);
    };
    Palette palette;
    if (args[1] == "import") {
        std::vector<uint8_t> bytes;
        if (!fail.Read(source, &bytes)) return 2;
        std::string reason;
        std::string text(bytes.begin(), bytes.end());
        // Import recognises a GIMP palette by its leading text; any other source is decoded as an
        // image.
        if (text.rfind("GIMP Palette", 0) == 0) {
            if (!PaletteFromGpl(text, &palette, &reason))
                return fail.Input("'" + source + "' is not a usable GIMP palette: " + reason);
        } else {
            Image image;
            if (!DecodeImage(bytes, &image, &reason)) return fail.Input("'" + source + "' cannot be used: " + reason);
            if (!PaletteFromImage(image, &palette, &reason))
                return fail.Input("'" + source + "' is not a palette image: " + reason);
        }
        // PALETTE.DAT is written as the raw bytes of palette.rgb, three per colour.
        if (!fail.MayReplace(output, FileKind::Palette, line.Has("--force")) ||
            !fail.Write(output, std::vector<uint8_t>(palette.rgb.begin(), palette.rgb.end())))
            return 2;
        out << output << ": 256 colours\n";
        return 0;
    }
    // The source may be either PALETTE.DAT or a GIMP palette, as with LoadPalette elsewhere.
    if (!LoadPalette(source, &palette, fail)) return 2;
    std::vector<uint8_t> bytes;
    // The format follows the output's ending only: anything not ending in .gpl gets the PNG
    // swatch.
    const bool gpl = endsWith(output, ".gpl");
    if (gpl) {
        // The source's file name, without its folder, is passed to PaletteToGpl.
        std::string text = PaletteToGpl(palette, fs::path(source).filename().string());
        bytes.assign(text.begin(), text.end());
    } else {
        bytes = SwatchPng(palette);
    }
    if (!fail.MayReplace(output, gpl ? FileKind::GimpPalette : FileKind::PngImage, line.Has("--force")) ||
        !fail.Write(output, bytes))
        return 2;
    out << output << ": 256 colours\n";
    return 0;
}

}  // namespace

std::vector<uint8_t> TilePng(const ArtTile &tile, const Palette &palette)
{
    // Uses the same painting as the sheet, at the image origin, so index 255 is transparent here
    // too.
    Image image = BlankImage(tile.width, tile.height);
    PaintTile(tile, palette, &image, 0, 0);
    return EncodePng(image);
}

std::vector<uint8_t> SwatchPng(const Palette &palette)
{
    constexpr int kCell = 16;
    // Colour i fills the 16 x 16 cell in column i % 16 and row i / 16; colour 17 covers x and y 16
    // to 31, which is the layout PaletteFromImage samples when a swatch is imported.
    Image swatch = BlankImage(16 * kCell, 16 * kCell);
    for (int i = 0; i < 256; ++i)
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                uint8_t *pixel = swatch.At((i % 16) * kCell + x, (i / 16) * kCell + y);
                pixel[0] = palette.Red(i);
                pixel[1] = palette.Green(i);
                pixel[2] = palette.Blue(i);
                pixel[3] = 255;
            }
    return EncodePng(swatch);
}

uint32_t AnimationWord(const Animation &a)
{
    // Bits 0 to 5 hold frames, 6 and 7 the type, 8 to 15 and 16 to 23 the offsets as bytes, and 24
    // to 27 the speed; out-of-range values are masked. {3, 2, 1, 0, 0} packs to 0x01000083, and an
    // offset of -1 is stored as 0xFF.
    return static_cast<uint32_t>(a.frames & 63) | static_cast<uint32_t>(a.type & 3) << 6 |
           static_cast<uint32_t>(static_cast<uint8_t>(a.offsetX)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(a.offsetY)) << 16 | static_cast<uint32_t>(a.speed & 15) << 24;
}

Animation AnimationOf(uint32_t word)
{
    // The int8_t casts restore the offsets' sign, so the byte 0xFF reads back as -1; the fields
    // come back in the order AnimationWord takes them.
    return {static_cast<int>(word & 63), static_cast<int>((word >> 6) & 3), static_cast<int>((word >> 24) & 15),
            static_cast<int8_t>(word >> 8), static_cast<int8_t>(word >> 16)};
}

int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport fail("kelvor-art", kUsage, err);
    if (args.empty()) return fail.Usage("no command given");
    const std::string &command = args[0];
    // Help is handled before any command is dispatched, both as the first argument and wherever
    // WantsHelp finds it.
    if (command == "--help" || command == "-h") {
        out << kUsage;
        return 0;
    }
    if (kelvor::tools::WantsHelp(args)) {
        out << kUsage;
        return 0;
    }
    if (command == "import") return Import(args, out, err);
    if (command == "export") return Export(args, out, err);
    if (command == "list") return List(args, out, err);
    if (command == "palette") return PaletteCommand(args, out, err);
    // An unrecognised command is a usage error, reported through the same ToolReport as the
    // commands.
    return fail.Usage("unknown command '" + command + "'");
}

}  // namespace kelvor::tools::art
