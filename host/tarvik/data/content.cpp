/*
 * Builds the sample game's data in memory and writes each piece as its own file under one
 * directory. A 6-bit palette is made first and shared: the font and tile PNGs, the beacon skin and
 * the GIMP palette text all turn its indices into colour. Tiles are drawn column by column from
 * shade functions, the level is built through MapBuilder, sounds are synthesised and wrapped as
 * WAV through libsndfile's virtual I/O, and the tune, model and skin are made as bytes.
 * WriteSampleGame collects these as name and data pairs and writes them in order, stopping at the
 * first empty or failed one.
 */
#include "content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sndfile.h>
#include <stb_image_write.h>

#include "font.h"
#include "gamedata.h"
#include "grp_writer.h"
#include "map_builder.h"
#include "model_writer.h"
#include "platform/atomic_file.h"

namespace tarvik {
namespace {

using kelvor::gamedata::ArtTile;
using kelvor::gamedata::Bytes;

// The palette index for see-through pixels; MakePng gives alpha 0 to this index and to no other.
constexpr int kTransparent = 255;

// Palette: 0-31 greys, 32-63 brick, 64-95 sky blues, 96-127 greens,
// 128-159 yellows, 160-191 steel; 255 the transparent colour.
Bytes MakePalette()
{
    // 256 RGB triples whose components are 6-bit, 0 to 63, which is why set clamps and why every
    // consumer multiplies by 4.
    Bytes rgb(768, 0);
    auto set = [&rgb](int index, int r, int g, int b) {
        rgb[index * 3 + 0] = static_cast<uint8_t>(std::clamp(r, 0, 63));
        rgb[index * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0, 63));
        rgb[index * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0, 63));
    };
    // A grey ramp fills all 256 entries first; the loop below overwrites 0 to 191, so 192 to 254
    // keep it (index 200 gives 50, 50, 50).
    for (int i = 0; i < 256; ++i) set(i, i / 4, i / 4, i / 4);
    // Each colour band is 32 entries; for example, brick entry 63 (i = 31) gets red 12 + 46 = 58.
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
ArtTile DrawTile(uint16_t width, uint16_t height, Shade shade)
{
    ArtTile tile;
    tile.width = width;
    tile.height = height;
    // Pixel (x, y) lives at x * height + y; in a 64-high tile, (1, 2) is element 66. The shade's
    // int is cast to uint8_t, so it must stay within 0 to 255.
    tile.pixels.resize(static_cast<size_t>(width) * height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            tile.pixels[static_cast<size_t>(x) * height + y] = static_cast<uint8_t>(shade(x, y));
    return tile;
}

uint32_t Noise(int x, int y)
{
    // Unsigned multiplication wraps, so the hash is the same on every build and each tile comes
    // out identical each time.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

std::vector<ArtTile> MakeWorldTiles()
{
    std::vector<ArtTile> tiles(kTileCount);
    // Bricks are 32 wide and 16 high, and every other row is shifted by 16 so the joints stagger;
    // at (20, 20), row 1 gives bx = 36 % 32 = 4, which is not mortar.
    tiles[kTileBrick] = DrawTile(64, 64, [](int x, int y) {
        int row = y / 16;
        int bx = (x + (row % 2) * 16) % 32;
        bool mortar = (y % 16) == 0 || bx == 0;
        return mortar ? 8 : 40 + static_cast<int>(Noise(x, y) % 12);
    });
    tiles[kTileFloor] = DrawTile(64, 64, [](int x, int y) {
        // A checkerboard of 16-pixel squares in two grey levels, with slight noise.
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        return (dark ? 10 : 20) + static_cast<int>(Noise(x, y) % 4);
    });
    tiles[kTileCeiling] = DrawTile(64, 64, [](int x, int y) {
        return 160 + static_cast<int>(Noise(x, y) % 6) + ((x % 32 == 0 || y % 32 == 0) ? 0 : 4);
    });
    tiles[kTileSky] = DrawTile(256, 128, [](int x, int y) {
        // About one pixel in 97 becomes a star in the brightest grey; otherwise the blue deepens
        // with depth, reaching 64 + 31 = 95 by the bottom rows.
        if (Noise(x, y) % 97 == 0) return 31;  // a star
        return 64 + std::min(31, y / 4);
    });
    tiles[kTileDoor] = DrawTile(64, 64, [](int x, int y) {
        bool stripe = ((x + y) / 8) % 2 == 0;
        return (x < 2 || x > 61) ? 4 : (stripe ? 140 : 170);
    });
    tiles[kTileLamp] = DrawTile(32, 64, [](int x, int y) {
        // The bulb is a disc of radius under 9 centred on (16, 10), brightest on its middle row;
        // below y = 20, a post 5 pixels wide stands on the centre line.
        int dx = x - 16;
        if (y < 20) {
            int dy = y - 10;
            return dx * dx + dy * dy < 81 ? 150 + std::max(0, 9 - std::abs(dy)) : kTransparent;
        }
        return std::abs(dx) < 3 ? 6 : kTransparent;
    });
    // Screen frames 6 to 9, played forward from tile 6 (the data build gives
    // tile 6 its animation).
    for (int frame = 0; frame < 4; ++frame) {
        tiles[kTileScreen + frame] = DrawTile(64, 64, [frame](int x, int y) {
            // A 4-pixel frame surrounds bands 4 pixels tall, repeating every 12 rows, which shift
            // by 4 rows from one frame to the next.
            if (x < 4 || x > 59 || y < 4 || y > 59) return 4;
            bool line = ((y + frame * 4) / 4) % 3 == 0;
            return line ? 120 : 100;
        });
    }
    tiles[kTileEnemy] = DrawTile(48, 64, [](int x, int y) {
        // A disc of radius 22 centred on (24, 36), with two eyes 8 pixels either side of centre on
        // rows 25 to 31.
        int dx = x - 24, dy = y - 36;
        if (dx * dx + dy * dy > 22 * 22) return kTransparent;
        bool eye = (y > 24 && y < 32) && (std::abs(dx - 8) < 3 || std::abs(dx + 8) < 3);
        return eye ? 31 : 100 + static_cast<int>(Noise(x, y) % 8);
    });
    tiles[kTileCrate] = DrawTile(64, 64, [](int x, int y) {
        // The crate face has a 4-pixel border and a diagonal brace where x and y differ by less
        // than 3.
        bool edge = x < 4 || x > 59 || y < 4 || y > 59 || std::abs(x - y) < 3;
        return edge ? 130 : 136 + static_cast<int>(Noise(x, y) % 5);
    });
    tiles[kTileConsoleBack] = DrawTile(64, 64, [](int x, int y) { return 2 + static_cast<int>(Noise(x, y) % 2); });
    // Shown where the renderer has no model for the beacon.
    tiles[kTileBeacon] = DrawTile(32, 32, [](int x, int y) {
        // A diamond where |dx| + |dy| < 14.
        return std::abs(x - 16) + std::abs(y - 16) < 14 ? 150 : kTransparent;
    });
    // The exit pad: two frames that pulse, played from tile 14.
    for (int frame = 0; frame < 2; ++frame) {
        tiles[kTileExit + frame] = DrawTile(64, 64, [frame](int x, int y) {
            // Square rings 6 pixels wide; the frame number flips which rings take the green and
            // which the yellow range, so the two frames alternate.
            int ring = std::max(std::abs(x - 32), std::abs(y - 32)) / 6;
            return (ring + frame) % 2 == 0 ? 100 + ring : 128 + ring;
        });
    }
    return tiles;
}

// Tiles kFontBase to kFontBase + 255: 6 x 8 glyphs, transparent around the
// strokes; characters without a glyph are blank.
std::vector<ArtTile> MakeFontTiles()
{
    // One tile per byte value, pushed in order, so character c ends up at index c.
    std::vector<ArtTile> tiles;
    for (int c = 0; c < 256; ++c) {
        // Lowercase letters reuse the uppercase glyphs.
        char shape = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        const Glyph *glyph = nullptr;
        // A linear search over kFont; if a character appears twice, the last entry wins.
        for (const Glyph &g : kFont)
            if (g.character == shape) glyph = &g;
        tiles.push_back(DrawTile(6, 8, [glyph](int x, int y) {
            // Glyphs are 5 by 7, so the sixth column and eighth row stay empty and act as spacing
            // between characters.
            if (!glyph || x >= 5 || y >= 7) return kTransparent;
            // Bit 4 of each row is the leftmost column: x = 0 tests bit 4, and x = 4 tests bit 0.
            return (glyph->rows[y] >> (4 - x)) & 1 ? 31 : kTransparent;
        }));
    }
    return tiles;
}

// Paints every sector of the builder with the game's tiles.
void Decorate(kelvor::gamedata::MapBuilder &b)
{
    // This must run after every sector and wall exists; callers that want their own tiles set them
    // afterwards, or this would overwrite them.
    for (int32_t s = 0; s < b.SectorCount(); ++s) {
        SectorRecord &sector = b.Sector(s);
        sector.floorTile = kTileFloor;
        sector.ceilingTile = kTileCeiling;
        sector.floorShade = 4;
        sector.ceilingShade = 8;
        // A sector's walls are the contiguous range that starts at firstWall.
        for (int32_t w = sector.firstWall; w < sector.firstWall + sector.wallCount; ++w) {
            WallRecord &wall = b.Wall(w);
            wall.tile = kTileBrick;
            wall.repeatX = 8;
            wall.repeatY = 8;
        }
    }
}

int32_t AddSprite(kelvor::gamedata::MapBuilder &b, int32_t x, int32_t y, int32_t sector, int16_t tile, uint16_t flags)
{
    // The sprite stands on the sector's floor height as it is at the moment of the call.
    int32_t i = b.AddSprite(x, y, b.Sector(sector).floorZ, static_cast<int16_t>(sector));
    SpriteRecord &s = b.Sprite(i);
    s.tile = tile;
    s.flags = flags;
    s.clipDistance = 32;
    return i;
}

// The first level: a hall with a pillar, a corridor, a door, a courtyard
// under the sky whose floor slopes, and the exit pad north of it.
kelvor::gamedata::MapFile MakeFirstLevel()
{
    kelvor::gamedata::MapBuilder b;
    using P = kelvor::gamedata::Point;
    // Hall with a pillar in its middle; its east side opens onto the corridor.
    int32_t hall = b.AddSector({P{0, 0}, P{4096, 0}, P{4096, 1536}, P{4096, 2560}, P{4096, 4096}, P{0, 4096}},
                               -1024, 0);
    b.AddInnerLoop({P{1792, 1792}, P{1792, 2304}, P{2304, 2304}, P{2304, 1792}});
    int32_t corridor = b.AddRoom(4096, 1536, 6144, 2560, -768, 0);
    // The ceiling and floor are both 0, so the door sector starts closed.
    int32_t door = b.AddRoom(6144, 1536, 6400, 2560, 0, 0);  // closed: ceiling on the floor
    // The courtyard's first wall runs along y = 0, where its sloped floor
    // stays at height 0: the exit pad joins it there without a step.
    int32_t yard = b.AddSector({P{6400, 0}, P{kExitX - 256, 0}, P{kExitX + 256, 0}, P{10240, 0}, P{10240, 4096},
                                P{6400, 4096}, P{6400, 2560}, P{6400, 1536}},
                               -4096, 0);
    int32_t exit = b.AddRoom(kExitX - 256, -512, kExitX + 256, 0, -1024, 0);
    // This runs once every sector has been added, so walls shared by any two of them can be found.
    b.LinkSharedWalls();
    b.SetFloorSlope(yard, 24);  // a gentle fall away from the north wall
    // Decorate comes before the overrides below, so those overrides are the values that stay.
    Decorate(b);

    b.Sector(door).lowTag = kDoorTag;
    b.Sector(door).ceilingTile = kTileDoor;
    b.Sector(yard).ceilingFlags = KELVOR_SECTOR_PARALLAX;  // sky
    b.Sector(yard).ceilingTile = kTileSky;
    b.Sector(corridor).floorShade = 10;
    b.Sector(exit).lowTag = kExitTag;
    b.Sector(exit).floorTile = kTileExit;
    int32_t screenWall = b.WallAt(hall, 0, 4096);
    // A negative result from WallAt leaves that wall as brick.
    if (screenWall >= 0) b.Wall(screenWall).tile = kTileScreen;

    AddSprite(b, 512, 512, hall, kTileLamp, KELVOR_SPRITE_BLOCKING);
    AddSprite(b, 3584, 512, hall, kTileLamp, KELVOR_SPRITE_BLOCKING);
    AddSprite(b, 512, 3584, hall, kTileLamp, KELVOR_SPRITE_BLOCKING);
    int32_t crate = AddSprite(b, 3000, 3400, hall, kTileCrate, KELVOR_SPRITE_BLOCKING | KELVOR_SPRITE_KIND_WALL);
    b.Sprite(crate).angle = 256;
    int32_t beacon = AddSprite(b, 1024, 3072, hall, kTileBeacon, KELVOR_SPRITE_KIND_FACING);
    b.Sprite(beacon).z = -256;
    int32_t enemy = AddSprite(b, 8800, 2048, yard, kTileEnemy, KELVOR_SPRITE_BLOCKING);
    b.Sprite(enemy).lowTag = 7;

    // The eye starts at -512, which is kEyeHeight above the hall's floor at 0, since smaller z is
    // higher.
    b.SetStart(1024, 2048, -kEyeHeight, 0, static_cast<int16_t>(hall));
    return b.ToFile();
}

// A fading tone that sweeps by `sweep` hertz a second, as 16-bit samples.
std::vector<int16_t> Tone(double hertz, double seconds, int rate, double sweep)
{
    // The count is truncated: 0.6 s at 11025 Hz gives 6615 samples.
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double fade = 1.0 - t / seconds;
        // The phase is accumulated sample by sample, so the changing frequency stays continuous;
        // the shot falls from 900 Hz to 500 Hz over its 0.2 s.
        phase += 2 * M_PI * (hertz + sweep * t) / rate;
        // The peak of 25600 stays inside the int16_t range, and the amplitude fades linearly
        // towards zero at the end.
        samples[i] = static_cast<int16_t>(std::lround(25600 * fade * std::sin(phase)));
    }
    return samples;
}

// A mono 16-bit WAV file, made by libsndfile in memory.
struct MemoryFile {
    // The buffer and the cursor that the virtual I/O callbacks share; libsndfile reaches it only
    // through the user pointer passed to sf_open_virtual.
    Bytes bytes;
    sf_count_t at = 0;
};

Bytes MakeWav(const std::vector<int16_t> &samples, int rate)
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *user) { return static_cast<sf_count_t>(static_cast<MemoryFile *>(user)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void *user) {
        auto *file = static_cast<MemoryFile *>(user);
        sf_count_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? static_cast<sf_count_t>(file->bytes.size()) : 0;
        // A seek before the start clamps to 0; a seek past the end is allowed, and a later write
        // grows the buffer to reach it.
        file->at = std::max<sf_count_t>(0, base + offset);
        return file->at;
    };
    io.read = [](void *out, sf_count_t count, void *user) {
        auto *file = static_cast<MemoryFile *>(user);
        // A read at or past the end returns 0 bytes rather than failing.
        sf_count_t left = std::max<sf_count_t>(0, static_cast<sf_count_t>(file->bytes.size()) - file->at);
        sf_count_t n = std::min(count, left);
        if (n > 0) std::memcpy(out, file->bytes.data() + file->at, static_cast<size_t>(n));
        file->at += n;
        return n;
    };
    io.write = [](const void *in, sf_count_t count, void *user) {
        auto *file = static_cast<MemoryFile *>(user);
        size_t end = static_cast<size_t>(file->at + count);
        // A write grows the buffer only when it runs past the end; otherwise it overwrites in
        // place, so seeking back to rewrite earlier bytes works.
        if (file->bytes.size() < end) file->bytes.resize(end);
        std::memcpy(file->bytes.data() + file->at, in, static_cast<size_t>(count));
        file->at += count;
        return count;
    };
    io.tell = [](void *user) { return static_cast<MemoryFile *>(user)->at; };
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    // An empty result marks failure; WriteSampleGame rejects empty data.
    if (!sound) return {};
    sf_count_t written = sf_write_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()));
    // The file is closed before file.bytes is returned, so the finished file is what gets copied
    // out.
    sf_close(sound);
    return written == static_cast<sf_count_t>(samples.size()) ? file.bytes : Bytes{};
}

