/*
 * Builds the sample game's data in memory and writes it out. A palette, procedurally drawn tiles
 * and font glyphs, one level, two scripts, two VOC sounds and a MIDI tune all go into one GRP
 * archive, and the two sounds also go into an RTS bank. Tiles are drawn by shade functions that
 * map pixel coordinates to palette indices, with 255 marking a transparent pixel. WriteSampleGame
 * is the only function outside the anonymous namespace; the rest only build byte vectors.
 */
#include "content.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "font.h"
#include "gamedata.h"
#include "map_builder.h"
#include "voc_writer.h"

namespace tarvik {
namespace {

using kelvor::gamedata::ArtTile;
using kelvor::gamedata::Bytes;

// The index every tile uses for "no pixel"; MakePalette paints it last so no band can overwrite
// it.
constexpr int kTransparent = 255;

// Palette: 0-31 greys, 32-63 brick, 64-95 sky blues, 96-127 greens,
// 128-159 yellows, 160-191 steel; 255 the transparent colour.
Bytes MakePalette()
{
    Bytes rgb(768, 0);
    auto set = [&rgb](int index, int r, int g, int b) {
        // Channels are clamped to 0..63; for example, brick entry 63 (i = 31) asks for 12 + 46 =
        // 58 red.
        rgb[index * 3 + 0] = static_cast<uint8_t>(std::clamp(r, 0, 63));
        rgb[index * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0, 63));
        rgb[index * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0, 63));
    };
    // All 256 entries first get a grey ramp. The bands below overwrite 0 to 191, so 192 to 254
    // keep the ramp: entry 200 gets 50 in each channel.
    for (int i = 0; i < 256; ++i) set(i, i / 4, i / 4, i / 4);
    for (int i = 0; i < 32; ++i) {
        set(i, i * 2, i * 2, i * 2);
        set(32 + i, 12 + i * 3 / 2, 4 + i * 3 / 4, 2 + i / 2);
        set(64 + i, 4 + i, 12 + i, 30 + i);
        set(96 + i, 2 + i / 2, 10 + i * 3 / 2, 4 + i / 2);
        set(128 + i, 20 + i, 16 + i, 2 + i / 4);
        set(160 + i, 8 + i, 10 + i, 14 + i);
    }
    set(kTransparent, 63, 0, 63);
    return rgb;
}

// A tile drawn by a function of (x, y), stored column by column.
template <typename Shade>
ArtTile DrawTile(uint16_t width, uint16_t height, Shade shade, uint32_t animation = 0)
{
    ArtTile tile;
    tile.width = width;
    tile.height = height;
    tile.animation = animation;
    tile.pixels.resize(static_cast<size_t>(width) * height);
    // Stored column by column: pixel (x, y) sits at x * height + y, so (1, 2) in a 64-high tile is
    // byte 66.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            tile.pixels[static_cast<size_t>(x) * height + y] = static_cast<uint8_t>(shade(x, y));
    return tile;
}

