// The editing library: each operation leaves a map that passes the checker
// and undoes to the exact previous bytes; refused edits change nothing;
// random edit sequences undo back to the start.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "edit_fixtures.h"

using namespace kelvor::edit;
using kelvor::test::Bytes;
using kelvor::test::EditMap;
using kelvor::test::TwoRooms;

namespace {

// Joins the checker's description of each problem, one per line, so an empty string means the map
// passes the checker and a failure prints every problem found.
std::string Problems(const Editor &e)
{
    std::string all;
    for (const kelvor::tools::Problem &p : e.Check()) all += kelvor::tools::Describe(p) + "\n";
    return all;
}

// Searches the walls in order for the first one that starts at a and whose next point is at b, so
// a wall is found by its direction: the same edge seen from the other sector is a different wall.
// Gives -1 when no wall matches.
int32_t WallFrom(const Map &m, Point a, Point b)
{
    for (size_t w = 0; w < m.walls.size(); ++w) {
        const WallRecord &x = m.walls[w];
        const WallRecord &y = m.walls[static_cast<size_t>(x.nextPoint)];
        if (x.x == a.x && x.y == a.y && y.x == b.x && y.y == b.y) return static_cast<int32_t>(w);
    }
    return -1;
}

// Each sector's number of walls.
std::vector<int16_t> WallCounts(const Map &m)
{
    std::vector<int16_t> counts;
    for (const SectorRecord &s : m.sectors) counts.push_back(s.wallCount);
    return counts;
}

// The sector on the other side of the wall from a to b, or -2 without such a wall.
int32_t Across(const Map &m, Point a, Point b)
{
    // -2 stands for "no such wall", which cannot be mistaken for -1, the nextSector of a one-sided
    // wall.
    int32_t w = WallFrom(m, a, b);
    return w < 0 ? -2 : m.walls[static_cast<size_t>(w)].nextSector;
}

TEST(EditOperations, EachLeavesASoundMapAndUndoesToTheExactBytes)
{
    const struct {
        const char *name;
        std::function<Result(Editor &)> edit;
        std::function<void(const Map &)> expect;
    } cases[] = {
        {"draw a sector drawn the other way round, beside B",
         [](Editor &e) { return e.DrawSector({{2048, 0}, {2048, 1024}, {3072, 1024}, {3072, 0}}); },
         [](const Map &m) {
             // The drawn points turn the opposite way to the rooms' walls. The new wall up x =
             // 2048 must still face B, and B's wall down x = 2048 must face the new sector 2, so
             // the drawing is taken in the map's own winding.
             ASSERT_EQ(m.sectors.size(), 3u);
             EXPECT_EQ(Across(m, {2048, 1024}, {2048, 0}), 1);
             EXPECT_EQ(Across(m, {2048, 0}, {2048, 1024}), 2);
         }},
        {"draw a sector against part of B's wall",
         [](Editor &e) { return e.DrawSector({{2048, 256}, {2560, 256}, {2560, 768}, {2048, 768}}); },
         [](const Map &m) {
             // B's east wall is split where the new sector touches it, at y = 256 and y = 768, so
             // its 4 walls become 6. Only the middle piece faces sector 2; the pieces above and
             // below stay one-sided.
             EXPECT_EQ(m.sectors[1].wallCount, 6);
             EXPECT_EQ(Across(m, {2048, 256}, {2048, 768}), 2);
             EXPECT_EQ(Across(m, {2048, 0}, {2048, 256}), -1);
         }},
        {"draw a sector whose wall runs past both ends of B's",
         [](Editor &e) { return e.DrawSector({{2048, -512}, {3072, -512}, {3072, 1536}, {2048, 1536}}); },
         [](const Map &m) {
             // Here the split happens on the new side instead. Its west wall spans y = -512 to
             // 1536 and is cut at B's corners y = 0 and y = 1024, giving it 6 walls while B keeps
             // 4.
             EXPECT_EQ(WallCounts(m), (std::vector<int16_t>{4, 4, 6}));
             EXPECT_EQ(Across(m, {2048, 0}, {2048, 1024}), 2);
             EXPECT_EQ(Across(m, {2048, 1024}, {2048, 0}), 1);
         }},
        {"draw a pillar inside A",
         [](Editor &e) { return e.DrawSector({{256, 256}, {512, 256}, {512, 512}, {256, 512}}); },
         [](const Map &m) {
             // In the default mode a closed shape drawn wholly inside A becomes a loop of A: A
             // gains the pillar's 4 walls, 8 in all, and no sector is added.
             ASSERT_EQ(m.sectors.size(), 2u);
             EXPECT_EQ(m.sectors[0].wallCount, 8);
             EXPECT_EQ(Across(m, {256, 256}, {256, 512}), -1);
         }},
        {"draw a new sector inside A",
         [](Editor &e) {
             return e.DrawSector({{256, 256}, {512, 256}, {512, 512}, {256, 512}}, DrawMode::NewSectorInside);
         },
         [](const Map &m) {
             // With NewSectorInside the same square becomes sector 2. It is linked both ways to
             // A's new inner walls and takes A's floor height.
             ASSERT_EQ(m.sectors.size(), 3u);
             EXPECT_EQ(Across(m, {256, 256}, {256, 512}), 2);
             EXPECT_EQ(Across(m, {256, 512}, {256, 256}), 0);
             EXPECT_EQ(m.sectors[2].floorZ, m.sectors[0].floorZ);
         }},
        {"draw a new sector around the start and a sprite",
         [](Editor &e) {
             return e.DrawSector({{448, 128}, {768, 128}, {768, 640}, {448, 640}}, DrawMode::NewSectorInside);
         },
         [](const Map &m) {
             // The square x 448-768, y 128-640 holds the start (512, 512) and sprite 0 (700, 200),
             // so both move to sector 2. Sprite 1 at (1500, 500) stays in B.
             EXPECT_EQ(m.startSector, 2);
             EXPECT_EQ(m.sprites[0].sector, 2);
             EXPECT_EQ(m.sprites[1].sector, 1);
         }},
        {"split A along its diagonal",
         [](Editor &e) { return e.SplitSector(0, 1, 3); },
         [](const Map &m) {
             // Walls 1 and 3 of A start at (1024, 0) and (0, 1024), so the cut runs corner to
             // corner and each half has 3 walls.
             ASSERT_EQ(m.sectors.size(), 3u);
             EXPECT_EQ(m.sectors[0].wallCount, 3);
             EXPECT_EQ(m.sectors[2].wallCount, 3);
             EXPECT_EQ(Across(m, {0, 1024}, {1024, 0}), 2);
             EXPECT_EQ(Across(m, {1024, 0}, {1024, 1024}), 1);  // the link to B survives
             EXPECT_EQ(m.sprites[0].sector, 2);                  // (700, 200) is in the cut-off part
         }},
        {"split A along a bent line",
         [](Editor &e) { return e.SplitSector(0, 0, 3, nullptr, {{512, 256}, {512, 768}}); },
         [](const Map &m) {
             ASSERT_EQ(m.sectors.size(), 3u);
             EXPECT_EQ(m.sectors[0].wallCount, 6);
             EXPECT_EQ(m.sectors[2].wallCount, 4);
             EXPECT_EQ(Across(m, {512, 256}, {512, 768}), 0);
             EXPECT_EQ(Across(m, {512, 768}, {512, 256}), 2);
             EXPECT_EQ(m.sprites[0].sector, 0);  // (700, 200) is east of the cut
         }},
        {"join A and B",
         [](Editor &e) { return e.JoinSectors(1, 0); },
         [](const Map &m) {
             // Removing the two walls A and B share from their 8 leaves one sector of 6 walls. B's
             // sprite is given to the sector that remains.
             ASSERT_EQ(m.sectors.size(), 1u);
             EXPECT_EQ(m.sectors[0].wallCount, 6);
             EXPECT_EQ(m.sprites[1].sector, 0);
         }},
        {"drag the point A and B share",
         [](Editor &e) { return e.MovePoint(1, {1024, -256}); },
         [](const Map &m) {
             // Wall 1's point (1024, 0) is also B's north-west corner. Moving it drags B's twin
             // wall too, so the link survives in both directions.
             EXPECT_EQ(Across(m, {1024, -256}, {1024, 1024}), 1);
             EXPECT_EQ(Across(m, {1024, 1024}, {1024, -256}), 0);
         }},
        {"insert a point on the two-sided wall",
         [](Editor &e) { return e.InsertPoint(1, {1024, 512}); },
         [](const Map &m) {
             // The two-sided wall's twin in B is split at the same point, so both rooms go from 4
             // walls to 5 and each half stays linked.
             EXPECT_EQ(WallCounts(m), (std::vector<int16_t>{5, 5}));
             EXPECT_EQ(Across(m, {1024, 0}, {1024, 512}), 1);
             EXPECT_EQ(Across(m, {1024, 1024}, {1024, 512}), 0);
         }},
        {"delete the point A and B share",
         [](Editor &e) { return e.DeletePoint(1); },
         [](const Map &m) { EXPECT_EQ(WallCounts(m), (std::vector<int16_t>{3, 3})); }},
        {"delete a one-sided wall",
         [](Editor &e) { return e.DeleteWall(0); },
         [](const Map &m) { EXPECT_EQ(m.sectors[0].wallCount, 3); }},
        {"delete the two-sided wall",
         [](Editor &e) { return e.DeleteWall(1); },
         [](const Map &m) { EXPECT_EQ(m.sectors.size(), 1u); }},
        {"delete B",
         [](Editor &e) { return e.DeleteSectors({1}); },
         [](const Map &m) {
             // Deleting B removes the sprite inside it and leaves A's former shared wall
             // one-sided.
             ASSERT_EQ(m.sectors.size(), 1u);
             EXPECT_EQ(m.sprites.size(), 1u);
             EXPECT_EQ(Across(m, {1024, 0}, {1024, 1024}), -1);
         }},
        {"add a sprite",
         [](Editor &e) {
             // A sector of -1 lets the editor place the sprite by its position; (1800, 900) lies
             // in B.
             SpriteRecord s{};
             s.x = 1800, s.y = 900, s.sector = -1, s.repeatX = s.repeatY = 64;
             return e.AddSprite(s);
         },
         [](const Map &m) { EXPECT_EQ(m.sprites.back().sector, 1); }},
        {"move a sprite into A",
         [](Editor &e) { return e.MoveSprite(1, {100, 900}, -16); },
         [](const Map &m) { EXPECT_EQ(m.sprites[1].sector, 0); }},
        {"delete both sprites",
         [](Editor &e) { return e.DeleteSprites({1, 0}); },
         [](const Map &m) { EXPECT_TRUE(m.sprites.empty()); }},
        {"copy both rooms and paste them below",
         [](Editor &e) {
             // Offsetting by (0, 1024) puts the copies directly below the originals. Pasted walls
             // that coincide with existing ones are linked, both between the two copies and up to
             // A.
             Clipboard c = e.Copy({0, 1});
             return e.Paste(c, {0, 1024});
         },
         [](const Map &m) {
             ASSERT_EQ(m.sectors.size(), 4u);
             EXPECT_EQ(m.sprites.size(), 4u);
             EXPECT_EQ(m.sprites[3].sector, 3);
             EXPECT_EQ(Across(m, {1024, 1024}, {1024, 2048}), 3);   // between the pasted rooms
             EXPECT_EQ(Across(m, {0, 1024}, {1024, 1024}), 0);      // to the room above
         }},
        {"set a field on a multi-selection",
         [](Editor &e) {
             // The selection mixes sectors with a sprite; the test checks only that both sectors
             // took the new floor height.
             return e.SetField({Ref{Kind::Sector, 0}, Ref{Kind::Sector, 1}, Ref{Kind::Sprite, 0}}, "floorZ", -200);
         },
         [](const Map &m) {
             EXPECT_EQ(m.sectors[0].floorZ, -200);
             EXPECT_EQ(m.sectors[1].floorZ, -200);
         }},
        {"slope both floors: the sloped flag comes in the same edit",
         [](Editor &e) { return e.SetSurfaces({{Surface::Floor, 0}, {Surface::Floor, 1}}, Property::Slope, -512); },
         [](const Map &m) {
             // Bit 2 of floorFlags is checked as the sloped flag the case name speaks of. It must
             // be set on both floors in the same edit, while the ceilings' bit stays clear.
             for (const SectorRecord &s : m.sectors) {
                 EXPECT_EQ(s.floorSlope, -512);
                 EXPECT_EQ(s.floorFlags & 2, 2);
                 EXPECT_EQ(s.ceilingFlags & 2, 0);
             }
         }},
        {"a point of A set by hand parts the shared walls: the link goes",
         [](Editor &e) { return e.SetField({Ref{Kind::Point, 2}}, "x", 1000); },
         [](const Map &m) {
             // Setting a point's x by field moves only A's corner (1024, 1024) and not B's
             // matching corner. The edges no longer coincide, so the editor drops the link on both
             // sides instead of leaving it half broken.
             EXPECT_EQ(Across(m, {1024, 0}, {1000, 1024}), -1);
             EXPECT_EQ(Across(m, {1024, 1024}, {1024, 0}), -1);
         }},
        {"move the start",
         [](Editor &e) { return e.SetStart({1500, 300}, -1000, 512); },
         [](const Map &m) {
             // The start's sector is found from its position: (1500, 300) lies in B.
             EXPECT_EQ(m.startSector, 1);
             EXPECT_EQ(m.startAngle, 512);
         }},
    };
    // Each case starts from a fresh TwoRooms, so no case depends on another. The edit must change
    // the bytes, mark the editor modified, undo to exactly the bytes before with the modified mark
    // cleared, and redo to exactly the edited bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(TwoRooms());
        const std::vector<uint8_t> before = Bytes(e);
        Result r = c.edit(e);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Problems(e), "");
        c.expect(e.map());
        const std::vector<uint8_t> after = Bytes(e);
        EXPECT_NE(after, before);
        EXPECT_TRUE(e.Modified());
        ASSERT_TRUE(e.Undo().ok);
        EXPECT_EQ(Bytes(e), before);
        EXPECT_FALSE(e.Modified());
        ASSERT_TRUE(e.Redo().ok);
        EXPECT_EQ(Bytes(e), after);
    }
}

