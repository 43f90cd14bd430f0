#include "capacity_map.h"

#include "map_builder.h"

namespace kelvor::gamedata {

MapFile CapacityMap()
{
    constexpr int32_t kSide = 32, kRoom = 1024, kHalf = kRoom / 2;
    MapBuilder b;
    for (int32_t j = 0; j < kSide; ++j) {
        for (int32_t i = 0; i < kSide; ++i) {
            const int32_t x0 = i * kRoom, y0 = j * kRoom, x1 = x0 + kRoom, y1 = y0 + kRoom;
            int32_t s = b.AddSector({{x0, y0}, {x0 + kHalf, y0}, {x1, y0}, {x1, y0 + kHalf}, {x1, y1},
                                     {x0 + kHalf, y1}, {x0, y1}, {x0, y0 + kHalf}},
                                    -1024 - 16 * ((i + j) % 8), 16 * ((i * 7 + j) % 5));
            for (int32_t k = 0; k < 4; ++k) {
                int32_t sprite = b.AddSprite(x0 + 256 + 512 * (k % 2), y0 + 256 + 512 * (k / 2), 0,
                                             static_cast<int16_t>(s));
                b.Sprite(sprite).tile = static_cast<int16_t>(k);
                b.Sprite(sprite).flags = static_cast<uint16_t>(KELVOR_SPRITE_KIND_WALL * k);  // each of the four kinds
            }
        }
    }
    b.LinkSharedWalls();
    b.SetStart(512, 512, -512, 0, 0);
    return b.ToFile();
}

}  // namespace kelvor::gamedata
