// The MAP loader through the public interface: fields and z shifts, what a
// load leaves alone, and files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kelvor.h"
#include "map_builder.h"
#include "test_support.h"

using kelvor::gamedata::MapBuilder;
using kelvor::gamedata::MapFile;

namespace {

// Each test gets a kelvor::test::ScopedWorkDir for its lifetime, a cleared console log and a heap
// MapData. Files are then written and loaded by bare relative names such as "level.map".
class MapLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KELVOR_CONSOLE_Clear();
        map_ = std::make_unique<MapData>();
        // Every byte starts as 0xAB, so a record no load has written reads back as that pattern.
        // EntriesPastTheCountsAreLeftAlone relies on it, and the failure tests compare whole byte
        // copies against it.
        std::memset(map_.get(), 0xAB, sizeof *map_);
    }
    // Returns the console text since the last KELVOR_CONSOLE_Clear. Loader failures are checked by
    // searching this text, not by return codes alone.
    std::string Log() const { return KELVOR_CONSOLE_GetLogText(); }

    kelvor::test::ScopedWorkDir dir_;
    // Holding MapData through a pointer lets tests snapshot the whole record with
    // make_unique<MapData>(*map_) and compare it with memcmp.
    std::unique_ptr<MapData> map_;
};

// Two rooms whose shared wall is linked as a portal, plus one sprite and a start. This gives the 2
// sectors, 8 walls and 1 sprite that the first test checks.
MapFile TwoRooms()
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, -64, 0);
    b.AddRoom(1024, 0, 2048, 1024, -64, 16);
    b.LinkSharedWalls();
    b.AddSprite(100, 200, -8, 0);
    b.SetStart(512, 512, -8, 1536, 0);
    return b.ToFile();
}

