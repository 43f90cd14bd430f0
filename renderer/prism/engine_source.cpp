// The plug-in's drawing source: the working map copied under the engine's map
// lock, the engine's tile art, tracked sector and tile animation, and the
// renderer's stored configuration.
#include <cstring>
#include <memory>

#include "prism.h"

namespace kelvor::prism {

namespace {

class EngineSource final : public DrawingSource {
public:
    // The live map is copied under the engine's map lock, so a host's
    // grouped writes land in a pass whole or not at all; the heights are
    // then the engine's rule applied to the copy.
    void CopyMap(MapData &out) override
    {
        KELVOR_GFX_LockMap();
        std::memcpy(&out, &WorkingMap(), sizeof(MapData));
        KELVOR_GFX_UnlockMap();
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

void PrepareMap()
{
    auto copy = std::make_unique<MapData>();
    engineSource.CopyMap(*copy);
    PrepareMap(*copy);
}

}  // namespace kelvor::prism
