// Display lists handed to the render thread, and the tile-append helper.
#include <cstring>

#include "gfx/frontend.h"

extern "C" {

KELVOR_API void KELVOR_GFX_SetDisplayList(int32_t number, const DisplayList *list)
{
    auto &fe = kelvor::engine::gfx::State();
    if (!list) return;
    kelvor::engine::gfx::SharedList *target = number == GFX_LIST_FRONT  ? &fe.listFront
                                      : number == GFX_LIST_BACK ? &fe.listBack
                                                                : nullptr;
    if (!target) return;
    std::lock_guard<std::mutex> guard(fe.shared);
    std::memcpy(&target->list, list, sizeof(DisplayList));
    ++target->version;
}

KELVOR_API int32_t KELVOR_GFX_AddTileToDisplayList(int32_t tile, int32_t x, int32_t y,
                                                   DisplayList *list, int32_t index)
{
    if (!list) return -1;
    bool append = index == -1;
    if (append) index = list->count;
    // An index outside the 512 entries would write past the list: nothing is
    // written and -1 says so.
    if (index < 0 || index >= KELVOR_DISPLAY_LIST_ENTRIES) return -1;
    if (append) list->count = index + 1;
    DisplayListEntry &entry = list->entries[index];
    entry.kind = DL_TILE;
    entry.data[0] = x;
    entry.data[1] = y;
    entry.data[2] = tile;
    return index;
}

}  // extern "C"