TEST_F(MapLoadTest, EveryFieldCopiedAndHeightsShiftedArithmetically)
{
    MapFile f = TwoRooms();
    f.version = 0x01020304;
    SectorRecord &s = f.sectors[1];
    // Flags have their top bits set, and the slope, shade and tags sit near signed limits. A
    // loader that masked, folded or sign-extended any field would fail the byte comparisons below.
    s.ceilingFlags = 0x8003;
    s.floorFlags = 0x4002;
    s.ceilingTile = -2;
    s.ceilingSlope = -4097;
    s.ceilingShade = -7;
    s.ceilingPalette = 200;
    s.ceilingPanX = 201;
    s.ceilingPanY = 202;
    s.floorTile = 9000;
    s.floorSlope = 32767;
    s.floorShade = 12;
    s.floorPalette = 203;
    s.floorPanX = 204;
    s.floorPanY = 205;
    s.visibility = 206;
    s.spare = 207;
    s.lowTag = -3;
    s.highTag = 30000;
    s.extra = -4;
    WallRecord &w = f.walls[5];
    w.flags = 0xFFFF;
    w.tile = -5;
    w.overTile = 77;
    w.shade = -128;
    w.palette = 1;
    w.repeatX = 2;
    w.repeatY = 3;
    w.panX = 4;
    w.panY = 5;
    w.lowTag = 6;
    w.highTag = -7;
    w.extra = 8;
    SpriteRecord &p = f.sprites[0];
    p.flags = 0x80F1;
    p.tile = 1234;
    p.shade = -1;
    p.palette = 9;
    p.clipDistance = 32;
    p.spare = 10;
    p.repeatX = 11;
    p.repeatY = 12;
    p.offsetX = -13;
    p.offsetY = 14;
    p.status = 15;
    p.angle = 2047;
    p.owner = -16;
    p.velocityX = -17;
    p.velocityY = 18;
    p.velocityZ = -19;
    p.lowTag = 20;
    p.highTag = 21;
    p.extra = -22;

    // File z values and what they become in memory.
    const struct { int32_t file, memory; } shifts[] = {{-1, -1}, {-17, -2}, {31, 1}, {-16, -1}, {15, 0}};
    // File z becomes memory z by an arithmetic right shift of 4, which rounds toward minus
    // infinity. For example, -17 >> 4 is -2 where a division would give -1, 31 gives 1, -16 gives
    // -1, 15 gives 0, and -1 stays -1.
    for (const auto &c : shifts) {
        SCOPED_TRACE(testing::Message() << "file z " << c.file);
        f.startZ = c.file;
        f.sectors[1].ceilingZ = c.file;
        f.sectors[1].floorZ = c.file;
        f.sprites[0].z = c.file;
        // Each round rewrites the file and loads into the same map_, so only the last shift's
        // values remain for the checks after the loop.
        ASSERT_TRUE(kelvor::gamedata::WriteMapFile("level.map", f));
        ASSERT_EQ(KELVOR_MAP_Load("level.map", map_.get()), 1);
        EXPECT_EQ(map_->startZ, c.memory) << c.file;
        EXPECT_EQ(map_->sectors[1].ceilingZ, c.memory) << c.file;
        EXPECT_EQ(map_->sectors[1].floorZ, c.memory) << c.file;
        EXPECT_EQ(map_->sprites[0].z, c.memory) << c.file;
    }

    const MapData &m = *map_;
    EXPECT_EQ(m.version, 0x01020304);
    EXPECT_EQ(m.startX, 512);
    EXPECT_EQ(m.startY, 512);
    EXPECT_EQ(m.startAngle, 1536);
    EXPECT_EQ(m.startSector, 0);
    EXPECT_EQ(m.sectorCount, 2);
    EXPECT_EQ(m.wallCount, 8);
    EXPECT_EQ(m.spriteCount, 1);
    EXPECT_EQ(m.sectors[0].ceilingZ, -64);
    EXPECT_EQ(m.sectors[0].floorZ, 0);

    // The expected record is the file's sector with only the two heights replaced by the loaded
    // ones. memcmp then fails if the loader changed any other field.
    SectorRecord expectSector = f.sectors[1];
    expectSector.ceilingZ = m.sectors[1].ceilingZ;
    expectSector.floorZ = m.sectors[1].floorZ;
    EXPECT_EQ(std::memcmp(&m.sectors[1], &expectSector, sizeof expectSector), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::memcmp(&m.walls[i], &f.walls[static_cast<size_t>(i)], sizeof(WallRecord)), 0) << i;
    // Wall 1 is room 0's side of the shared wall, linked by LinkSharedWalls to wall 7 in sector 1.
    EXPECT_EQ(m.walls[1].nextWall, 7);
    EXPECT_EQ(m.walls[1].nextSector, 1);
    SpriteRecord expectSprite = f.sprites[0];
    expectSprite.z = m.sprites[0].z;
    EXPECT_EQ(std::memcmp(&m.sprites[0], &expectSprite, sizeof expectSprite), 0);
}

// A one-room load after a two-room load must not clear the larger map's leftovers. Records past
// the new counts keep the earlier load's bytes.
TEST_F(MapLoadTest, EntriesPastTheCountsAreLeftAlone)
{
    MapFile big = TwoRooms();
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("big.map", big));
    ASSERT_EQ(KELVOR_MAP_Load("big.map", map_.get()), 1);
    SectorRecord secondSector = map_->sectors[1];
    SpriteRecord firstSprite = map_->sprites[0];

    MapBuilder b;
    b.AddRoom(0, 0, 512, 512, -8, 8);
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("small.map", b.ToFile()));
    ASSERT_EQ(KELVOR_MAP_Load("small.map", map_.get()), 1);
    EXPECT_EQ(map_->sectorCount, 1);
    EXPECT_EQ(map_->spriteCount, 0);
    EXPECT_EQ(std::memcmp(&map_->sectors[1], &secondSector, sizeof secondSector), 0);
    EXPECT_EQ(std::memcmp(&map_->sprites[0], &firstSprite, sizeof firstSprite), 0);
    // Far past the counts, the record keeps what it held before any load.
    EXPECT_EQ(map_->sprites[KELVOR_MAX_SPRITES - 1].x, static_cast<int32_t>(0xABABABAB));
}

