// The contract between the engine and a renderer plug-in. The records
// themselves (RendererContext, DisplayList, MapData, TileInfo) are in kelvor.h;
// this header adds what only the two sides of the boundary need.
#pragma once

#include <cstdint>

#include "kelvor.h"

// The one export of a renderer plug-in.
#define KELVOR_RENDERER_ENTRY_NAME "GetRendererContext"