TEST(EditOperations, FlatteningASlopeClearsItsFlagInOneStep)
{
    Editor e(TwoRooms());
    // Setting the slope back to 0 must clear the sloped flag in that same edit. One undo then
    // restores both the 300 slope and the flag, which shows they were recorded as a single step.
    ASSERT_TRUE(e.SetSurfaces({{Surface::Ceiling, 1}}, Property::Slope, 300).ok);
    ASSERT_TRUE(e.SetSurfaces({{Surface::Ceiling, 1}}, Property::Slope, 0).ok);
    EXPECT_EQ(e.map().sectors[1].ceilingSlope, 0);
    EXPECT_EQ(e.map().sectors[1].ceilingFlags & 2, 0);
    ASSERT_TRUE(e.Undo().ok);
    EXPECT_EQ(e.map().sectors[1].ceilingSlope, 300);
    EXPECT_EQ(e.map().sectors[1].ceilingFlags & 2, 2);
}

TEST(EditOperations, EditsThatWouldBreakTheMapAreRefusedAndChangeNothing)
{
    // Deleting point 0 turns A into a triangle of 3 walls, so deleting another point would leave
    // only 2.
    auto triangle = [] {
        Editor e(TwoRooms());
        EXPECT_TRUE(e.DeletePoint(0).ok);
        return e.map();
    };
    const struct {
        const char *name;
        std::function<Map()> map;
        std::function<Result(Editor &)> edit;
        const char *message;
    } cases[] = {
        {"a point dragged across B", TwoRooms, [](Editor &e) { return e.MovePoint(0, {1500, 500}); }, "cross"},
        {"a sector drawn across A and B", TwoRooms,
         [](Editor &e) { return e.DrawSector({{512, 512}, {1536, 512}, {1536, 1536}, {512, 1536}}); }, "cross"},
        {"a sector drawn around B", TwoRooms,
         [](Editor &e) { return e.DrawSector({{1024, -512}, {2560, -512}, {2560, 1536}, {1024, 1536}}); }, "overlap"},
        {"a loop left with 2 walls", triangle, [](Editor &e) { return e.DeletePoint(0); }, "fewer than 3"},
        {"a wall table at capacity", kelvor::test::CapacityEditMap,
         [](Editor &e) { return e.DrawSector({{0, -2048}, {1024, -2048}, {1024, -1024}}); }, "table is full"},
        {"a split between neighbouring points", TwoRooms, [](Editor &e) { return e.SplitSector(0, 0, 1); },
         "neighbours"},
        {"a join of sectors that share no wall",
         [] {
             // The triangle far to the east becomes sector 2 and shares no wall with A.
             Editor e(TwoRooms());
             EXPECT_TRUE(e.DrawSector({{4096, 0}, {5120, 0}, {5120, 1024}}).ok);
             return e.map();
         },
         [](Editor &e) { return e.JoinSectors(0, 2); }, "share"},
        {"a value the field cannot hold", TwoRooms,
         [](Editor &e) { return e.SetField({Ref{Kind::Sector, 0}}, "floorShade", 300); }, "cannot hold"},
        {"a slope the field cannot hold", TwoRooms,
         [](Editor &e) { return e.SetSurfaces({{Surface::Ceiling, 0}}, Property::Slope, 40000); }, "cannot hold"},
        {"deleting the start's sector", TwoRooms, [](Editor &e) { return e.DeleteSectors({0}); }, "start"},
        {"a sprite outside every sector", TwoRooms,
         [](Editor &e) {
             // x = -500, y = 0 lies west of A and outside both rooms.
             SpriteRecord s{};
             s.x = -500, s.sector = -1;
             return e.AddSprite(s);
         },
         "inside a sector"},
    };
    // A refused edit must report why, leave the bytes exactly as they were, and add nothing to the
    // undo history.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.map());
        const std::vector<uint8_t> before = Bytes(e);
        Result r = c.edit(e);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        EXPECT_EQ(Bytes(e), before);
        EXPECT_FALSE(e.CanUndo());
    }
}

