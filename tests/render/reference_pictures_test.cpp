// prism's pictures against the stored reference pictures (reference_pictures.h):
// the sample game's two levels, the capacity map, rooms behind walls with
// doorways, random maps from the map builder (rooms in a grid with steps,
// slopes, pillars, parallax skies, shades, palettes and every kind of sprite),
// a map the host changes between frames, and each kind of change one after
// the other. Views from many places and angles, inside and outside the maps.
// Each view is drawn twice and the second frame compared: a frame names the
// sky the next one shows.
//
// The test also tells how often the sector walk decided which sectors can be
// seen, and why not where it could not.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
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
#include "reference_pictures.h"

namespace {

using fake_engine::Engine;
using fake_engine::Map;
using render_test::Picture;

constexpr int32_t kWidth = 320, kHeight = 240;

// The sanitizer builds compare every fourth picture of the views that do not
// follow one another (they still draw every step of a sequence of changes).
#ifdef KELVOR_REDUCED_SET
constexpr int kCompareEvery = 4;
#else
constexpr int kCompareEvery = 1;
#endif

struct View {
    int32_t x, z, y, pitch, angle;
};

class ReferencePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine() = fake_engine::State{};
        fake_engine::SetRampPalette(5, 11);
        // Tiles in blocks of 16 by 16 texels of different colours, so that a
        // texture coordinate off by a texel shows along every block's edge
        // (and the stored pictures stay small); sprite tiles 10 to 13 with
        // see-through borders; tile 14 the sky. Tiles 0 to 31 cover the sample
        // game's levels too.
        for (int32_t tile = 0; tile <= 31; ++tile) {
            const int width = tile % 3 == 0 ? 32 : 64;
            const bool sprite = tile >= 10 && tile <= 13;
            fake_engine::SetPatternTile(tile, static_cast<uint16_t>(width), 64, [&](int x, int y) {
                const bool clear = sprite && (x < 6 || x >= width - 6 || y < 4);
                return clear ? 255 : static_cast<uint8_t>(((x / 16) ^ (y / 16)) * 7 + tile * 13);
            });
        }
        std::memset(&Map(), 0, sizeof(MapData));
        ASSERT_TRUE(fake_engine::OpenContext(kWidth, kHeight)) << "no OpenGL context";
        render_test::ForgetTheSky();
    }
    void TearDown() override
    {
        kelvor::prism::UseFastDrawing(true);
        fake_engine::CloseContext();
    }

    Picture Draw(const View &v)
    {
        fake_engine::BeginFrame();
        kelvor::prism::DrawView(v.x, v.z, v.y, v.pitch, v.angle);
        return render_test::ReadFrame(kWidth, kHeight);
    }

    // Draws the view twice and holds the second frame against the stored
    // picture `name`; `always` compares it in the reduced set too.
    Picture Check(const std::string &name, const View &v, const std::string &what, bool always = false)
    {
        // The stored pictures were drawn by the display-list drawing.
        kelvor::prism::UseFastDrawing(!render_test::WritingReferencePictures());
        Draw(v);
        const Picture picture = Draw(v);
        kelvor::prism::UseFastDrawing(true);
        const kelvor::prism::SectorWalk &walk = kelvor::prism::PassSectorWalk();
        ++outcomes_[kelvor::prism::WalkOutcomeName(walk.Outcome())];
        if (walk.Decided()) {
            reachedSectors_ += static_cast<int64_t>(walk.ReachedSectors().size());
            sectors_ += Map().sectorCount;
        }
        if (always || views_ % kCompareEvery == 0) {
            const int64_t differing = render_test::CheckReferencePicture(
                name, picture,
                what + " from " + std::to_string(v.x) + "," + std::to_string(v.z) + "," + std::to_string(v.y) +
                    " pitch " + std::to_string(v.pitch) + " angle " + std::to_string(v.angle));
            worst_ = std::max(worst_, differing);
            total_ += differing;
            ++compared_;
        }
        ++views_;
        return picture;
    }

    void Report(const char *name) const
    {
        std::printf("%s: %d views, %d compared, %lld differing pixels in all, at most %lld in one (of %d)\n", name,
                    views_, compared_, static_cast<long long>(total_), static_cast<long long>(worst_),
                    kWidth * kHeight);
        for (const auto &[outcome, count] : outcomes_) std::printf("  walk: %s: %d views\n", outcome.c_str(), count);
        if (sectors_ > 0)
            std::printf("  where it decided, %lld of %lld sectors drawn\n", static_cast<long long>(reachedSectors_),
                        static_cast<long long>(sectors_));
    }

    int views_ = 0, compared_ = 0;
    int64_t total_ = 0, worst_ = 0, reachedSectors_ = 0, sectors_ = 0;
    std::map<std::string, int> outcomes_;
};

