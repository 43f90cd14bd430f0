// The fast drawing against the current one: the same views of the same maps
// drawn both ways and compared pixel by pixel. Maps: the sample game's two
// levels, the capacity map, random valid maps from the map builder (rooms in
// a grid with steps, slopes, pillars, parallax skies, shades, palettes and
// every kind of sprite), and a map the host changes between frames. Views
// from many places and angles, inside and outside the maps.
//
// The pictures match but for a handful of pixels, which the test counts and
// allows up to 0.1% of a picture. They lie where two surfaces meet at exactly
// the same depth, and the depth test (less or equal) keeps whichever came
// last: along the shared edge of two neighbouring floors or ceilings at one
// height, or where a wall's edge meets a floor, the fast drawing sends the two
// in another order (grouped by texture) than the current one (sector by
// sector), so an edge pixel can change hands.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "capacity_map.h"
#include "drawing.h"
#include "fake_engine.h"
#include "map_builder.h"
#include "map_file.h"
#include "prism.h"

namespace {

using fake_engine::Engine;
using fake_engine::Map;

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int64_t kAllowed = kWidth * kHeight / 1000;  // 0.1% of a picture

// The sanitizer builds draw a reduced set.
#ifdef KELVOR_REDUCED_SET
constexpr int kRandomMaps = 2, kViewsPerMap = 4;
#else
constexpr int kRandomMaps = 12, kViewsPerMap = 20;
#endif

struct View {
    int32_t x, z, y, pitch, angle;
};

std::vector<uint8_t> Frame(const View &v)
{
    fake_engine::BeginFrame();
    kelvor::prism::DrawView(v.x, v.z, v.y, v.pitch, v.angle);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int64_t Differing(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    int64_t count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 3) != 0) ++count;
    return count;
}

class SamePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine() = fake_engine::State{};
        fake_engine::SetRampPalette(5, 11);
        // Patterned tiles, so that a texture coordinate off by a texel shows;
        // sprite tiles 10 to 13 with see-through borders; tile 14 the sky.
        // Tiles 0 to 31 cover the sample game's levels too.
        for (int32_t tile = 0; tile <= 31; ++tile) {
            const int width = tile % 3 == 0 ? 32 : 64;
            const bool sprite = tile >= 10 && tile <= 13;
            fake_engine::SetPatternTile(tile, static_cast<uint16_t>(width), 64, [&](int x, int y) {
                const bool clear = sprite && (x < 6 || x >= width - 6 || y < 4);
                return clear ? 255 : static_cast<uint8_t>(((x / 4) ^ (y / 4)) * 7 + tile * 13);
            });
        }
        std::memset(&Map(), 0, sizeof(MapData));
        ASSERT_TRUE(fake_engine::OpenContext(kWidth, kHeight)) << "no OpenGL context";
    }
    void TearDown() override
    {
        kelvor::prism::UseFastDrawing(true);
        fake_engine::CloseContext();
    }

    // Draws the view both ways and returns the current drawing's picture. A
    // frame sets the sky tile for the next one, so a first frame of the view
    // sets it for both.
    std::vector<uint8_t> Compare(const View &v, const char *what)
    {
        Frame(v);
        kelvor::prism::UseFastDrawing(true);
        const std::vector<uint8_t> fast = Frame(v);
        const kelvor::prism::SectorWalk &walk = kelvor::prism::PassSectorWalk();
        ++outcomes_[kelvor::prism::WalkOutcomeName(walk.Outcome())];
        if (walk.Decided()) {
            reachedSectors_ += static_cast<int64_t>(walk.ReachedSectors().size());
            sectors_ += Map().sectorCount;
        }
        kelvor::prism::UseFastDrawing(false);
        const std::vector<uint8_t> current = Frame(v);
        kelvor::prism::UseFastDrawing(true);
        const int64_t differing = Differing(current, fast);
        worst_ = std::max(worst_, differing);
        total_ += differing;
        ++views_;
        EXPECT_LE(differing, kAllowed) << what << " from " << v.x << "," << v.z << "," << v.y << " pitch " << v.pitch
                                       << " angle " << v.angle;
        return current;
    }

    // The differing pixels, and how often the walk decided which sectors
    // can be seen (and why not, where it could not).
    void Report(const char *name) const
    {
        std::printf("%s: %d views, %lld differing pixels in all, at most %lld in one (of %d)\n", name, views_,
                    static_cast<long long>(total_), static_cast<long long>(worst_), kWidth * kHeight);
        for (const auto &[outcome, count] : outcomes_) std::printf("  walk: %s: %d views\n", outcome.c_str(), count);
        if (sectors_ > 0)
            std::printf("  where it decided, %lld of %lld sectors drawn\n", static_cast<long long>(reachedSectors_),
                        static_cast<long long>(sectors_));
    }

    int views_ = 0;
    int64_t total_ = 0, worst_ = 0, reachedSectors_ = 0, sectors_ = 0;
    std::map<std::string, int> outcomes_;
};

