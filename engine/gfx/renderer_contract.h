// The contract between the engine and a renderer plug-in. The records
// themselves (RendererContext, DisplayList, MapData, TileInfo) are in kelvor.h;
// this header adds what only the two sides of the boundary need.
#pragma once

#include <cstdint>

#include "kelvor.h"

// The one export of a renderer plug-in.
#define KELVOR_RENDERER_ENTRY_NAME "GetRendererContext"

// What KELVOR_GFX_SetMeshForTile carries to the render thread.
struct MeshRequest {
    const char *path;
    uint32_t scaleBits;  // the 32-bit float scale, carried as its bits
};

// Private requests served by the render thread.
enum : uint32_t {
    WM_GFX_SETMAP = 0xBEF0,
    WM_GFX_SETMESH = 0xBEF1,
    WM_GFX_SCREENSHOT = 0xBEF2,
};

// System command code of the output window's close request.
constexpr uint32_t kSystemCommandClose = 0xF060;
