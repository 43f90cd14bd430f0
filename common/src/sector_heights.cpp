#include "common/sector_heights.h"

#include <cmath>

namespace kelvor::common {

namespace {

// Sums and differences of map values wrap like 32-bit two's complement.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

bool InTable(int32_t index, int32_t size) { return index >= 0 && index < size; }

int32_t SurfaceHeight(const MapData &m, int32_t sector, int32_t x, int32_t y, bool floor)
{
    if (!InTable(sector, KELVOR_MAX_SECTORS)) return 0;
    const SectorRecord &s = m.sectors[sector];
    const int32_t z = floor ? s.floorZ : s.ceilingZ;
    const uint16_t flags = floor ? s.floorFlags : s.ceilingFlags;
    if (!(flags & KELVOR_SECTOR_SLOPED)) return z;

    if (!InTable(s.firstWall, KELVOR_MAX_WALLS)) return z;
    const WallRecord &first = m.walls[s.firstWall];
    if (!InTable(first.nextPoint, KELVOR_MAX_WALLS)) return z;
    const WallRecord &next = m.walls[first.nextPoint];
    const int32_t dx = Sub(next.x, first.x);
    const int32_t dy = Sub(next.y, first.y);
    const double squares = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    const float length = static_cast<float>(4.0 * std::sqrt(squares));
    if (length == 0.0f) return z;

    // (dx * (y - y0) - dy * (x - x0)) >> 10, the products and their
    // difference in 64 bits, keeping the low 32 bits.
    const uint64_t cross = static_cast<uint64_t>(int64_t{dx} * Sub(y, first.y)) -
                           static_cast<uint64_t>(int64_t{dy} * Sub(x, first.x));
    const int32_t j = Wrap(static_cast<int64_t>(cross) >> 10);
    const int32_t slope = EffectiveSlope(floor ? s.floorSlope : s.ceilingSlope);
    // |j * slope / length| stays below 2^44 (length is at least 4), so the
    // truncated value always fits in 64 bits; the sum wraps like any 32-bit sum.
    const double change = static_cast<double>(j) * slope / static_cast<double>(length);
    return Add(z, Wrap(static_cast<int64_t>(change)));
}

}  // namespace

int32_t EffectiveSlope(int16_t slope)
{
    const uint16_t bits = static_cast<uint16_t>(slope);
    if (bits & 0x8000) return -(static_cast<int32_t>(static_cast<uint16_t>(~bits) & 4095) + 1);
    return bits;
}

int32_t FloorHeight(const MapData &map, int32_t sector, int32_t x, int32_t y)
{
    return SurfaceHeight(map, sector, x, y, true);
}

int32_t CeilingHeight(const MapData &map, int32_t sector, int32_t x, int32_t y)
{
    return SurfaceHeight(map, sector, x, y, false);
}

}  // namespace kelvor::common