// Random edits from a fixed seed on the given map; returns how many were
// accepted. Every accepted edit must leave as many problems as before or
// fewer; undoing them all gives back the first bytes, redoing the last.
int RandomEdits(Map start, uint32_t seed, int steps)
{
    std::mt19937 rng(seed);
    // 25 steps of 256 starting at -2048 give coordinates from -2048 to 4096. Some of these fall
    // outside both rooms, so drawn sectors and sprites land in open space too.
    auto coord = [&rng] { return static_cast<int32_t>(rng() % 25) * 256 - 2048; };
    // On an empty table this returns 0, which is out of range, so the editor's refusal of bad
    // indices gets exercised as well.
    auto pick = [&rng](size_t n) { return static_cast<int32_t>(n ? rng() % n : 0); };
    Editor e(std::move(start));
    const std::vector<uint8_t> original = Bytes(e);
    int accepted = 0;
    for (int step = 0; step < steps; ++step) {
        const Map &m = e.map();
        // The counts are taken before the edit, so the picks draw from the map as it stands at
        // this step.
        const int32_t walls = static_cast<int32_t>(m.walls.size()), sectors = static_cast<int32_t>(m.sectors.size());
        // An out-of-range index reads a zeroed record instead of the table. This keeps a damaged
        // nextPoint, or a pick on an empty table, from reading past the wall vector.
        auto wall = [&m](int32_t w) -> const WallRecord & {
            static const WallRecord none{};
            return w >= 0 && w < static_cast<int32_t>(m.walls.size()) ? m.walls[static_cast<size_t>(w)] : none;
        };
        // This count decides below whether the accepted edit must leave the map clean.
        const size_t problemsBefore = e.Check().size();
        Result r;
        std::string what;
        // Eleven outcomes: cases 0 to 9 plus the default, which sets a field.
        switch (rng() % 11) {
        case 0: {
            // Each side is 256 to 1536 units long.
            int32_t x = coord(), y = coord(), w = 256 * (1 + pick(6)), h = 256 * (1 + pick(6));
            what = "draw";
            r = e.DrawSector({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}},
                             rng() % 2 ? DrawMode::Auto : DrawMode::NewSectorInside);
            break;
        }
        case 1: what = "move point"; r = e.MovePoint(pick(walls), {coord(), coord()}); break;
        case 2: {
            what = "insert point";
            int32_t w = pick(walls);
            const WallRecord &a = wall(w), &b = wall(a.nextPoint);
            // The midpoint of the wall's two ends, which lies on the wall.
            r = e.InsertPoint(w, {(a.x + b.x) / 2, (a.y + b.y) / 2});
            break;
        }
        case 3: what = "delete point"; r = e.DeletePoint(pick(walls)); break;
        case 4: what = "delete wall"; r = e.DeleteWall(pick(walls)); break;
        case 5: {
            what = "split";
            int32_t s = pick(sectors);
            const SectorRecord &sec = m.sectors[static_cast<size_t>(s)];
            // A negative wallCount is clamped to 0, so pick gives 0 and the split uses firstWall
            // itself.
            r = e.SplitSector(s, sec.firstWall + pick(static_cast<size_t>(std::max<int>(sec.wallCount, 0))),
                              sec.firstWall + pick(static_cast<size_t>(std::max<int>(sec.wallCount, 0))));
            break;
        }
        // The second sector is whatever lies across a random wall. It may be -1 or an out-of-range
        // value, and the join must refuse these.
        case 6: what = "join"; r = e.JoinSectors(pick(sectors), wall(pick(walls)).nextSector); break;
        case 7: {
            what = "add sprite";
            SpriteRecord s{};
            s.x = coord() + 100, s.y = coord() + 100, s.sector = -1;
            r = e.AddSprite(s);
            break;
        }
        case 8: what = "delete sector"; r = e.DeleteSectors({pick(sectors)}); break;
        case 9: what = "paste"; r = e.Paste(e.Copy({pick(sectors)}), {coord(), coord()}); break;
        default:
            what = "set field";
            r = e.SetField({Ref{Kind::Wall, pick(walls)}, Ref{Kind::Sector, pick(sectors)}}, "tile", pick(100));
            break;
        }
        // Refused edits are skipped and not counted. The refusal test covers that they change
        // nothing.
        if (!r.ok) continue;
        ++accepted;
        // The rule is only enforced while the map was clean before the step. On a damaged map,
        // problems may persist after an accepted edit.
        if (problemsBefore == 0) {
            EXPECT_EQ(Problems(e), "") << "step " << step << ": " << what;
            // Stops at the first step that breaks a clean map, so one fault does not flood the
            // output with failures.
            if (!Problems(e).empty()) break;
        }
    }
    // Undoing the whole history must give back the first bytes exactly, and redoing it all must
    // give back the last.
    const std::vector<uint8_t> last = Bytes(e);
    while (e.CanUndo()) EXPECT_TRUE(e.Undo().ok);
    EXPECT_EQ(Bytes(e), original);
    while (e.CanRedo()) EXPECT_TRUE(e.Redo().ok);
    EXPECT_EQ(Bytes(e), last);
    return accepted;
}