// An integer hash of the coordinates, so the speckle comes out the same on every build.
uint32_t Noise(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

std::vector<ArtTile> MakeWorldTiles()
{
    std::vector<ArtTile> tiles(kTileCount);
    tiles[kTileBrick] = DrawTile(64, 64, [](int x, int y) {
        // Rows are 16 pixels high, every second one shifted by 16. At x 16, y 20 the row is 1, bx
        // is 0, and the pixel is mortar.
        int row = y / 16;
        int bx = (x + (row % 2) * 16) % 32;
        bool mortar = (y % 16) == 0 || bx == 0;
        return mortar ? 8 : 40 + static_cast<int>(Noise(x, y) % 12);
    });
    tiles[kTileFloor] = DrawTile(64, 64, [](int x, int y) {
        // A 16-pixel checkerboard: dark squares use 10 to 13, light ones 20 to 23.
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        return (dark ? 10 : 20) + static_cast<int>(Noise(x, y) % 4);
    });
    tiles[kTileCeiling] = DrawTile(64, 64, [](int x, int y) {
        return 160 + static_cast<int>(Noise(x, y) % 6) + ((x % 32 == 0 || y % 32 == 0) ? 0 : 4);
    });
    tiles[kTileSky] = DrawTile(256, 128, [](int x, int y) {
        // About one pixel in 97 is a star. The rest shade down one entry per 4 rows, so row 127
        // reaches 64 + 31 = 95.
        if (Noise(x, y) % 97 == 0) return 31;  // a star
        return 64 + std::min(31, y / 4);
    });
    tiles[kTileDoor] = DrawTile(64, 64, [](int x, int y) {
        bool stripe = ((x + y) / 8) % 2 == 0;
        return (x < 2 || x > 61) ? 4 : (stripe ? 140 : 170);
    });
    tiles[kTileLamp] = DrawTile(32, 64, [](int x, int y) {
        int dx = x - 16;
        // A disc of radius 9 around (16, 10), brightest on its middle row, above a pole 5 pixels
        // wide; everything else is transparent.
        if (y < 20) {
            int dy = y - 10;
            return dx * dx + dy * dy < 81 ? 150 + std::max(0, 9 - std::abs(dy)) : kTransparent;
        }
        return std::abs(dx) < 3 ? 6 : kTransparent;
    });
    // Screen frames 6 to 9: tile 6 animates forward through 3 more frames.
    for (int frame = 0; frame < 4; ++frame) {
        // Only the first of the four frames carries the animation value; the frames differ by
        // stripes shifted 4 rows per frame.
        uint32_t animation = frame == 0 ? (0x80u | 3u | (4u << 24)) : 0;
        tiles[kTileScreen + frame] = DrawTile(64, 64, [frame](int x, int y) {
            if (x < 4 || x > 59 || y < 4 || y > 59) return 4;
            bool line = ((y + frame * 4) / 4) % 3 == 0;
            return line ? 120 : 100;
        }, animation);
    }
    tiles[kTileEnemy] = DrawTile(48, 64, [](int x, int y) {
        int dx = x - 24, dy = y - 36;
        // A disc of radius 22 around (24, 36), with two eyes 8 pixels to each side of its middle.
        if (dx * dx + dy * dy > 22 * 22) return kTransparent;
        bool eye = (y > 24 && y < 32) && (std::abs(dx - 8) < 3 || std::abs(dx + 8) < 3);
        return eye ? 31 : 100 + static_cast<int>(Noise(x, y) % 8);
    });
    tiles[kTileCrate] = DrawTile(64, 64, [](int x, int y) {
        bool edge = x < 4 || x > 59 || y < 4 || y > 59 || std::abs(x - y) < 3;
        return edge ? 130 : 136 + static_cast<int>(Noise(x, y) % 5);
    });
    tiles[kTileConsoleBack] = DrawTile(64, 64, [](int x, int y) { return 2 + static_cast<int>(Noise(x, y) % 2); });
    return tiles;
}

// Tiles kFontBase to kFontBase + 255: 6 x 8 glyphs, transparent around the
// strokes; characters without a glyph are blank.
std::vector<ArtTile> MakeFontTiles()
{
    std::vector<ArtTile> tiles;
    for (int c = 0; c < 256; ++c) {
        // Lower-case letters borrow the upper-case glyph by subtracting 32. The loop does not stop
        // at a match, so the last glyph with that character wins.
        char shape = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        const Glyph *glyph = nullptr;
        for (const Glyph &g : kFont)
            if (g.character == shape) glyph = &g;
        tiles.push_back(DrawTile(6, 8, [glyph](int x, int y) {
            if (!glyph || x >= 5 || y >= 7) return kTransparent;
            // Each glyph row holds 5 bits, with the leftmost column in bit 4. Column 5 and row 7
            // stay transparent as spacing.
            return (glyph->rows[y] >> (4 - x)) & 1 ? 31 : kTransparent;
        }));
    }
    return tiles;
}

kelvor::gamedata::MapFile MakeLevel()
{
    kelvor::gamedata::MapBuilder b;
    using P = kelvor::gamedata::Point;
    // Hall with a pillar in its middle; its east side opens onto the corridor.
    int32_t hall = b.AddSector({P{0, 0}, P{4096, 0}, P{4096, 1536}, P{4096, 2560}, P{4096, 4096}, P{0, 4096}},
                               -1024, 0);
    b.AddInnerLoop({P{1792, 1792}, P{1792, 2304}, P{2304, 2304}, P{2304, 1792}});
    // The hall's east side is split at y 1536 and 2560, the span of the corridor and the door, and
    // the yard's west side is split at the same points. Each touching edge therefore matches wall
    // for wall before the walls are linked.
    int32_t corridor = b.AddRoom(4096, 1536, 6144, 2560, -768, 0);
    int32_t door = b.AddRoom(6144, 1536, 6400, 2560, 0, 0);  // closed: ceiling on the floor
    int32_t yard = b.AddSector({P{6400, 0}, P{10240, 0}, P{10240, 4096}, P{6400, 4096}, P{6400, 2560}, P{6400, 1536}},
                               -4096, 0);
    b.LinkSharedWalls();
    b.SetFloorSlope(yard, 24);  // a gentle fall away from the north wall

    for (int32_t s : {hall, corridor, door, yard}) {
        SectorRecord &sector = b.Sector(s);
        sector.floorTile = kTileFloor;
        sector.ceilingTile = kTileCeiling;
        sector.floorShade = 4;
        sector.ceilingShade = 8;
        // Every wall of each sector, from firstWall through wallCount entries, gets the brick tile
        // with repeat 8.
        for (int32_t w = sector.firstWall; w < sector.firstWall + sector.wallCount; ++w) {
            WallRecord &wall = b.Wall(w);
            wall.tile = kTileBrick;
            wall.repeatX = 8;
            wall.repeatY = 8;
        }
    }
    b.Sector(door).lowTag = kDoorTag;
    b.Sector(door).ceilingTile = kTileDoor;
    b.Sector(yard).ceilingFlags = 1;  // parallax sky
    b.Sector(yard).ceilingTile = kTileSky;
    b.Sector(corridor).floorShade = 10;
    // Only a non-negative result from WallAt is used; otherwise that wall keeps its brick.
    int32_t screenWall = b.WallAt(hall, 0, 4096);
    if (screenWall >= 0) b.Wall(screenWall).tile = kTileScreen;

    // Every sprite starts at z 0 in its sector with clip distance 32; the enemy's z is moved to
    // the yard's floor afterwards.
    auto sprite = [&b](int32_t x, int32_t y, int16_t sector, int16_t tile, uint16_t flags) {
        int32_t i = b.AddSprite(x, y, 0, sector);
        SpriteRecord &s = b.Sprite(i);
        s.tile = tile;
        s.flags = flags;
        s.clipDistance = 32;
        return i;
    };
    sprite(512, 512, static_cast<int16_t>(hall), kTileLamp, 1);
    sprite(3584, 512, static_cast<int16_t>(hall), kTileLamp, 1);
    sprite(512, 3584, static_cast<int16_t>(hall), kTileLamp, 1);
    int32_t crate = sprite(3000, 3400, static_cast<int16_t>(hall), kTileCrate, 1 | 16);
    b.Sprite(crate).angle = 256;
    int32_t enemy = sprite(8800, 2048, static_cast<int16_t>(yard), kTileEnemy, 1);
    b.Sprite(enemy).lowTag = 7;
    b.Sprite(enemy).z = b.Sector(yard).floorZ;

    // The player starts in the hall at eye height above z 0, facing angle 0.
    b.SetStart(1024, 2048, -kEyeHeight, 0, static_cast<int16_t>(hall));
    return b.ToFile();
}

// Lines end in CR LF. DEFS.CON is packed into the same archive as GAME.CON, which includes it.
const char kDefinitions[] =
    "// Names shared by the sample game's scripts\r\n"
    "define ENEMY 10\r\n"
    "define SND_DOOR 1\r\n"
    "define QUOTE_SEEN 2\r\n"
    "define QUOTE_HIT 3\r\n";

// The include comes before any use of SND_DOOR or the QUOTE names it defines.
const char kGameScript[] =
    "// The sample game's script\r\n"
    "include DEFS.CON\r\n"
    "definequote 1 THE DOOR OPENS\r\n"
    "definequote 2 SOMETHING WATCHES YOU\r\n"
    "definequote 3 OUCH\r\n"
    "definesound SND_DOOR DOOR.VOC 0 0 0 0 0\r\n"
    "definevolumename 0 FIRST STEPS\r\n"
    "defineskillname 0 GENTLE\r\n"
    "definelevelname 0 0 E1L1.MAP 01:00 00:30 THE HALL\r\n"
    "music 0 MUSIC.MID MUSIC.MID\r\n"
    "gamestartup 100 100 200 50 0 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"
    "state quikget\r\n"
    "  ifrnd 1 { ifrnd 2 { ifrnd 4 { quote QUOTE_SEEN } } }\r\n"
    "ends\r\n"
    "actor ENEMY 100\r\n"
    "  ifcanseetarget\r\n"
    "  {\r\n"
    "    ifpdistl 1500 { addphealthl 65531 quote QUOTE_HIT }\r\n"
    "    else { state quikget }\r\n"
    "  }\r\n"
    "  ifhitweapon { killit }\r\n"
    "enda\r\n";

// An 8-bit unsigned mono VOC image with one sound-data block.
Bytes MakeVoc(const std::vector<uint8_t> &samples, uint8_t timeConstant)
{
    return kelvor::gamedata::WriteVoc({kelvor::gamedata::VocSoundBlock(timeConstant, samples)});
}

std::vector<uint8_t> Tone(double hertz, double seconds, int rate, double sweep)
{
    // The sample count is truncated: 0.2 s at 11111 gives 2222.
    std::vector<uint8_t> samples(static_cast<size_t>(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double fade = 1.0 - t / seconds;
        // The phase grows by the current frequency, hertz + sweep * t, so the pitch glides without
        // jumps. The door tone falls from 180 Hz to 180 - 80 * 0.6 = 132 Hz.
        phase += 2 * M_PI * (hertz + sweep * t) / rate;
        // The fade runs linearly from 1 toward 0, keeping samples within 28 to 228 around the
        // middle value of 128.
        samples[i] = static_cast<uint8_t>(128 + 100 * fade * std::sin(phase));
    }
    return samples;
}

// A short format-0 MIDI tune.
Bytes MakeMusic()
{
    Bytes track;
    auto note = [&track](uint8_t key, uint8_t length) {
        // Each note is two events, the second coming length ticks later, so the notes play one
        // after another.
        track.insert(track.end(), {0x00, 0x90, key, 0x60});
        track.insert(track.end(), {length, 0x80, key, 0x40});
    };
    track.insert(track.end(), {0x00, 0xC0, 0x0B});  // vibraphone
    for (uint8_t key : {60, 64, 67, 72, 67, 64, 60, 55}) note(key, 0x30);
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    uint32_t n = static_cast<uint32_t>(track.size());
    // The track length is stored most significant byte first.
    midi.insert(midi.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    midi.insert(midi.end(), track.begin(), track.end());
    return midi;
}

// Copies the text without its terminating NUL.
Bytes Text(const char *text) { return Bytes(text, text + std::strlen(text)); }

}  // namespace

bool WriteSampleGame(const std::string &directory, std::string *error)
{
    const uint8_t tc11k = 166;  // 11,111 samples per second
    Bytes doorSound = MakeVoc(Tone(180, 0.6, 11111, -80), tc11k);
    Bytes shotSound = MakeVoc(Tone(900, 0.2, 11111, -2000), tc11k);

    std::vector<kelvor::gamedata::GrpEntry> files = {
        {"PALETTE.DAT", kelvor::gamedata::WritePalette(MakePalette())},
        {"TABLES.DAT", kelvor::gamedata::WriteTables(2048)},
        {"TILES000.ART", kelvor::gamedata::WriteArt(0, MakeWorldTiles())},
        {"TILES001.ART", kelvor::gamedata::WriteArt(kFontBase, MakeFontTiles())},
        {"E1L1.MAP", kelvor::gamedata::EncodeMap(MakeLevel())},
        {"GAME.CON", Text(kGameScript)},
        {"DEFS.CON", Text(kDefinitions)},
        {"DOOR.VOC", doorSound},
        {"SHOT.VOC", shotSound},
        {"MUSIC.MID", MakeMusic()},
    };
    // The bank reuses the same two VOC images as the archive.
    std::vector<kelvor::gamedata::RtsSound> bank = {{"DOOR", doorSound}, {"SHOT", shotSound}};

    std::string grp = directory + "/TARVIK.GRP";
    std::string rts = directory + "/TARVIK.RTS";
    // The GRP is written first; if that fails, the RTS is never attempted. error is filled only
    // when a pointer is given.
    if (!kelvor::gamedata::WriteFile(grp, kelvor::gamedata::WriteGrp(files))) {
        if (error) *error = "cannot write " + grp;
        return false;
    }
    if (!kelvor::gamedata::WriteFile(rts, kelvor::gamedata::WriteRts(bank))) {
        if (error) *error = "cannot write " + rts;
        return false;
    }
    return true;
}

}  // namespace tarvik