// The map from a file into the live map; with `ownSurfaces` false its tiles,
// shades and repeats give way to the test's patterned ones.
void TakeMapFile(const kelvor::gamedata::MapFile &file, bool ownSurfaces = false)
{
    MapData &m = Map();
    std::memset(&m, 0, sizeof m);
    m.sectorCount = static_cast<uint16_t>(file.sectors.size());
    m.wallCount = static_cast<uint16_t>(file.walls.size());
    m.spriteCount = static_cast<uint16_t>(file.sprites.size());
    for (size_t i = 0; i < file.sectors.size(); ++i) {
        m.sectors[i] = file.sectors[i];
        m.sectors[i].ceilingZ /= 16;
        m.sectors[i].floorZ /= 16;
        if (ownSurfaces) continue;
        m.sectors[i].floorTile = static_cast<int16_t>(1 + i % 4);
        m.sectors[i].ceilingTile = static_cast<int16_t>(5 + i % 3);
        m.sectors[i].floorShade = static_cast<int8_t>(i % 9);
    }
    for (size_t i = 0; i < file.walls.size(); ++i) {
        m.walls[i] = file.walls[i];
        if (ownSurfaces) continue;
        m.walls[i].tile = static_cast<int16_t>(1 + i % 9);
        m.walls[i].repeatX = m.walls[i].repeatY = 8;
        m.walls[i].shade = static_cast<int8_t>(i % 7);
    }
    for (size_t i = 0; i < file.sprites.size(); ++i) {
        m.sprites[i] = file.sprites[i];
        m.sprites[i].z /= 16;
        if (ownSurfaces) continue;
        m.sprites[i].tile = static_cast<int16_t>(10 + i % 4);
        m.sprites[i].repeatX = m.sprites[i].repeatY = 32;
    }
}

// Both levels of the sample game with their own tiles, shades and sprites,
// from the start and from places and angles all over them (some outside
// every sector, where nothing decides what can be seen).
TEST_F(SamePictures, SampleGameLevels)
{
    std::mt19937 random(2026);
    for (const char *path : {TARVIK_LEVEL1, TARVIK_LEVEL2}) {
        SCOPED_TRACE(path);
        kelvor::tools::MapFileRecords file;
        std::string error;
        ASSERT_TRUE(kelvor::tools::ReadMapFile(path, &file, &error)) << error;
        TakeMapFile(file.records, true);
        kelvor::prism::PrepareMap();
        const MapData &m = Map();
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (int32_t w = 0; w < m.wallCount; ++w) {
            minX = std::min(minX, m.walls[w].x), maxX = std::max(maxX, m.walls[w].x);
            minY = std::min(minY, m.walls[w].y), maxY = std::max(maxY, m.walls[w].y);
        }
        Engine().currentSector = m.startSector;
        Compare({m.startX, m.startZ / 16, m.startY, 0, m.startAngle}, path);
        for (int i = 0; i < 2 * kViewsPerMap; ++i) {
            const View v{minX + static_cast<int32_t>(random() % static_cast<uint32_t>(maxX - minX + 1)),
                         -static_cast<int32_t>(random() % 1500),
                         minY + static_cast<int32_t>(random() % static_cast<uint32_t>(maxY - minY + 1)),
                         static_cast<int32_t>(random() % 61) - 30, static_cast<int32_t>(random() % 2048)};
            Engine().currentSector = static_cast<int32_t>(random() % (m.sectorCount + 1)) - 1;
            Compare(v, path);
        }
    }
    Report("sample game levels");
}

