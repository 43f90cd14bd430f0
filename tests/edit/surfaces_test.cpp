// The editing operations on surfaces and textures, the defaults of new
// records, split lines and the record fields' roles: each edit is one undo
// step back to the exact previous bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit_fixtures.h"

using namespace kelvor::edit;
using kelvor::test::Bytes;
using kelvor::test::TwoRooms;

namespace {

// Runs an edit that must apply; one undo gives back the exact bytes.
void ExpectOneUndoStep(Editor &e, const std::function<Result(Editor &)> &edit)
{
    // Byte snapshots of the encoded map before and after the edit. Undo must give back the first
    // exactly and redo the second, so an edit that leaves stray changes, or that is recorded as
    // several undo entries, fails here.
    const std::vector<uint8_t> before = Bytes(e);
    const Result r = edit(e);
    ASSERT_TRUE(r.ok) << r.message;
    // An edit that reports success but changes nothing would pass the undo check trivially, so a
    // real change in the bytes is required first.
    ASSERT_NE(Bytes(e), before);
    const std::vector<uint8_t> after = Bytes(e);
    ASSERT_TRUE(e.Undo().ok);
    EXPECT_EQ(Bytes(e), before);
    // Every editor passed in here is freshly made with an empty history. No undo being left after
    // one undo therefore proves that the edit was recorded as exactly one step.
    EXPECT_FALSE(e.CanUndo());
    ASSERT_TRUE(e.Redo().ok);
    EXPECT_EQ(Bytes(e), after);
}

TEST(EditSurfaces, AStepMovesEachFieldFromItsOwnValueInOneUndoStep)
{
    Map m = TwoRooms();
    m.sectors[1].floorZ = 512;
    m.walls[0].panX = 250;
    m.sprites[0].shade = 120;
    Editor e(std::move(m));
    // Both floors, A's floor again through a wall of A seen from A, and the
    // step from A up to B (B's floor): each floor moves once.
    ExpectOneUndoStep(e, [](Editor &ed) {
        // Sector 0's floor is named twice and sector 1's floor twice, once as the lower step of
        // A's shared wall 1. The expectations below require each floor to move only once.
        return ed.AdjustSurfaces({{Surface::Floor, 0}, {Surface::Floor, 1}, {Surface::Wall, 0, 0},
                                  {Surface::LowerStep, 1}, {Surface::Sprite, 0}},
                                 Property::Height, -256);
    });
    // Each floor moves by -256 from its own value: 0 becomes -256 and 512 becomes 256. The
    // untouched ceiling at -1024 * 16 shows that a floor height step leaves ceilings alone.
    EXPECT_EQ(e.map().sectors[0].floorZ, -256);
    EXPECT_EQ(e.map().sectors[1].floorZ, 256);
    EXPECT_EQ(e.map().sprites[0].z, -256);
    EXPECT_EQ(e.map().sectors[0].ceilingZ, -1024 * 16);

    // Panning wraps round; a shade stops at its limit, a tile at 0.
    const struct {
        const char *name;
        std::vector<SurfaceRef> surfaces;
        Property property;
        int64_t step;
        std::function<int64_t(const Map &)> value;
        int64_t expect;
    } steps[] = {
        {"wall panning wraps", {{Surface::Wall, 0}}, Property::PanX, 8, [](const Map &x) { return x.walls[0].panX; }, 2},
        {"sprite shade stops at 127", {{Surface::Sprite, 0}}, Property::Shade, 16,
         [](const Map &x) { return x.sprites[0].shade; }, 127},
        {"a tile stops at 0", {{Surface::Ceiling, 1}, {Surface::Floor, 1}}, Property::Tile, -5,
         [](const Map &x) { return x.sectors[1].floorTile; }, 0},
        {"the upper step is the neighbour's ceiling", {{Surface::UpperStep, 7}}, Property::Height, 32,
         [](const Map &x) { return x.sectors[0].ceilingZ; }, -1024 * 16 + 32},
        {"a slope brings its flag", {{Surface::Floor, 1}}, Property::Slope, 256,
         [](const Map &x) { return x.sectors[1].floorFlags & KELVOR_SECTOR_SLOPED; }, KELVOR_SECTOR_SLOPED},
    };
    // Cases start from the map after the first edit, with sector 1's floor tile at 3. Worked
    // through: panning 250 + 8 = 258 wraps to 2; shade 120 + 16 = 136 stops at 127; tile 3 - 5
    // stops at 0; the upper step of B's wall 7 moves A's ceiling up by 32.
    Map start = e.map();
    start.sectors[1].floorTile = 3;
    for (const auto &c : steps) {
        SCOPED_TRACE(c.name);
        // A fresh editor per case keeps each case's undo history separate, which the single-step
        // check needs.
        Editor ed(start);
        ExpectOneUndoStep(ed, [&c](Editor &x) { return x.AdjustSurfaces(c.surfaces, c.property, c.step); });
        EXPECT_EQ(c.value(ed.map()), c.expect);
    }
}

TEST(EditSurfaces, PropertiesASurfaceDoesNotHaveAreRefused)
{
    Map m = TwoRooms();
    m.walls[0].shade = 127;
    const struct {
        const char *name;
        std::function<Result(Editor &)> edit;
        const char *message;
    } cases[] = {
        {"repeat of a floor", [](Editor &e) { return e.AdjustSurfaces({{Surface::Floor, 0}}, Property::RepeatX, 1); },
         "no repeat x on this floor"},
        {"slope of a wall", [](Editor &e) { return e.AdjustSurfaces({{Surface::Wall, 0}}, Property::Slope, 256); },
         "no slope on this wall"},
        {"height of a step without a neighbour",
         [](Editor &e) { return e.AdjustSurfaces({{Surface::UpperStep, 0}}, Property::Height, 16); }, "no height"},
        {"a surface not in the map", [](Editor &e) { return e.AdjustSurfaces({{Surface::Sprite, 9}}, Property::Tile, 1); },
         "no tile"},
        {"a value at its limit", [](Editor &e) { return e.AdjustSurfaces({{Surface::Wall, 0}}, Property::Shade, 1); },
         "at its limit"},
        {"a value the field cannot hold",
         [](Editor &e) { return e.SetSurfaces({{Surface::Sprite, 0}}, Property::RepeatX, 256); }, "repeatX cannot hold 256"},
        {"nothing to paste on", [](Editor &e) { return e.PasteStyle({}, SurfaceStyle{}); }, "nothing selected"},
    };
    // In this map wall 0's shade is already 127, so a +1 shade step has nowhere to go. Sprite 9
    // does not exist, and wall 0 has no neighbour to give it an upper step.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(m);
        const std::vector<uint8_t> before = Bytes(e);
        const Result r = c.edit(e);
        EXPECT_FALSE(r.ok);
        // The message is matched as a substring, so the returned text may carry more words around
        // the expected phrase.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        // A refused edit must leave the map's bytes unchanged and record no undo step.
        EXPECT_EQ(Bytes(e), before);
        EXPECT_FALSE(e.CanUndo());
    }
}

