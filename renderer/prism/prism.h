// prism's internal interface: the pieces of the plug-in (set-up and
// configuration, map store, and the drawing library fed from the engine)
// meet here. Everything runs on the render thread unless noted.
#pragma once

#include <cstdint>

#include "drawing_source.h"
#include "kelvor.h"

namespace kelvor::prism {

// ---- Set-up and configuration (plugin / config modules) -------------------

struct RendererConfig {
    int32_t resolution;    // index into the resolution table
    int32_t fullScreen;    // 1 full screen, 0 windowed
    int32_t viewDistance;  // index into the viewing-distance table
    int32_t mipMapping;    // 1 mip-mapped tile textures
};

// The record as last loaded (Initialize, IsFullScreen and the screen-size
// queries load it again each time).
const RendererConfig &Config();

// Viewing-distance limit in map units, or 0 for "Full" (no limit).
int32_t ViewDistanceLimit();

// Current screen size from the resolution table.
int32_t ScreenWidth();
int32_t ScreenHeight();

// ---- Map store --------------------------------------------------------------

// The working copy of the map; its address never changes.
MapData &WorkingMap();

// ---- The drawing, fed from the engine ----------------------------------------

// Installs the engine-fed source (engine_source.cpp) and starts the drawing
// (Initialize), or stops it (Shutdown; safe to call twice).
void ResetTileTables();
void ReleaseTileTables();

// The rest of SetMap after the working copy is taken: textures, surfaces,
// wall texture coordinates from the working map.
void PrepareMap();

}  // namespace kelvor::prism