TEST_F(SamePictures, CapacityMap)
{
    TakeMapFile(kelvor::gamedata::CapacityMap());
    kelvor::prism::PrepareMap();
    std::mt19937 random(7);
    for (int i = 0; i < kViewsPerMap; ++i) {
        const View v{static_cast<int32_t>(random() % 32768), -200 - static_cast<int32_t>(random() % 400),
                     static_cast<int32_t>(random() % 32768), static_cast<int32_t>(random() % 61) - 30,
                     static_cast<int32_t>(random() % 2048)};
        Compare(v, "capacity map");
    }
    Compare({-300, -300, -300, 0, 1792 - 512}, "capacity map from a corner");
    Report("capacity map");
}

// Views from inside a room of a rooms map (rooms are its first side x side
// sectors), between the room's floor and ceiling.
View InsideARoom(std::mt19937 &random, const kelvor::gamedata::RoomsLayout &layout)
{
    const int32_t i = static_cast<int32_t>(random() % layout.side), j = static_cast<int32_t>(random() % layout.side);
    const SectorRecord &room = Map().sectors[j * layout.side + i];
    const int32_t pitch = layout.room + layout.gap, height = room.floorZ - room.ceilingZ;
    return View{i * pitch + 80 + static_cast<int32_t>(random() % (layout.room - 160)),
                room.floorZ - 80 - static_cast<int32_t>(random() % std::max(1, height - 160)),
                j * pitch + 80 + static_cast<int32_t>(random() % (layout.room - 160)),
                static_cast<int32_t>(random() % 61) - 30, static_cast<int32_t>(random() % 2048)};
}

// Rooms behind solid walls, joined by doorways, where the walk leaves out
// what the walls hide. At capacity with the map's own sizes no sprite
// reaches out of its room; in the smaller random layouts the sprites are
// larger (up to 512 wide and tall, so they reach through walls into rooms the
// walk leaves out) and some rooms slope or open to the sky.
TEST_F(SamePictures, RoomsBehindWallsWithDoorways)
{
    std::mt19937 random(1213);
    const kelvor::gamedata::RoomsLayout capacity;
    TakeMapFile(kelvor::gamedata::RoomsMap(capacity), true);
    kelvor::prism::PrepareMap();
    for (int i = 0; i < kViewsPerMap; ++i) Compare(InsideARoom(random, capacity), "capacity rooms map");
    // Along a row of rooms whose doorways line up: the walk reaches 20 rooms.
    const int32_t row = 10 * (capacity.room + capacity.gap) + capacity.room / 2;
    Compare({200, -300, row, 0, 0}, "capacity rooms map along a row");
    Compare({200, -300, row - 150, 12, 20}, "capacity rooms map along a row");
    for (int m = 0; m < kRandomMaps / 3; ++m) {
        kelvor::gamedata::RoomsLayout layout;
        layout.side = 4 + static_cast<int32_t>(random() % 3);
        layout.doorways = layout.side * (layout.side - 1) + static_cast<int32_t>(random() % layout.side);
        layout.pillars = m % 2 == 0;
        layout.sprites = layout.side * layout.side * 3;
        layout.seed = static_cast<uint32_t>(random());
        TakeMapFile(kelvor::gamedata::RoomsMap(layout));
        MapData &map = Map();
        for (int32_t s = 0; s < layout.side * layout.side; ++s) {
            if (random() % 5 == 0) {
                map.sectors[s].floorFlags |= KELVOR_SECTOR_SLOPED;
                map.sectors[s].floorSlope = static_cast<int16_t>(static_cast<int32_t>(random() % 600) - 300);
            }
            if (random() % 8 == 0) map.sectors[s].ceilingFlags |= KELVOR_SECTOR_PARALLAX;
        }
        kelvor::prism::PrepareMap();
        for (int i = 0; i < kViewsPerMap; ++i) {
            Engine().currentSector = static_cast<int32_t>(random() % map.sectorCount);
            Compare(InsideARoom(random, layout), "random rooms map");
        }
    }
    Report("rooms behind walls");
}