TEST(EditSurfaces, AStyleCopiesToSurfacesOfEveryKind)
{
    Map m = TwoRooms();
    WallRecord &source = m.walls[4];
    source.tile = 7, source.shade = -3, source.palette = 2, source.panX = 16, source.panY = 32;
    source.repeatX = 16, source.repeatY = 4;
    Editor e(std::move(m));
    SurfaceStyle style;
    // Copying from the upper step of wall 4 takes that wall's own tile, shade, palette, panning
    // and repeat. In the expected style, the first true comes before the panning 16, 32 and the
    // second before the repeat 16, 4.
    ASSERT_TRUE(CopyStyle(e.map(), {Surface::UpperStep, 4}, &style));
    EXPECT_EQ(style, (SurfaceStyle{7, -3, 2, true, 16, 32, true, 16, 4}));
    ExpectOneUndoStep(e, [&style](Editor &ed) {
        return ed.PasteStyle({{Surface::Floor, 0}, {Surface::Wall, 0}, {Surface::Sprite, 1}}, style);
    });
    const Map &after = e.map();
    EXPECT_EQ(after.sectors[0].floorTile, 7);
    EXPECT_EQ(after.sectors[0].floorPanY, 32);
    // The ceiling keeps tile 0: pasting on a floor changes only that floor's fields.
    EXPECT_EQ(after.sectors[0].ceilingTile, 0);
    EXPECT_EQ(after.walls[0].repeatX, 16);
    EXPECT_EQ(after.walls[0].shade, -3);
    EXPECT_EQ(after.sprites[1].tile, 7);
    EXPECT_EQ(after.sprites[1].repeatY, 4);  // sprites take the repeat, not the panning

    // A floor's style has no repeat: pasted on a wall, the wall keeps its own.
    ASSERT_TRUE(CopyStyle(e.map(), {Surface::Ceiling, 1}, &style));
    EXPECT_FALSE(style.hasRepeat);
    ASSERT_TRUE(e.PasteStyle({{Surface::Wall, 0}}, style).ok);
    // The wall takes the ceiling's tile 0. Because hasRepeat is false, its repeatX stays at the 16
    // pasted just before.
    EXPECT_EQ(e.map().walls[0].tile, 0);
    EXPECT_EQ(e.map().walls[0].repeatX, 16);
}

