// Which map records changed from pass to pass, and whether something made
// from some of them is still what they would make.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

// Copies every record of `now` that differs from `known` into it and stamps
// it with `pass`. Blocks of records are compared first, since from one pass to
// the next almost all of them are equal. True when any differed.
template <typename Record>
bool TakeChanged(const Record *now, std::vector<Record> &known, std::vector<uint64_t> &stamps, uint64_t pass)
{
    constexpr size_t kBlock = 64;
    bool any = false;
    for (size_t first = 0; first < known.size(); first += kBlock) {
        const size_t n = std::min(kBlock, known.size() - first);
        if (std::memcmp(now + first, &known[first], n * sizeof(Record)) == 0) continue;
        for (size_t i = first; i < first + n; ++i)
            if (std::memcmp(now + i, &known[i], sizeof(Record)) != 0) {
                known[i] = now[i];
                stamps[i] = pass;
                any = true;
            }
    }
    return any;
}

}  // namespace

uint64_t RecordChanges::Take(const MapData &map)
{
    ++pass_;
    const bool count = !known_ || map.sectorCount != sectorCount_;
    if (count) {
        sectorCount_ = map.sectorCount;
        sectorCountChanged_ = lastChange_ = pass_;
    }
    if (!known_) {
        sectors_.assign(map.sectors, map.sectors + KELVOR_MAX_SECTORS);
        walls_.assign(map.walls, map.walls + KELVOR_MAX_WALLS);
        sectorChanged_.assign(KELVOR_MAX_SECTORS, pass_);
        wallChanged_.assign(KELVOR_MAX_WALLS, pass_);
        lastChange_ = knownSince_ = pass_;
        known_ = true;
        return pass_;
    }
    const bool sectors = TakeChanged(map.sectors, sectors_, sectorChanged_, pass_);
    const bool walls = TakeChanged(map.walls, walls_, wallChanged_, pass_);
    if (sectors || walls || count) lastChange_ = pass_;
    return pass_;
}

void MadeFrom::Start(uint64_t pass)
{
    pass_ = pass;
    readsSectorCount_ = false;
    sectors_.clear();
    walls_.clear();
}

void MadeFrom::Sector(int32_t sector)
{
    if (sector >= 0 && sector < KELVOR_MAX_SECTORS) sectors_.push_back(static_cast<int16_t>(sector));
}

void MadeFrom::Wall(int32_t wall)
{
    if (wall >= 0 && wall < KELVOR_MAX_WALLS) walls_.push_back(static_cast<int16_t>(wall));
}

bool MadeFrom::Current(const RecordChanges &changes) const
{
    if (pass_ == 0 || pass_ < changes.KnownSince()) return false;
    if (changes.LastChange() <= pass_) return true;
    if (readsSectorCount_ && changes.SectorCountChanged() > pass_) return false;
    for (int16_t s : sectors_)
        if (changes.SectorChanged(s) > pass_) return false;
    for (int16_t w : walls_)
        if (changes.WallChanged(w) > pass_) return false;
    return true;
}

}  // namespace kelvor::prism
