// prism's internal interface: the pieces of the plug-in (set-up and
// configuration, map store, texture cache, world and sprite drawing, models)
// meet here. Everything runs on the render thread unless noted.
#pragma once

#include <cstdint>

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

// ---- Drawing (texture cache, world, sprites and overlay, models) ------------

// Called by Initialize after the GL state is set: every tile not loaded, no
// texture, no model.
void ResetTileTables();
// Called by Shutdown: releases cached tiles, textures, models and the sprite
// ordering buffer. Safe to call twice.
void ReleaseTileTables();

// The rest of SetMap after the working copy is taken: textures, surfaces,
// wall texture coordinates.
void PrepareMap();

void DrawView(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle);
void DrawDisplayList(DisplayList *list);
void SetMeshForTile(int32_t tile, const char *path, float scale);

}  // namespace kelvor::prism