TEST(EditTextures, RepeatsMakeSquareTexels)
{
    const struct {
        int32_t length;
        uint8_t repeatY, expectX, expectY;
    } cases[] = {
        {1024, 8, 128, 8}, {64, 8, 8, 8}, {1024, 16, 240, 15}, {100, 0, 13, 8}, {4096, 8, 192, 3}, {0, 8, 1, 8},
        {3, 8, 1, 8}, {1 << 20, 8, 255, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        WallRecord w{};
        w.repeatY = c.repeatY;
        // The wall runs from (0,0) to (length, 0). Repeat x is length × repeat y / 64, rounded:
        // 100 × 8 / 64 = 12.5 gives 13, and a repeat y of 0 is first taken as 8. When the result
        // passes 255, repeat y drops to the largest value that fits: 1024 × 15 / 64 = 240 and 4096
        // × 3 / 64 = 192. Even repeat y 1 cannot fit 1 << 20, so it clamps at 255. Lengths 0 and 3
        // still get a repeat of 1.
        FitRepeat(&w, {c.length, 0});
        EXPECT_EQ(w.repeatX, c.expectX);
        EXPECT_EQ(w.repeatY, c.expectY);
    }
    Editor e(TwoRooms());
    // A's walls 0 to 3 are 1024 long at repeat y 8, giving 1024 × 8 / 64 = 128. Wall 4 was not
    // listed and keeps its 8.
    ExpectOneUndoStep(e, [](Editor &ed) { return ed.FitWallRepeats({0, 1, 2, 3}); });
    for (int w = 0; w < 4; ++w) EXPECT_EQ(e.map().walls[w].repeatX, 128);
    EXPECT_EQ(e.map().walls[4].repeatX, 8);
}

TEST(EditTextures, AligningARunContinuesTheTextureFromItsLength)
{
    // B's walls 4, 5, 6 (given out of order) run clockwise, 1,024 each; the
    // first at repeat 16 (128 texels over 1,024: 1/8 texel a unit), panned 10.
    Map m = TwoRooms();
    m.walls[4].repeatX = 16;
    m.walls[4].panX = 10;
    m.walls[4].repeatY = 4;
    m.walls[6].panY = 99;
    Editor e(m);
    // Wall 4 starts the run and keeps its panning of 10. Each following wall adds the previous
    // wall's repeatX × 8 texels (16 × 8 = 128), modulo 256 here. So wall 6 comes back to 10, takes
    // wall 4's repeats, and has its panY of 99 reset to 0.
    ExpectOneUndoStep(e, [](Editor &ed) { return ed.AlignWalls({6, 4, 5}); });
    for (int w : {5, 6}) {
        EXPECT_EQ(e.map().walls[w].repeatX, 16);
        EXPECT_EQ(e.map().walls[w].repeatY, 4);
        EXPECT_EQ(e.map().walls[w].panY, 0);
    }
    EXPECT_EQ(e.map().walls[5].panX, 10 + 128);
    EXPECT_EQ(e.map().walls[6].panX, (10 + 256) % 256);
    EXPECT_EQ(e.map().walls[4].panX, 10);

    // The panning wraps at the tile's width; a whole loop starts at its
    // lowest wall; a wall half as long gets half the repeat.
    Editor loop(m);
    ASSERT_TRUE(loop.InsertPoint(5, {2048, 512}).ok);  // B: 4, 5 (2048,0)-(2048,512), 6, 7, 8
    // With the tile width given as 48, pans wrap at 48. Wall 4 still anchors the run at 10, and
    // the 512-long halves add 64 texels each. Wall 8 thus starts at 10 + 128 + 64 + 64 + 128 =
    // 394, modulo 48.
    ASSERT_TRUE(loop.AlignWalls({8, 7, 6, 5, 4}, [](int32_t) { return 48; }).ok);
    const Map &a = loop.map();
    EXPECT_EQ(a.walls[5].repeatX, 8);
    EXPECT_EQ(a.walls[5].panX, (10 + 128) % 48);
    EXPECT_EQ(a.walls[6].panX, (10 + 192) % 48);
    EXPECT_EQ(a.walls[8].panX, (10 + 384) % 48);
}

TEST(EditTextures, ACutWallKeepsItsTexelsAndContinuesItsTexture)
{
    Editor e(TwoRooms());
    // The shared wall: A's wall 1 (1024,0)-(1024,1024) and B's 7 back; the
    // pointer beside it is brought onto it.
    ExpectOneUndoStep(e, [](Editor &ed) { return ed.InsertPointNear(1, {1100, 256}); });
    const Map &m = e.map();
    ASSERT_EQ(m.walls[2].x, 1024);
    ASSERT_EQ(m.walls[2].y, 256);
    // The cut at y 256 divides repeat 8 in proportion to length: 256 / 1024 of it gives 2, and 768
    // / 1024 gives 6. The second part's panning continues at 2 × 8 = 16 texels.
    EXPECT_EQ(m.walls[1].repeatX, 2);
    EXPECT_EQ(m.walls[2].repeatX, 6);
    EXPECT_EQ(m.walls[1].panX, 0);
    EXPECT_EQ(m.walls[2].panX, 16);
    // B's side runs the other way: (1024,1024) to (1024,256), then to (1024,0).
    EXPECT_EQ(m.walls[8].repeatX, 6);
    EXPECT_EQ(m.walls[9].repeatX, 2);
    EXPECT_EQ(m.walls[9].panX, 48);
    EXPECT_TRUE(e.Check().empty());

    EXPECT_FALSE(e.InsertPointNear(0, {-50, -50}).ok) << "the nearest point is an end of the wall";
}

TEST(EditSplits, ALineFromAPointToAnotherSplitsTheSectorItRunsIn)
{
    const struct {
        const char *name;
        std::vector<Point> line;
        int32_t sector, wallA, wallB;
    } cases[] = {
        {"A's diagonal", {{1024, 0}, {0, 1024}}, 0, 1, 3},
        {"B's diagonal", {{1024, 0}, {2048, 1024}}, 1, 4, 6},
        {"bent, between neighbouring points", {{0, 0}, {512, 256}, {512, 768}, {0, 1024}}, 0, 0, 3},
        {"from A into B", {{0, 0}, {2048, 1024}}, -1, -1, -1},
        {"outside both rooms", {{0, 0}, {-500, 500}, {0, 1024}}, -1, -1, -1},
        {"from a point that is no corner", {{100, 100}, {1024, 1024}}, -1, -1, -1},
        {"to itself", {{0, 0}, {500, 500}, {0, 0}}, -1, -1, -1},
        {"a single point", {{0, 0}}, -1, -1, -1},
    };
    const Map m = TwoRooms();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SplitLine split;
        // Cases marked -1 must be refused: lines that leave the sector, start off a corner, return
        // to their start, or have one point. The others name the walls whose start points the line
        // joins. For A's diagonal these are wall 1, starting at (1024,0), and wall 3, starting at
        // (0,1024).
        EXPECT_EQ(FindSplitLine(m, c.line, &split), c.sector >= 0);
        if (c.sector < 0) continue;
        EXPECT_EQ(split.sector, c.sector);
        EXPECT_EQ(split.wallA, c.wallA);
        EXPECT_EQ(split.wallB, c.wallB);
    }

    Editor e(TwoRooms());
    int32_t created = -1;
    ExpectOneUndoStep(e, [&created](Editor &ed) {
        return ed.SplitAlong({{0, 0}, {512, 256}, {512, 768}, {0, 1024}}, &created);
    });
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(e.Check().empty());
    // The cut's walls have square texels: 512 long at repeat y 8.
    bool found = false;
    // Only the middle segment of the bent line, from (512,256) to (512,768), has both ends at x
    // 512. At repeat y 8 that gives 512 × 8 / 64 = 64.
    for (const WallRecord &w : e.map().walls) {
        const WallRecord &end = e.map().walls[static_cast<size_t>(w.nextPoint)];
        if (w.x != 512 || end.x != 512) continue;
        found = true;
        EXPECT_EQ(w.repeatX, 64);
    }
    EXPECT_TRUE(found);
    // This line leaves A through the shared wall, so no sector holds it.
    const Result outside = e.SplitAlong({{0, 0}, {2048, 1024}});
    EXPECT_FALSE(outside.ok);
    EXPECT_NE(outside.message.find("a split runs inside a sector"), std::string::npos);
}