// A missing file returns 0, logs the message, and must leave every byte of the record as it was.
TEST_F(MapLoadTest, MissingFilePrintsAndLeavesTheRecord)
{
    auto before = std::make_unique<MapData>(*map_);
    EXPECT_EQ(KELVOR_MAP_Load("nowhere.map", map_.get()), 0);
    EXPECT_NE(Log().find("Couldn't load map 'nowhere.map'\r\n."), std::string::npos) << Log();
    EXPECT_EQ(std::memcmp(map_.get(), before.get(), sizeof(MapData)), 0);
}

// Each bad file must return 0, log "Couldn't load map 'NAME': " with its reason, and leave map_
// byte-identical. So the checks must happen before anything is written to the record.
TEST_F(MapLoadTest, RefusesShortFilesAndCountsPastCapacity)
{
    MapFile f = TwoRooms();
    const std::vector<uint8_t> good = kelvor::gamedata::EncodeMap(f);
    const kelvor::gamedata::MapLayout at = kelvor::gamedata::LayoutOf(f);

    // cut keeps the first length bytes of a good file, and the offsets in at mark where each count
    // field and the end lie. For example, cut(at.wallCount + 1) stops inside the 16-bit wall
    // count.
    auto cut = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)); };
    // Writes a 16-bit count low byte first at offset. lying.map claims 2 sprites while only 1 is
    // stored.
    auto withCount = [&](size_t offset, uint16_t count) {
        std::vector<uint8_t> bytes = good;
        bytes[offset] = static_cast<uint8_t>(count);
        bytes[offset + 1] = static_cast<uint8_t>(count >> 8);
        return bytes;
    };
    // One past each capacity: 1025 sectors, 8193 walls and 4097 sprites.
    MapFile many;
    many.sectors.resize(1025);
    MapFile manyWalls;
    manyWalls.walls.resize(8193);
    MapFile manySprites;
    manySprites.sprites.resize(4097);

    const struct { const char *name; std::vector<uint8_t> bytes; const char *reason; } cases[] = {
        {"empty.map", {}, "shorter than its counts"},
        {"header.map", cut(21), "shorter than its counts"},
        {"sectors.map", cut(at.wallCount - 1), "shorter than its counts"},
        {"wallcount.map", cut(at.wallCount + 1), "shorter than its counts"},
        {"walls.map", cut(at.spriteCount), "shorter than its counts"},
        {"sprites.map", cut(at.end - 1), "shorter than its counts"},
        {"lying.map", withCount(at.spriteCount, 2), "shorter than its counts"},
        {"sectorcap.map", kelvor::gamedata::EncodeMap(many), "more than 1024 sectors"},
        {"wallcap.map", kelvor::gamedata::EncodeMap(manyWalls), "more than 8192 walls"},
        {"spritecap.map", kelvor::gamedata::EncodeMap(manySprites), "more than 4096 sprites"},
        {"huge.map", withCount(at.sectorCount, 65535), "more than 1024 sectors"},
    };
    // One snapshot serves every case, because a refused load must not touch the record.
    auto before = std::make_unique<MapData>(*map_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kelvor::test::WriteFile(c.name, c.bytes);
        // Clearing the log per case makes the search below see only this file's message.
        KELVOR_CONSOLE_Clear();
        EXPECT_EQ(KELVOR_MAP_Load(c.name, map_.get()), 0) << c.name;
        std::string line = std::string("Couldn't load map '") + c.name + "': ";
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
        EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
        EXPECT_EQ(std::memcmp(map_.get(), before.get(), sizeof(MapData)), 0) << c.name;
    }
    // Trailing bytes after the last sprite are not read.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 100, 0xEE);
    kelvor::test::WriteFile("long.map", longer);
    EXPECT_EQ(KELVOR_MAP_Load("long.map", map_.get()), 1);
    // Exactly the capacities load.
    MapFile full;
    // Exactly 1024 sectors, 8192 walls and 4096 sprites load, so each limit is inclusive.
    full.sectors.resize(1024);
    full.walls.resize(8192);
    full.sprites.resize(4096);
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("full.map", full));
    EXPECT_EQ(KELVOR_MAP_Load("full.map", map_.get()), 1);
    EXPECT_EQ(map_->sectorCount, 1024);
    EXPECT_EQ(map_->wallCount, 8192);
    EXPECT_EQ(map_->spriteCount, 4096);
}

}  // namespace