// A grid of rooms of random size, heights, slopes and surfaces, some with a
// pillar (an inner loop), linked where they share walls.
void BuildRandomMap(std::mt19937 &random)
{
    kelvor::gamedata::MapBuilder b;
    const int32_t side = 3 + static_cast<int32_t>(random() % 4);
    constexpr int32_t kRoom = 2048;
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const int32_t x0 = i * kRoom, y0 = j * kRoom;
            const int32_t ceiling = -1200 - static_cast<int32_t>(random() % 6) * 100;
            const int32_t floor = static_cast<int32_t>(random() % 5) * 64;
            const int32_t s = b.AddRoom(x0, y0, x0 + kRoom, y0 + kRoom, ceiling, floor);
            if (random() % 4 == 0) {
                const int32_t c = kRoom / 2, r = 150 + static_cast<int32_t>(random() % 200);
                b.AddInnerLoop({{x0 + c - r, y0 + c - r}, {x0 + c - r, y0 + c + r}, {x0 + c + r, y0 + c + r},
                                {x0 + c + r, y0 + c - r}});
            }
            if (random() % 5 == 0) b.SetFloorSlope(s, static_cast<int16_t>(static_cast<int32_t>(random() % 1024) - 512));
            if (random() % 6 == 0) b.SetCeilingSlope(s, static_cast<int16_t>(static_cast<int32_t>(random() % 1024) - 512));
            if (random() % 5 == 0) b.Sector(s).ceilingFlags |= 1;
            b.Sector(s).floorTile = static_cast<int16_t>(1 + random() % 9);
            b.Sector(s).ceilingTile = random() % 3 == 0 ? 14 : static_cast<int16_t>(1 + random() % 9);
            b.Sector(s).floorShade = static_cast<int8_t>(static_cast<int32_t>(random() % 40) - 5);
            b.Sector(s).ceilingShade = static_cast<int8_t>(random() % 20);
            b.Sector(s).floorPalette = static_cast<uint8_t>(random() % 8 == 0 ? 21 : 0);
            for (int k = 0; k < 3; ++k) {
                const int32_t sprite = b.AddSprite(x0 + 200 + static_cast<int32_t>(random() % 1600),
                                                   y0 + 200 + static_cast<int32_t>(random() % 1600), floor,
                                                   static_cast<int16_t>(s));
                SpriteRecord &sp = b.Sprite(sprite);
                sp.tile = static_cast<int16_t>(10 + random() % 4);
                sp.flags = static_cast<uint16_t>((random() % 4) * 16);
                sp.angle = static_cast<int16_t>(random() % 2048);
                sp.repeatX = sp.repeatY = static_cast<uint8_t>(16 + random() % 32);
                sp.shade = static_cast<int8_t>(random() % 10);
            }
        }
    b.LinkSharedWalls();
    for (int32_t w = 0; w < b.WallCount(); ++w) {
        WallRecord &wall = b.Wall(w);
        wall.tile = static_cast<int16_t>(1 + random() % 9);
        wall.repeatX = static_cast<uint8_t>(4 + random() % 12);
        wall.repeatY = static_cast<uint8_t>(4 + random() % 12);
        wall.panX = static_cast<uint8_t>(random() % 64);
        wall.panY = static_cast<uint8_t>(random() % 64);
        wall.flags = static_cast<uint16_t>((random() % 2) * 8 | (random() % 2) * 256);
        wall.shade = static_cast<int8_t>(random() % 24);
        wall.palette = static_cast<uint8_t>(random() % 10 == 0 ? 23 : 0);
    }
    b.BuildInto(&Map());
}