TEST(EditDefaults, ANewSectorTakesTheHeightsOfTheSectorItIsDrawnInOrBeside)
{
    Map sloped = TwoRooms();
    sloped.sectors[1].floorZ = 320;
    sloped.sectors[1].ceilingZ = -2048;
    sloped.sectors[1].floorSlope = 512;
    sloped.sectors[1].floorFlags = KELVOR_SECTOR_SLOPED;
    sloped.sectors[1].lowTag = 5;
    sloped.sectors[1].floorTile = 3;
    const struct {
        const char *name;
        Map map;
        std::vector<Point> points;
        DrawMode mode;
        int32_t floorZ, ceilingZ;
        int16_t floorTile;
    } cases[] = {
        {"on an empty map", Map{}, {{0, 0}, {1024, 0}, {1024, 512}}, DrawMode::Auto, 0, -kNewSectorHeight * 16, 0},
        {"inside A", TwoRooms(), {{256, 256}, {512, 256}, {512, 512}}, DrawMode::NewSectorInside, 0, -1024 * 16, 0},
        {"beside B, which is sloped and tagged", sloped, {{2048, 0}, {3072, 0}, {3072, 1024}, {2048, 1024}},
         DrawMode::Auto, 320, -2048, 3},
        {"apart from both: the last sector's look", sloped, {{4096, 0}, {5120, 0}, {5120, 1024}}, DrawMode::Auto, 0,
         -kNewSectorHeight * 16, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(c.map);
        int32_t created = -1;
        // Even when the new sector copies from the sloped, tagged sector B, only the heights and
        // floor tile carry over. The slope, the sloped flag and the low tag stay at zero.
        ExpectOneUndoStep(e, [&](Editor &ed) { return ed.DrawSector(c.points, c.mode, &created); });
        ASSERT_GE(created, 0);
        const SectorRecord &s = e.map().sectors[static_cast<size_t>(created)];
        EXPECT_EQ(s.floorZ, c.floorZ);
        EXPECT_EQ(s.ceilingZ, c.ceilingZ);
        EXPECT_EQ(s.floorTile, c.floorTile);
        EXPECT_EQ(s.floorSlope, 0);
        EXPECT_EQ(s.floorFlags & KELVOR_SECTOR_SLOPED, 0);
        EXPECT_EQ(s.lowTag, 0);
        // Its walls' texels are square: repeat x is length x repeat y / 64.
        for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w) {
            const WallRecord &a = e.map().walls[static_cast<size_t>(w)];
            WallRecord square = a;
            const WallRecord &b = e.map().walls[static_cast<size_t>(a.nextPoint)];
            // FitRepeat on a copy, using the next point as the far end, recomputes the
            // square-texel repeat to compare with the stored one.
            FitRepeat(&square, {b.x, b.y});
            EXPECT_EQ(a.repeatX, square.repeatX) << "wall " << w;
        }
    }
}

