// Feeds arbitrary bytes to the tile art loader as TILES000.ART (its first 800
// bytes as PALETTE.DAT), from memory, then reads tiles back.
#include "frame/art.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EnterWorkDir();
    kelvor::engine::art::LoadArtBytes(data, size, data, size < 800 ? size : 800);
    for (uint32_t tile : {0u, 1u, 2u, 255u, 9215u, 9216u}) {
        TileInfo info;
        std::free(KELVOR_ART_GetTileData(tile, &info));
    }
    uint8_t palette[768];
    KELVOR_ART_GetPalette(palette);
    KELVOR_ART_Destroy();
    KELVOR_CONSOLE_Clear();
    return 0;
}