// A short format-0 MIDI tune.
Bytes MakeMusic()
{
    Bytes track;
    // Each note is a start event with delta 0 and an end event after length ticks; length is
    // written as a single delta byte, so it must stay below 128.
    auto note = [&track](uint8_t key, uint8_t length) {
        track.insert(track.end(), {0x00, 0x90, key, 0x60});
        track.insert(track.end(), {length, 0x80, key, 0x40});
    };
    track.insert(track.end(), {0x00, 0xC0, 0x0B});  // vibraphone
    // Eight notes of 0x30 ticks each.
    for (uint8_t key : {60, 64, 67, 72, 67, 64, 60, 55}) note(key, 0x30);
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    uint32_t n = static_cast<uint32_t>(track.size());
    // The track chunk's length comes after "MTrk" as four bytes, most significant first.
    midi.insert(midi.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    midi.insert(midi.end(), track.begin(), track.end());
    return midi;
}

// A beacon: a double pyramid of eight faces with a two-colour skin.
Bytes MakeBeaconModel()
{
    kelvor::gamedata::Md2Data model;
    model.skinWidth = 16;
    model.skinHeight = 16;
    model.skins = {kBeaconSkin};
    model.texCoords = {{0, 0}, {15, 0}, {8, 15}};
    model.scale = {1, 1, 1};
    // Vertex coordinates run from 0 to 64, so this offset centres the model on the origin.
    model.translate = {-32, -32, -32};
    // Top, bottom and four points round the middle.
    model.vertices = {{32, 32, 64}, {32, 32, 0}, {64, 32, 32}, {32, 64, 32}, {0, 32, 32}, {32, 0, 32}};
    for (uint16_t i = 0; i < 4; ++i) {
        // When i = 3, b wraps round to 2, which closes the ring; the four passes give the eight
        // faces.
        uint16_t a = static_cast<uint16_t>(2 + i), b = static_cast<uint16_t>(2 + (i + 1) % 4);
        model.triangles.push_back({{0, a, b}, {0, 1, 2}});
        // The bottom face lists b before a, the reverse of the top face, so both halves wind the
        // same way when seen from outside.
        model.triangles.push_back({{1, b, a}, {0, 1, 2}});
    }
    return kelvor::gamedata::WriteMd2(model);
}

Bytes MakeBeaconSkin(const Bytes &palette)
{
    std::array<uint8_t, 768> rgb{};
    // This widens 6-bit values to 8-bit: 63 becomes 252 + 3 = 255, and 0 stays 0.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(palette[i] * 4 + palette[i] / 16);
    std::vector<uint8_t> indices(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) indices[static_cast<size_t>(y * 16 + x)] = (x / 4 + y / 4) % 2 ? 150 : 40;
    return kelvor::gamedata::WritePcx(16, 16, indices, rgb);
}


// A GIMP palette of the 6-bit palette's colours, times 4 as 8-bit values.
Bytes MakePaletteSource(const Bytes &palette)
{
    std::string text = "GIMP Palette\nName: tarvik\nColumns: 16\n#\n";
    for (int i = 0; i < 256; ++i)
        text += std::to_string(palette[i * 3] * 4) + " " + std::to_string(palette[i * 3 + 1] * 4) + " " +
                std::to_string(palette[i * 3 + 2] * 4) + "\n";
    return Bytes(text.begin(), text.end());
}

// Tiles as an RGBA picture: columns side by side, each tile at the top of its
// column, `across` tiles to a row; the transparent index is transparent.
Bytes MakePng(const std::vector<ArtTile> &tiles, int across, const Bytes &palette)
{
    // Every cell is as large as the largest tile; a smaller tile fills only its cell's top-left
    // corner, and the rest stays zero, which is transparent black.
    int cellWidth = 0, cellHeight = 0;
    for (const ArtTile &t : tiles) {
        cellWidth = std::max<int>(cellWidth, t.width);
        cellHeight = std::max<int>(cellHeight, t.height);
    }
    // The row count rounds up: 256 font glyphs at 16 across give 16 rows, making a 96 by 128
    // picture.
    int rows = (static_cast<int>(tiles.size()) + across - 1) / across;
    int width = cellWidth * across, height = cellHeight * rows;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t n = 0; n < tiles.size(); ++n) {
        const ArtTile &t = tiles[n];
        int left = static_cast<int>(n % across) * cellWidth, top = static_cast<int>(n / across) * cellHeight;
        for (int x = 0; x < t.width; ++x)
            for (int y = 0; y < t.height; ++y) {
                uint8_t index = t.pixels[static_cast<size_t>(x) * t.height + y];
                uint8_t *p = &rgba[(static_cast<size_t>(top + y) * width + left + x) * 4];
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(palette[index * 3 + c] * 4);
                p[3] = index == kTransparent ? 0 : 255;
            }
    }
    Bytes png;
    stbi_write_png_to_func(
        [](void *context, void *data, int size) {
            auto *out = static_cast<Bytes *>(context);
            // The callback can be called more than once, so each chunk is appended.
            out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

std::string TileImageName(int tile)
{
    char name[32];
    // Tile 3 becomes "tiles/tile03.png".
    std::snprintf(name, sizeof name, "tiles/tile%02d.png", tile);
    return name;
}

}  // namespace

bool WriteSampleGame(const std::string &directory, std::string *error)
{
    const int rate = 11025;
    Bytes doorSound = MakeWav(Tone(180, 0.6, rate, -80), rate);
    Bytes shotSound = MakeWav(Tone(900, 0.2, rate, -2000), rate);
    Bytes palette = MakePalette();

    std::vector<kelvor::gamedata::GrpEntry> files = {
        {"palette.gpl", MakePaletteSource(palette)},
        {"font.png", MakePng(MakeFontTiles(), 16, palette)},
        {"sounds/door.wav", doorSound},
        {"sounds/shot.wav", shotSound},
        {"TABLES.DAT", kelvor::gamedata::WriteTables(2048)},
        {kFirstLevel, kelvor::gamedata::EncodeMap(MakeFirstLevel())},
        {"MUSIC.MID", MakeMusic()},
        {kBeaconModel, MakeBeaconModel()},
        {kBeaconSkin, MakeBeaconSkin(palette)},
    };
    std::vector<ArtTile> world = MakeWorldTiles();
    for (int tile = 0; tile < static_cast<int>(world.size()); ++tile)
        files.push_back({TileImageName(tile), MakePng({world[static_cast<size_t>(tile)]}, 1, palette)});

    namespace fs = std::filesystem;
    for (const auto &file : files) {
        fs::path path = fs::path(directory) / file.name;
        std::error_code ignored;
        // Errors here are ignored; a directory that cannot be made shows up as a failed write
        // below.
        fs::create_directories(path.parent_path(), ignored);
        // Empty data means a generator failed, as MakeWav does on error; this stops the build, and
        // files written before it stay on disk.
        if (file.data.empty()) {
            if (error) *error = "cannot make " + path.string();
            return false;
        }
        // Each file is whole or absent: a failed build leaves no half file
        // that a later build would take as done.
        if (!kelvor::platform::WriteFileAtomic(path.string(), file.data.data(), file.data.size(), error)) return false;
    }
    return true;
}

}  // namespace tarvik