TEST_F(SamePictures, RandomMapsFromManyPlacesAndAngles)
{
    std::mt19937 random(20261213);
    for (int m = 0; m < kRandomMaps; ++m) {
        BuildRandomMap(random);
        kelvor::prism::PrepareMap();
        const int32_t extent = 2048 * 3;
        for (int i = 0; i < kViewsPerMap; ++i) {
            const View v{static_cast<int32_t>(random() % extent), -300 - static_cast<int32_t>(random() % 600),
                         static_cast<int32_t>(random() % extent), static_cast<int32_t>(random() % 81) - 40,
                         static_cast<int32_t>(random() % 2048)};
            Engine().currentSector = static_cast<int32_t>(random() % Map().sectorCount);
            Compare(v, "random map");
        }
    }
    Report("random maps");
}

// The host changes the live map between frames: heights (walls follow at
// once, surfaces only at the next PrepareMap), tiles, shades, palettes,
// sprites moved, hidden and added, counts lowered.
TEST_F(SamePictures, HostChangesTheMapBetweenFrames)
{
    std::mt19937 random(99);
    BuildRandomMap(random);
    kelvor::prism::PrepareMap();
    MapData &m = Map();
    const View v{3000, -500, 3000, 10, 300};
    for (int step = 0; step < kViewsPerMap; ++step) {
        const int32_t s = static_cast<int32_t>(random() % m.sectorCount);
        m.sectors[s].floorZ += static_cast<int32_t>(random() % 200) - 100;
        m.sectors[s].ceilingZ -= static_cast<int32_t>(random() % 100);
        m.sectors[s].floorTile = static_cast<int16_t>(1 + random() % 9);
        m.sectors[s].floorShade = static_cast<int8_t>(random() % 30);
        m.sectors[s].ceilingFlags ^= static_cast<uint16_t>(random() % 2);
        const int32_t w = static_cast<int32_t>(random() % m.wallCount);
        m.walls[w].tile = static_cast<int16_t>(1 + random() % 9);
        m.walls[w].palette = static_cast<uint8_t>(random() % 2 ? 2 : 0);
        const int32_t i = static_cast<int32_t>(random() % m.spriteCount);
        m.sprites[i].x += static_cast<int32_t>(random() % 400) - 200;
        m.sprites[i].flags ^= static_cast<uint16_t>(random() % 3 == 0 ? 0x8000 : 0x10);
        if (step == kViewsPerMap / 2) m.spriteCount = static_cast<uint16_t>(m.spriteCount / 2);
        Compare({v.x + step * 50, v.z, v.y + step * 30, v.pitch, v.angle + step * 64}, "changed map");
    }
    Report("changed map");
}

