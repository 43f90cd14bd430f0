#include "sample_level.h"

#include <functional>

#include "content.h"

namespace kelvor::edit {

namespace {

// Heights: file units are 16 to a map z unit; z grows downward.
constexpr int32_t Z(int32_t mapZ) { return mapZ * 16; }

// Sprite kinds and the blocking bit, as the sprite record's flags.
enum : uint16_t {
    kFacing = KELVOR_SPRITE_KIND_FACING,
    kWallAligned = KELVOR_SPRITE_KIND_WALL,
    kFloorAligned = KELVOR_SPRITE_KIND_FLOOR,
    kBlocking = KELVOR_SPRITE_BLOCKING
};

class Maker {
public:
    Maker(Editor *e, std::string *error) : e_(*e), error_(*error) {}

    bool Make()
    {
        // Hall (sector 0) and the upper hall (sector 1), with points where
        // the stairs will meet them and where the window will open.
        Do("hall", e_.DrawSector({{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}}));
        Do("upper hall", e_.DrawSector({{3072, 0}, {5120, 0}, {5120, 2048}, {3072, 2048}}));
        Do("start", e_.SetStart({1024, 1024}, Z(-512), 0));
        Do("hall point", e_.InsertPoint(Wall(0, {2048, 0}), {2048, 768}));
        Do("hall point", e_.InsertPoint(Wall(0, {2048, 768}), {2048, 1280}));
        Do("upper point", e_.InsertPoint(Wall(1, {3072, 2048}), {3072, 1280}));
        Do("upper point", e_.InsertPoint(Wall(1, {3072, 1280}), {3072, 768}));
        Do("window point", e_.InsertPoint(Wall(0, {2048, 2048}), {1280, 2048}));
        Do("window point", e_.InsertPoint(Wall(0, {1280, 2048}), {768, 2048}));
        Set({Ref{Kind::Sector, 0}}, {{"floorZ", 0}, {"ceilingZ", Z(-1024)}});
        Set({Ref{Kind::Sector, 1}}, {{"floorZ", Z(-160)}, {"ceilingZ", Z(-1280)}});

        // The stairs: one corridor, linked to both halls as it is drawn, cut
        // into four steps rising 40 map z units each.
        Do("stairs", e_.DrawSector({{2048, 768}, {3072, 768}, {3072, 1280}, {2048, 1280}}));
        for (int32_t x : {2304, 2560, 2816})
            Do("stair point", e_.InsertPoint(Wall(2, {x - 256, 768}), {x, 768}));
        for (int32_t x : {2816, 2560, 2304})
            Do("stair point", e_.InsertPoint(Wall(2, {x + 256, 1280}), {x, 1280}));
        // Each cut leaves the east part in the sector cut and makes the rest a
        // new sector, which the next cut divides again.
        int32_t rest = 2;
        for (int32_t x : {2816, 2560, 2304}) {
            int32_t created = -1;
            Do("stair split", e_.SplitSector(rest, Wall(rest, {x, 768}), Wall(rest, {x, 1280}), &created));
            rest = created;
        }
        for (int32_t step = 0; step < 4; ++step) {
            int32_t s = SectorAt(e_.map(), {2048 + 256 * step + 128, 1024});
            Set({Ref{Kind::Sector, s}}, {{"floorZ", Z(-32 * (step + 1))}, {"ceilingZ", Z(-1024)}});
        }

        // The yard south of the hall, under the sky, its floor falling away
        // from the hall; a window sector between them whose raised floor and
        // lowered ceiling make the lower and upper steps of the opening.
        Do("yard", e_.DrawSector({{0, 2304}, {2048, 2304}, {2048, 4096}, {0, 4096}}));
        const int32_t yard = static_cast<int32_t>(e_.map().sectors.size()) - 1;
        Do("yard point", e_.InsertPoint(Wall(yard, {0, 2304}), {768, 2304}));
        Do("yard point", e_.InsertPoint(Wall(yard, {768, 2304}), {1280, 2304}));
        Set({Ref{Kind::Sector, yard}}, {{"floorZ", Z(64)},
                                        {"ceilingZ", Z(-4096)},
                                        {"ceilingFlags", KELVOR_SECTOR_PARALLAX},
                                        {"ceilingTile", tarvik::kTileSky},
                                        {"floorFlags", KELVOR_SECTOR_SLOPED},
                                        {"floorSlope", 256}});
        Do("window", e_.DrawSector({{768, 2048}, {1280, 2048}, {1280, 2304}, {768, 2304}}));
        const int32_t window = static_cast<int32_t>(e_.map().sectors.size()) - 1;
        Set({Ref{Kind::Sector, window}}, {{"floorZ", Z(-320)}, {"ceilingZ", Z(-704)}});

        // In the upper hall: a pillar and a raised platform.
        Do("pillar", e_.DrawSector({{3840, 256}, {4352, 256}, {4352, 768}, {3840, 768}}));
        int32_t platform = -1;
        Do("platform", e_.DrawSector({{3584, 1280}, {4608, 1280}, {4608, 1792}, {3584, 1792}},
                                     DrawMode::NewSectorInside, &platform));
        Set({Ref{Kind::Sector, platform}}, {{"floorZ", Z(-224)}, {"floorShade", 6}});

        // Surfaces: tiles on every sector and wall, a screen in the hall.
        std::vector<Ref> sectors, walls;
        for (int32_t s = 0; s < static_cast<int32_t>(e_.map().sectors.size()); ++s) sectors.push_back({Kind::Sector, s});
        for (int32_t w = 0; w < static_cast<int32_t>(e_.map().walls.size()); ++w) walls.push_back({Kind::Wall, w});
        Set(sectors, {{"floorTile", tarvik::kTileFloor}, {"floorShade", 4}, {"ceilingShade", 8}});
        std::vector<Ref> roofed;
        for (const Ref &r : sectors)
            if (r.index != yard) roofed.push_back(r);
        Set(roofed, {{"ceilingTile", tarvik::kTileCeiling}});
        // The level's walls have always been repeat 8 by 8 without panning.
        Set(walls, {{"tile", tarvik::kTileBrick}, {"repeatX", 8}, {"repeatY", 8}, {"panX", 0}});
        Set({Ref{Kind::Wall, Wall(0, {0, 2048})}}, {{"tile", tarvik::kTileScreen}});

        // Sprites of each kind: lamps facing the viewer, a crate standing
        // along its angle, a rug lying on the floor, and the enemy.
        Sprite({512, 512}, 0, tarvik::kTileLamp, kFacing | kBlocking, 0);
        Sprite({1536, 512}, 0, tarvik::kTileLamp, kFacing | kBlocking, 0);
        Sprite({1600, 1600}, 0, tarvik::kTileCrate, kWallAligned | kBlocking, 256);
        Sprite({1024, 1536}, 0, tarvik::kTileFloor, kFloorAligned, 0);
        Sprite({4480, 1024}, Z(-160), tarvik::kTileEnemy, kFacing | kBlocking, 1024);
        Sprite({1024, 3200}, Z(64), tarvik::kTileLamp, kFacing, 0);

        for (const kelvor::tools::Problem &p : e_.Check()) Fail("check", kelvor::tools::Describe(p));
        return error_.empty();
    }

private:
    void Fail(const char *step, const std::string &why)
    {
        if (error_.empty()) error_ = std::string(step) + ": " + why;
    }
    void Do(const char *step, const Result &r)
    {
        if (!r.ok) Fail(step, r.message);
    }
    void Set(const std::vector<Ref> &selection, std::initializer_list<std::pair<const char *, int64_t>> fields)
    {
        for (const auto &[name, value] : fields) Do(name, e_.SetField(selection, name, value));
    }
    void Sprite(Point at, int32_t z, int16_t tile, uint16_t flags, int16_t angle)
    {
        SpriteRecord s = NewSprite(at, z);
        s.repeatX = s.repeatY = 64;  // the size the sample game's sprites have always had
        s.tile = tile;
        s.flags = flags;
        s.angle = angle;
        Do("sprite", e_.AddSprite(s));
    }
    // The wall of sector s that starts at p; -1 (and a failure) when none does.
    int32_t Wall(int32_t s, Point p)
    {
        const Map &m = e_.map();
        if (s < 0 || s >= static_cast<int32_t>(m.sectors.size())) return -1;
        const SectorRecord &sec = m.sectors[static_cast<size_t>(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w)
            if (m.walls[static_cast<size_t>(w)].x == p.x && m.walls[static_cast<size_t>(w)].y == p.y) return w;
        Fail("wall", "no wall of sector " + std::to_string(s) + " starts at " + std::to_string(p.x) + "," +
                         std::to_string(p.y));
        return -1;
    }

    Editor &e_;
    std::string &error_;
};

}  // namespace

bool MakeSampleLevel(Editor *editor, std::string *error)
{
    error->clear();
    editor->Reset(Map{});
    return Maker(editor, error).Make();
}

}  // namespace kelvor::edit
