// Change detection from pass to pass: which map records differ from the last
// pass's copy, and whether something made from some of them is still current.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drawing.h"

namespace {

using kelvor::prism::MadeFrom;
using kelvor::prism::RecordChanges;

// Made from sector 1, walls 4 and 5 and the sector count, on a map of two
// sectors; each row changes the map once and says whether it is still current
// after that pass and the next.
TEST(RecordChanges, WhatWasMadeStaysCurrentUntilOneOfItsRecordsChanges)
{
    struct Case {
        const char *name;
        std::function<void(MapData &)> change;
        bool current;
    };
    const Case cases[] = {
        {"nothing", [](MapData &) {}, true},
        {"a record it was not made from", [](MapData &m) { m.walls[100].shade = 3; }, true},
        {"another sector", [](MapData &m) { m.sectors[0].ceilingZ = -9; }, true},
        {"the sprite count", [](MapData &m) { m.spriteCount = 7; }, true},
        {"its sector", [](MapData &m) { m.sectors[1].floorZ += 1; }, false},
        {"one of its walls", [](MapData &m) { m.walls[5].x += 1; }, false},
        {"a byte at the end of a wall", [](MapData &m) { m.walls[4].extra = 1; }, false},
        {"the sector count", [](MapData &m) { m.sectorCount = 1; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto map = std::make_unique<MapData>();
        map->sectorCount = 2;
        RecordChanges changes;
        MadeFrom made;
        EXPECT_FALSE(made.Current(changes)) << "never made";
        changes.Take(*map);
        made.Start(changes.Pass());
        made.Sector(1);
        made.Wall(4);
        made.Wall(5);
        made.Wall(-1);  // outside the table: nothing to note
        made.Wall(KELVOR_MAX_WALLS);
        made.SectorCount();
        changes.Take(*map);
        EXPECT_TRUE(made.Current(changes)) << "a pass without changes";
        c.change(*map);
        changes.Take(*map);
        EXPECT_EQ(made.Current(changes), c.current);
        changes.Take(*map);
        EXPECT_EQ(made.Current(changes), c.current) << "the pass after";
    }
}

TEST(RecordChanges, ResetOutdatesEverythingMadeBefore)
{
    auto map = std::make_unique<MapData>();
    RecordChanges changes;
    changes.Take(*map);
    MadeFrom made;
    made.Start(changes.Pass());
    made.Sector(0);
    changes.Reset();
    changes.Take(*map);
    EXPECT_FALSE(made.Current(changes));
    made.Start(changes.Pass());
    EXPECT_TRUE(made.Current(changes)) << "made again";
    made.Forget();
    EXPECT_FALSE(made.Current(changes));
}

}  // namespace
