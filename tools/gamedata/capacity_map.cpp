/*
 * Generates large synthetic maps with MapBuilder: a fixed 32 x 32 grid of eight-point rooms, and a
 * seeded grid of rooms joined by doorway sectors. Both add every sector first and then call
 * LinkSharedWalls, so walls running between the same two points get linked. They then convert to
 * file units with ToFile. RoomsMap draws from one mt19937 in a fixed order (the doorway shuffle,
 * then pillars room by room, then sprites), so a given layout and seed always give the same map.
 */
#include "capacity_map.h"

#include <algorithm>
#include <random>
#include <vector>

#include "map_builder.h"

namespace kelvor::gamedata {

MapFile CapacityMap()
{
    // Heights here are in map units; ToFile multiplies them by 16.
    constexpr int32_t kSide = 32, kRoom = 1024, kHalf = kRoom / 2;
    MapBuilder b;
    for (int32_t j = 0; j < kSide; ++j) {
        for (int32_t i = 0; i < kSide; ++i) {
            const int32_t x0 = i * kRoom, y0 = j * kRoom, x1 = x0 + kRoom, y1 = y0 + kRoom;
            // Each side has its midpoint, so two neighbouring rooms share two walls along their
            // common side, running in opposite directions, and LinkSharedWalls pairs them.
            // Ceilings step through eight heights and floors through five.
            int32_t s = b.AddSector({{x0, y0}, {x0 + kHalf, y0}, {x1, y0}, {x1, y0 + kHalf}, {x1, y1},
                                     {x0 + kHalf, y1}, {x0, y1}, {x0, y0 + kHalf}},
                                    -1024 - 16 * ((i + j) % 8), 16 * ((i * 7 + j) % 5));
            for (int32_t k = 0; k < 4; ++k) {
                // The sprites sit at the centres of the room's four quarters, 256 and 768 from its
                // corner.
                int32_t sprite = b.AddSprite(x0 + 256 + 512 * (k % 2), y0 + 256 + 512 * (k / 2), 0,
                                             static_cast<int16_t>(s));
                b.Sprite(sprite).tile = static_cast<int16_t>(k);
                b.Sprite(sprite).flags = static_cast<uint16_t>(KELVOR_SPRITE_KIND_WALL * k);  // each of the four kinds
            }
        }
    }
    b.LinkSharedWalls();
    // The start is the centre of room (0, 0), which is sector 0, 512 above its floor of 0 (z grows
    // downward).
    b.SetStart(512, 512, -512, 0, 0);
    return b.ToFile();
}

MapFile RoomsMap(const RoomsLayout &layout)
{
    const int32_t n = layout.side, pitch = layout.room + layout.gap, L = layout.room;
    // a and b bound the doorway along a side. With the defaults a = (1024 - 256) / 2 = 384 and b =
    // 640.
    const int32_t a = (L - layout.door) / 2, b = a + layout.door;
    std::mt19937 random(layout.seed);
    // Neighbouring pairs: (i, j) with its right neighbour, then with the one below.
    std::vector<int32_t> pairs(static_cast<size_t>(2 * n * (n - 1)));
    for (size_t k = 0; k < pairs.size(); ++k) pairs[k] = static_cast<int32_t>(k);
    // Fisher-Yates shuffle of the pair indices; keeping the first `doorways` of them picks that
    // many distinct pairs at random.
    for (size_t k = pairs.size(); k > 1; --k) std::swap(pairs[k - 1], pairs[random() % k]);
    // Clamped, so a negative count gives no pairs and too large a count gives every pair. With
    // side 20 there are 2 x 20 x 19 = 760 pairs.
    pairs.resize(static_cast<size_t>(std::clamp<int32_t>(layout.doorways, 0, 2 * n * (n - 1))));
    std::vector<bool> right(static_cast<size_t>(n * n)), down(static_cast<size_t>(n * n));
    for (int32_t k : pairs) {
        const int32_t across = n * (n - 1);
        // Across pairs are numbered row by row, n - 1 per row. With n = 20, k = 45 is row 2,
        // column 7, so room 2 x 20 + 7 = 47 and its right neighbour. Down pairs k - across number
        // rooms 0 to n(n - 1) - 1 directly, which is every room above the last row.
        if (k < across)
            right[static_cast<size_t>((k / (n - 1)) * n + k % (n - 1))] = true;  // row k / (n - 1)
        else
            down[static_cast<size_t>(k - across)] = true;  // room (k - across) and the one below
    }
    // Indices outside the grid give false, so the first row and column can ask about neighbours at
    // -1.
    auto at = [n](const std::vector<bool> &v, int32_t i, int32_t j) {
        return i >= 0 && j >= 0 && i < n && j < n && v[static_cast<size_t>(j * n + i)];
    };
    auto ceilingOf = [](int32_t i, int32_t j) { return -768 - 32 * ((i * 3 + j) % 5); };
    auto floorOf = [](int32_t i, int32_t j) { return 32 * ((i + 2 * j) % 4); };

    MapBuilder builder;
    std::vector<int32_t> rooms;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x0 = i * pitch, y0 = j * pitch;
            std::vector<Point> loop = {{x0, y0}};
            // Door points are inserted in the loop's clockwise order. The room's side is split at
            // a and b, and its middle wall matches the doorway sector's wall in reverse. The upper
            // and left doors come from the neighbour's down and right flags.
            if (at(down, i, j - 1)) loop.insert(loop.end(), {{x0 + a, y0}, {x0 + b, y0}});
            loop.push_back({x0 + L, y0});
            if (at(right, i, j)) loop.insert(loop.end(), {{x0 + L, y0 + a}, {x0 + L, y0 + b}});
            loop.push_back({x0 + L, y0 + L});
            if (at(down, i, j)) loop.insert(loop.end(), {{x0 + b, y0 + L}, {x0 + a, y0 + L}});
            loop.push_back({x0, y0 + L});
            if (at(right, i - 1, j)) loop.insert(loop.end(), {{x0, y0 + b}, {x0, y0 + a}});
            // All rooms are added before any doorway, so room (i, j) is sector j * n + i.
            const int32_t s = builder.AddSector(loop, ceilingOf(i, j), floorOf(i, j));
            rooms.push_back(s);
            builder.Sector(s).floorTile = 2;
            builder.Sector(s).ceilingTile = 3;
            builder.Sector(s).floorShade = static_cast<int8_t>((i + j) % 8);
            // AddInnerLoop extends the last sector added, so the pillar must follow its room's
            // AddSector with no other sector in between. The pillar's corner lies 200 to 699 from
            // the room's corner, so the 128-unit square stays inside a 1024 room.
            if (layout.pillars) {
                const int32_t px = x0 + 200 + static_cast<int32_t>(random() % 500);
                const int32_t py = y0 + 200 + static_cast<int32_t>(random() % 500);
                builder.AddInnerLoop({{px, py}, {px, py + 128}, {px + 128, py + 128}, {px + 128, py}});
            }
        }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x0 = i * pitch, y0 = j * pitch;
            auto doorway = [&](const std::vector<Point> &loop, int32_t i2, int32_t j2) {
                // z grows downward, so the max of the ceilings is the lower ceiling and + 128
                // lowers it further. The min of the floors is the higher floor.
                const int32_t s = builder.AddSector(loop, std::max(ceilingOf(i, j), ceilingOf(i2, j2)) + 128,
                                                    std::min(floorOf(i, j), floorOf(i2, j2)));
                builder.Sector(s).floorTile = 2;
                builder.Sector(s).ceilingTile = 3;
            };
            if (at(right, i, j))
                doorway({{x0 + L, y0 + a}, {x0 + pitch, y0 + a}, {x0 + pitch, y0 + b}, {x0 + L, y0 + b}}, i + 1, j);
            if (at(down, i, j))
                doorway({{x0 + a, y0 + L}, {x0 + b, y0 + L}, {x0 + b, y0 + pitch}, {x0 + a, y0 + pitch}}, i, j + 1);
        }
    // Runs after all sectors exist, so doorway walls get the same tile and shade pattern as room
    // walls.
    for (int32_t w = 0; w < builder.WallCount(); ++w) {
        builder.Wall(w).tile = 1;
        builder.Wall(w).shade = static_cast<int8_t>(w % 8);
    }
    builder.LinkSharedWalls();

    const int32_t count = static_cast<int32_t>(rooms.size());
    for (int32_t k = 0; k < layout.sprites && count > 0; ++k) {
        // Sprites cycle over the rooms, and each full pass moves to the next of four kinds. With
        // 4,096 sprites and 400 rooms, k / 400 runs 0 to 10 and the kinds repeat.
        const int32_t r = k % count, i = r % n, j = r / n;
        // Floor sprites reach 256 from their middle at the size used here.
        const int32_t x = i * pitch + 300 + static_cast<int32_t>(random() % (L - 600 + 1));
        const int32_t y = j * pitch + 300 + static_cast<int32_t>(random() % (L - 600 + 1));
        const int32_t sprite = builder.AddSprite(x, y, floorOf(i, j), static_cast<int16_t>(rooms[static_cast<size_t>(r)]));
        SpriteRecord &sp = builder.Sprite(sprite);
        sp.tile = static_cast<int16_t>(5 + k % 2);
        sp.repeatX = sp.repeatY = 16;
        sp.flags = static_cast<uint16_t>(KELVOR_SPRITE_KIND_WALL * (k / count % 4));
        sp.angle = static_cast<int16_t>(random() % 2048);
    }
    // The start is the middle of room (0, 0), sector 0, 256 above its floor.
    builder.SetStart(L / 2, L / 2, floorOf(0, 0) - 256, 0, 0);
    return builder.ToFile();
}

MapFile CapacityRoomsMap() { return RoomsMap(RoomsLayout{}); }

}  // namespace kelvor::gamedata