TEST(EditOperations, RandomEditSequencesUndoToTheOriginalBytes)
{
    // At least 100 of the 400 edits must be accepted, so the undo check covers real changes rather
    // than a run of refusals.
    EXPECT_GT(RandomEdits(TwoRooms(), 20261213, 400), 100);
}

// A damaged map: edits never crash or read outside the tables, and still undo
// to the exact bytes.
TEST(EditOperations, RandomEditsOnADamagedMapStaySafe)
{
    Map m = TwoRooms();
    m.walls[2].nextPoint = 900;         // an open loop in A
    m.walls[5].nextWall = -300;         // a link outside the table
    m.sectors[1].firstWall = 3;         // B overlaps A
    m.sprites[0].sector = 77;
    // A copy of A whose wall range begins far past the end of the wall table.
    SectorRecord lost = m.sectors[0];
    lost.firstWall = 30000;             // walls past the table
    m.sectors.push_back(lost);
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Fewer edits are accepted on the damaged map, so a lower floor of 20 accepted edits is
        // asked of each seed.
        EXPECT_GT(RandomEdits(m, seed, 300), 20);
    }
}

TEST(EditGeometry, SnapAndPick)
{
    const struct {
        int32_t v, step, expect;
    } snaps[] = {
        {100, 64, 128}, {95, 64, 64}, {96, 64, 128}, {-96, 64, -128}, {-95, 64, -64}, {100, 48, 100}, {7, 1, 7},
        {2147483647, 1024, 2147482624},
    };
    // Values snap to the nearest multiple: 100 / 64 = 1.56 gives 128, 95 gives 64. Exact halves go
    // away from zero, so 96 gives 128 and -96 gives -128. A step of 48 leaves 100 unchanged.
    // 2147483647 snaps down to 2097151 x 1024, because the nearer multiple 2^31 does not fit in
    // int32.
    for (const auto &s : snaps) {
        SCOPED_TRACE(std::to_string(s.v) + " to " + std::to_string(s.step));
        EXPECT_EQ(kelvor::edit::Snap(s.v, s.step), s.expect);
    }

    const Map m = TwoRooms();
    const struct {
        const char *name;
        Point at;
        unsigned kinds;
        Ref expect;
    } picks[] = {
        {"a corner", {1030, 10}, ~0u, {Kind::Point, 1}},
        {"a sprite", {1490, 510}, ~0u, {Kind::Sprite, 1}},
        {"the shared wall from A's side", {1010, 500}, ~0u, {Kind::Wall, 1}},
        {"the shared wall from B's side", {1040, 500}, ~0u, {Kind::Wall, 7}},
        {"a sector", {300, 600}, ~0u, {Kind::Sector, 0}},
        {"a sector when only sectors are wanted", {1030, 10}, 1u << unsigned(Kind::Sector), {Kind::Sector, 1}},
        {"nothing", {-5000, 0}, ~0u, {}},
    };
    // Picking uses a reach of 64. (1030, 10) is near A's corner (1024, 0). Either side of x = 1024
    // gives that side's wall, 1 for A and 7 for B. (300, 600) is too far from every wall and
    // sprite, so A itself is picked. With only sectors allowed, (1030, 10) gives B, since x >
    // 1024.
    for (const auto &p : picks) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(kelvor::edit::Pick(m, p.at, 64, p.kinds), p.expect);
    }
}

}  // namespace