std::string Numbered(const char *prefix, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%02d", prefix, n);
    return name;
}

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
TEST_F(ReferencePictures, SampleGameLevels)
{
    std::mt19937 random(2026);
    int level = 0;
    for (const char *path : {TARVIK_LEVEL1, TARVIK_LEVEL2}) {
        SCOPED_TRACE(path);
        ++level;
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
        const std::string prefix = "level" + std::to_string(level);
        Engine().currentSector = m.startSector;
        const kelvor::gamedata::MapFile &f = file.records;
        Check(Numbered(prefix.c_str(), 0), {f.startX, f.startZ / 16, f.startY, 0, f.startAngle}, path, true);
        for (int i = 1; i <= 9; ++i) {
            const View v{minX + static_cast<int32_t>(random() % static_cast<uint32_t>(maxX - minX + 1)),
                         -static_cast<int32_t>(random() % 1500),
                         minY + static_cast<int32_t>(random() % static_cast<uint32_t>(maxY - minY + 1)),
                         static_cast<int32_t>(random() % 61) - 30, static_cast<int32_t>(random() % 2048)};
            Engine().currentSector = static_cast<int32_t>(random() % (m.sectorCount + 1)) - 1;
            Check(Numbered(prefix.c_str(), i), v, path);
        }
    }
    Report("sample game levels");
}

TEST_F(ReferencePictures, CapacityMap)
{
    TakeMapFile(kelvor::gamedata::CapacityMap());
    kelvor::prism::PrepareMap();
    std::mt19937 random(7);
    for (int i = 0; i < 6; ++i) {
        const View v{static_cast<int32_t>(random() % 32768), -200 - static_cast<int32_t>(random() % 400),
                     static_cast<int32_t>(random() % 32768), static_cast<int32_t>(random() % 61) - 30,
                     static_cast<int32_t>(random() % 2048)};
        Check(Numbered("capacity", i), v, "capacity map");
    }
    Check("capacity-corner", {-300, -300, -300, 0, 256}, "capacity map from a corner", true);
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
TEST_F(ReferencePictures, RoomsBehindWallsWithDoorways)
{
    std::mt19937 random(1213);
    const kelvor::gamedata::RoomsLayout capacity;
    TakeMapFile(kelvor::gamedata::RoomsMap(capacity), true);
    kelvor::prism::PrepareMap();
    for (int i = 0; i < 5; ++i) Check(Numbered("rooms", i), InsideARoom(random, capacity), "capacity rooms map");
    // Along a row of rooms whose doorways line up: the walk reaches 20 rooms.
    const int32_t row = 10 * (capacity.room + capacity.gap) + capacity.room / 2;
    Check("rooms-row-0", {200, -300, row, 0, 0}, "capacity rooms map along a row", true);
    Check("rooms-row-1", {200, -300, row - 150, 12, 20}, "capacity rooms map along a row");
    for (int m = 0; m < 3; ++m) {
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
        for (int i = 0; i < 4; ++i) {
            Engine().currentSector = static_cast<int32_t>(random() % map.sectorCount);
            Check(Numbered(("rooms-random" + std::to_string(m)).c_str(), i), InsideARoom(random, layout),
                  "random rooms map");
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

TEST_F(ReferencePictures, RandomMapsFromManyPlacesAndAngles)
{
    std::mt19937 random(20261213);
    for (int m = 0; m < 6; ++m) {
        BuildRandomMap(random);
        kelvor::prism::PrepareMap();
        const int32_t extent = 2048 * 3;
        for (int i = 0; i < 5; ++i) {
            const View v{static_cast<int32_t>(random() % extent), -300 - static_cast<int32_t>(random() % 600),
                         static_cast<int32_t>(random() % extent), static_cast<int32_t>(random() % 81) - 40,
                         static_cast<int32_t>(random() % 2048)};
            Engine().currentSector = static_cast<int32_t>(random() % Map().sectorCount);
            Check(Numbered(("random" + std::to_string(m)).c_str(), i), v, "random map");
        }
    }
    Report("random maps");
}

// The host changes the live map between frames: heights (walls follow at
// once, surfaces only at the next PrepareMap), tiles, shades, palettes,
// sprites moved, hidden and added, counts lowered.
TEST_F(ReferencePictures, HostChangesTheMapBetweenFrames)
{
    std::mt19937 random(99);
    BuildRandomMap(random);
    kelvor::prism::PrepareMap();
    MapData &m = Map();
    const View v{3000, -500, 3000, 10, 300};
    constexpr int kSteps = 12;
    for (int step = 0; step < kSteps; ++step) {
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
        if (step == kSteps / 2) m.spriteCount = static_cast<uint16_t>(m.spriteCount / 2);
        Check(Numbered("changed", step), {v.x + step * 80, v.z, v.y + step * 50, v.pitch, v.angle + step * 100},
              "changed map", true);
    }
    Report("changed map");
}

// Each kind of change the drawing has to notice, one after the other on a row
// of three linked rooms seen from the first one: every row changes the
// picture (or the row would prove nothing), and the drawing, which has drawn
// the map as it was just before, draws the changed map as the stored picture
// shows it.
TEST_F(ReferencePictures, EveryKindOfChangeBetweenFrames)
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
    Picture before = Check("kinds-00", v, "before any change", true);
    int n = 0;
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const Picture after = Check(Numbered("kinds", ++n), v, change.name, true);
        EXPECT_GT(render_test::DifferingPixels(before, after), 0) << "the change does not show";
        before = after;
    }
    Report("every kind of change");
}

}  // namespace
