// Back-to-front ordering of facing sprites: one pass placing each sprite into
// the bucket of its integer distance, one pass down the distances in use.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

// Distances past the last bucket (possible only without a viewing limit) are
// drawn in the last bucket, farthest of all. Sprites that find their bucket
// taken move up to the next free one, so the table has room for every sprite
// above the last distance and no sprite is lost.
constexpr size_t kBucketCount = SpriteOrder::kMaxDistance + 1 + KELVOR_MAX_SPRITES;

}  // namespace

void SpriteOrder::Allocate()
{
    buckets_.assign(kBucketCount, -1);
    listed_.reserve(KELVOR_MAX_SPRITES);
}

void SpriteOrder::Release()
{
    std::vector<int16_t>().swap(buckets_);
    std::vector<std::pair<int16_t, int32_t>>().swap(listed_);
}

void SpriteOrder::Order(const MapData &map, int32_t viewX, int32_t viewY, int32_t limit, std::vector<int16_t> &out)
{
    out.clear();
    if (buckets_.empty()) return;
    std::fill(buckets_.begin(), buckets_.end(), -1);
    listed_.clear();

    int32_t least = limit > 0 ? limit : kMaxDistance;
    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    for (int32_t i = 0; i < spriteCount; ++i) {
        const SpriteRecord &sprite = map.sprites[i];
        if ((sprite.flags & KELVOR_SPRITE_KIND_MASK) != KELVOR_SPRITE_KIND_FACING) continue;
        int64_t d = MapDistance(sprite.x, sprite.y, viewX, viewY);
        if (limit > 0 && d >= limit) continue;
        int32_t distance = static_cast<int32_t>(std::min<int64_t>(d, kMaxDistance));
        listed_.emplace_back(static_cast<int16_t>(i), distance);
        least = std::min(least, distance);
    }

    int32_t highestFilled = -1;
    for (const auto &[sprite, distance] : listed_) {
        size_t bucket = static_cast<size_t>(distance);
        while (buckets_[bucket] >= 0) ++bucket;  // at most one step per sprite listed
        buckets_[bucket] = sprite;
        highestFilled = std::max(highestFilled, static_cast<int32_t>(bucket));
    }

    for (int32_t bucket = highestFilled; bucket >= least && bucket >= 0; --bucket)
        if (buckets_[bucket] >= 0) out.push_back(buckets_[bucket]);
}

}  // namespace kelvor::prism
