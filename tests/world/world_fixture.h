// Shared set-up of the world tests: a live map built with the map builder,
// attached to the geometry together with a sine table and fake tile sizes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "map_builder.h"
#include "world/world.h"

namespace world_test {

inline const std::array<int16_t, 2048> &SineTable()
{
    static const std::array<int16_t, 2048> table = [] {
        std::array<int16_t, 2048> t{};
        for (int i = 0; i < 2048; ++i)
            t[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::sin(i * 3.14159265358979323846 / 1024.0) * 16384.0));
        return t;
    }();
    return table;
}

// Tile sizes the tests choose; unknown tiles are 0 x 0.
inline std::map<uint32_t, std::pair<uint16_t, uint16_t>> &FakeTiles()
{
    static std::map<uint32_t, std::pair<uint16_t, uint16_t>> tiles;
    return tiles;
}

inline void FakeTileDimensions(uint32_t tile, uint16_t *width, uint16_t *height)
{
    auto it = FakeTiles().find(tile);
    *width = it == FakeTiles().end() ? 0 : it->second.first;
    *height = it == FakeTiles().end() ? 0 : it->second.second;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        live_ = std::make_unique<MapData>();
        kelvor::engine::world::SetSineTable(SineTable().data());
        kelvor::engine::world::SetTileDimensionSource(FakeTileDimensions);
        FakeTiles().clear();
    }
    void TearDown() override
    {
        kelvor::engine::world::AttachMap(nullptr);
        kelvor::engine::world::BuildSpriteSectorLists();
        kelvor::engine::world::SetTileDimensionSource(nullptr);
    }
    // Copies the builder's map into the live map and makes it the world.
    MapData &Attach(const kelvor::gamedata::MapBuilder &builder)
    {
        builder.BuildInto(live_.get());
        kelvor::engine::world::AttachMap(live_.get());
        kelvor::engine::world::BuildSpriteSectorLists();
        return *live_;
    }
    MapData &Live() { return *live_; }

    std::unique_ptr<MapData> live_;
};

}  // namespace world_test