// Each kind of change the fast drawing has to notice, one after the other on
// a row of three linked rooms seen from the first one: every row changes the
// picture (or the row would prove nothing), and the fast drawing, which has
// drawn the map as it was just before, draws the changed map as the current
// drawing does.
TEST_F(SamePictures, EveryKindOfChangeBetweenFrames)
{
    kelvor::gamedata::MapBuilder b;
    const int32_t a = b.AddRoom(0, 0, 2048, 2048, -1200, 0);
    const int32_t r = b.AddRoom(2048, 0, 4096, 2048, -1200, 0);  // no steps against the first room
    const int32_t c = b.AddRoom(4096, 0, 6144, 2048, -1000, 128);
    b.LinkSharedWalls();
    for (int32_t w = 0; w < b.WallCount(); ++w) {
        b.Wall(w).tile = static_cast<int16_t>(1 + w % 9);
        b.Wall(w).repeatX = b.Wall(w).repeatY = 8;
    }
    for (int32_t s : {a, r, c}) {
        b.Sector(s).floorTile = static_cast<int16_t>(2 + s);
        b.Sector(s).ceilingTile = static_cast<int16_t>(5 + s);
    }
    const int32_t farWall = b.WallAt(c, 6144, 0);
    b.Wall(farWall).tile = 20;  // animated: shows 20 + the increment
    Engine().tiles[20].animation = 0x40;
    for (int32_t k = 0; k < 3; ++k) {
        SpriteRecord &sprite = b.Sprite(b.AddSprite(2600 + k * 900, 700 + k * 300, 0, static_cast<int16_t>(r)));
        sprite.tile = static_cast<int16_t>(10 + k);
        sprite.repeatX = sprite.repeatY = 32;
    }
    b.BuildInto(&Map());
    MapData &m = Map();
    m.spriteCount = 2;  // the third waits past the count
    kelvor::prism::PrepareMap();

    const int32_t aToR = b.WallAt(a, 2048, 0), rTop = b.WallAt(r, 2048, 0), rBottom = b.WallAt(r, 4096, 2048);
    const int32_t cCorner = b.WallAt(c, 6144, 2048);
    struct Change {
        const char *name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a wall's tile", [&] { m.walls[rTop].tile = 7; }},
        {"a wall's shade", [&] { m.walls[rTop].shade = 12; }},
        {"a wall's palette", [&] { m.walls[rBottom].palette = 2; }},
        {"a tile no frame has used yet", [&] { m.walls[rBottom].tile = 30; }},
        {"a sector's floor height", [&] { m.sectors[c].floorZ = 256; }},
        {"a sector's ceiling height", [&] { m.sectors[c].ceilingZ = -900; }},
        {"a neighbour's floor rises: a step appears", [&] { m.sectors[r].floorZ = -64; }},
        {"the step goes again", [&] { m.sectors[r].floorZ = 0; }},
        {"a neighbour's ceiling lowers: an upper step appears", [&] { m.sectors[r].ceilingZ = -1000; }},
        {"a moved wall point", [&] { m.walls[cCorner].x = 5800; }},
        {"a sloped floor",
         [&] {
             m.sectors[r].floorFlags |= KELVOR_SECTOR_SLOPED;
             m.sectors[r].floorSlope = 600;
         }},
        {"the slope's first wall turned", [&] { m.walls[rTop].y = -300; }},
        {"a sloped ceiling",
         [&] {
             m.sectors[c].ceilingFlags |= KELVOR_SECTOR_SLOPED;
             m.sectors[c].ceilingSlope = -500;
         }},
        {"an animated tile's next frame", [&] { Engine().tileIncrement = 1; }},
        {"a sprite moved", [&] { m.sprites[0].x += 400; }},
        {"a sprite hidden", [&] { m.sprites[1].flags |= KELVOR_SPRITE_HIDDEN; }},
        {"the sprite count raised", [&] { m.spriteCount = 3; }},
        {"the sprite count lowered", [&] { m.spriteCount = 1; }},
        {"the sector count lowered", [&] { m.sectorCount = 2; }},
        {"the sector count raised again", [&] { m.sectorCount = 3; }},
        {"a wall count short of the loop", [&] { m.sectors[c].wallCount = 2; }},
        {"the point the last counted wall leads to moved", [&] { m.walls[cCorner].y = 1700; }},
        {"an opening walled up", [&] { m.walls[aToR].nextSector = m.walls[aToR].nextWall = -1; }},
    };
    const View v{300, -500, 1024, 0, 0};  // looking along the row
    std::vector<uint8_t> before = Compare(v, "before any change");
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const std::vector<uint8_t> after = Compare(v, change.name);
        EXPECT_GT(Differing(before, after), 0) << "the change does not show";
        before = after;
    }
    Report("every kind of change");
}

}  // namespace
