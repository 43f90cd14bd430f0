// The plug-in's drawing source: the working map, the engine's tile art,
// heights, tracked sector and tile animation, and the renderer's stored
// configuration.
#include <cstring>

#include "prism.h"

namespace kelvor::prism {

namespace {

class EngineSource final : public DrawingSource {
public:
    void CopyMap(MapData &out) override { std::memcpy(&out, &WorkingMap(), sizeof(MapData)); }

    int32_t FloorHeight(const MapData &, int32_t sector, int32_t x, int32_t y) override
    {
        return KELVOR_ANIMATE_GetFloorHeight(sector, x, y);
    }
    int32_t CeilingHeight(const MapData &, int32_t sector, int32_t x, int32_t y) override
    {
        return KELVOR_ANIMATE_GetCeilingHeight(sector, x, y);
    }
    int32_t CurrentSector() override { return KELVOR_ANIMATE_GetCurrentSector(); }

    void GetTileData(int32_t tile, TileInfo &info) override
    {
        KELVOR_ART_GetTileData(static_cast<uint32_t>(tile), &info);
    }
    void GetPalette(uint8_t palette[768]) override { KELVOR_ART_GetPalette(palette); }
    int32_t TileIncrement(const TileInfo &tile) override { return KELVOR_ANIMATE_GetTileIncrement(&tile); }

    double AngleToDegrees(int32_t angle) override { return KELVOR_ANIMATE_TorvanToDegree(angle); }
    int32_t ViewDistanceLimit() override { return kelvor::prism::ViewDistanceLimit(); }
    bool MipMapping() override { return Config().mipMapping != 0; }
    int32_t ScreenWidth() override { return kelvor::prism::ScreenWidth(); }
    int32_t ScreenHeight() override { return kelvor::prism::ScreenHeight(); }
    void Log(const char *line) override { KELVOR_CONSOLE_PrintFormatted("%s\r\n", line); }
};

EngineSource engineSource;

}  // namespace

void ResetTileTables()
{
    SetDrawingSource(&engineSource);
    StartDrawing();
}

void ReleaseTileTables() { StopDrawing(); }

void PrepareMap() { PrepareMap(WorkingMap()); }

}  // namespace kelvor::prism
