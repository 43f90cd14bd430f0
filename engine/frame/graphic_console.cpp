// The graphic console: the console log laid out as tile drawings in a display
// list, over a background of repeated tiles, for the host to draw over its view.
#include <atomic>
#include <cstring>
#include <string>

#include "frame/console.h"
#include "kelvor.h"

namespace kelvor::engine::console {
namespace {

struct GraphicConsole {
    std::atomic<uint32_t> fontBase{0};        // tile of character code 0
    std::atomic<uint32_t> backgroundTile{0};  // tile repeated behind the text
};

GraphicConsole graphicConsole;

// Appends a tile as KELVOR_GFX_AddTileToDisplayList appends one. A list holds
// 512 entries: once it is full, the rest of the layout is left out.
void AddTile(DisplayList &list, uint32_t tile, int32_t x, int32_t y)
{
    if (list.count >= KELVOR_DISPLAY_LIST_ENTRIES) return;
    DisplayListEntry &entry = list.entries[list.count++];
    entry.kind = DL_TILE;
    entry.data[0] = x;
    entry.data[1] = y;
    entry.data[2] = static_cast<int32_t>(tile);
}

// Division rounded down (toward minus infinity), also for a negative size.
int32_t DivideRoundingDown(int32_t value, int32_t divisor)
{
    int32_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void LayOutBackground(DisplayList &list, uint32_t tile)
{
    uint16_t tileWidth = 0, tileHeight = 0;
    KELVOR_ART_GetTileDimensions(tile, &tileWidth, &tileHeight);
    // A background tile without a size has nothing to repeat.
    if (tileWidth == 0 || tileHeight == 0) return;
    int32_t rows = DivideRoundingDown(DivideRoundingDown(list.height, 2), tileHeight);
    int32_t columns = DivideRoundingDown(list.width, tileWidth) + 1;
    for (int32_t r = 0; r < rows && list.count < KELVOR_DISPLAY_LIST_ENTRIES; ++r)
        for (int32_t c = 0; c < columns && list.count < KELVOR_DISPLAY_LIST_ENTRIES; ++c)
            AddTile(list, tile, c * tileWidth, r * tileHeight);
}

void LayOutText(DisplayList &list, const std::string &log, uint32_t fontBase)
{
    int32_t x = 0, y = 0;
    for (char c : log) {
        if (list.count >= KELVOR_DISPLAY_LIST_ENTRIES) return;
        uint8_t b = static_cast<uint8_t>(c);
        if (b == ' ') {
            x += 5;
        } else if (b == '\n') {
            x = 0;
            y += 8;
        } else if (b != '\r') {
            uint32_t tile = fontBase + b;
            uint16_t width = 0, height = 0;
            KELVOR_ART_GetTileDimensions(tile, &width, &height);
            AddTile(list, tile, x, y);
            x += width;
        }
    }
}

}  // namespace
}  // namespace kelvor::engine::console

extern "C" {

KELVOR_API void KELVOR_CONSOLE_SetGraphicConsoleParams(uint32_t fontBase, uint32_t backgroundTile)
{
    kelvor::engine::console::graphicConsole.fontBase.store(fontBase);
    kelvor::engine::console::graphicConsole.backgroundTile.store(backgroundTile);
}

KELVOR_API int32_t KELVOR_CONSOLE_GetGraphicConsole(DisplayList *list)
{
    using namespace kelvor::engine::console;
    std::string log = Snapshot();
    if (!list) return static_cast<int32_t>(log.size());
    std::memset(list, 0, sizeof(DisplayList));

    int32_t width = KELVOR_GFX_GetScreenWidth();
    int32_t height = KELVOR_GFX_GetScreenHeight();
    if (width >= 640 && height >= 480) {
        width /= 2;
        height /= 2;
    }
    list->width = width;
    list->height = height;

    LayOutBackground(*list, graphicConsole.backgroundTile.load());
    LayOutText(*list, log, graphicConsole.fontBase.load());
    return static_cast<int32_t>(log.size());
}

}  // extern "C"