TEST(EditDefaults, APlacedSpriteShowsItsTileAtPixelSizeAndGivesItsNumber)
{
    Editor e(TwoRooms());
    int32_t created = -1;
    ASSERT_TRUE(e.AddSprite(NewSprite({300, 300}, 0), &created).ok);
    // TwoRooms already holds sprites 0 and 1, so the added sprite gets number 2.
    EXPECT_EQ(created, 2);
    // The drawing makes a sprite repeatX x width / 4 map units wide and
    // repeatY x height / 4 high: one unit to the texel at repeat 4.
    EXPECT_EQ(e.map().sprites[2].repeatX, 4);
    EXPECT_EQ(e.map().sprites[2].repeatY, 4);
    // (300, 300) lies inside A's square, so the new sprite takes sector 0.
    EXPECT_EQ(e.map().sprites[2].sector, 0);
}

TEST(EditFields, RolesComeFromTheRecordDescriptions)
{
    // What the properties panel shows in map z units, with a tile browser or
    // with flag boxes.
    const struct {
        Kind kind;
        FieldRole role;
        std::vector<std::string> names;
    } cases[] = {
        {Kind::Sector, FieldRole::Height, {"ceilingZ", "floorZ"}},
        {Kind::Sprite, FieldRole::Height, {"z"}},
        {Kind::Wall, FieldRole::Height, {}},
        {Kind::Sector, FieldRole::Tile, {"ceilingTile", "floorTile"}},
        {Kind::Wall, FieldRole::Tile, {"tile", "overTile"}},
        {Kind::Sprite, FieldRole::Flags, {"flags"}},
        {Kind::Point, FieldRole::Coordinate, {"x", "y"}},
        {Kind::Sprite, FieldRole::Angle, {"angle"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> names;
        for (const FieldInfo &f : RecordFields(c.kind))
            if (f.role == c.role) names.push_back(f.name);
        // Names are collected in the order RecordFields gives them, so each expected list also
        // fixes that order. The empty list states that walls have no height field.
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
