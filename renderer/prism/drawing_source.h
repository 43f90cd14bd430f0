// prism's drawing as a library: the 3D view of a map (sky, floors, ceilings,
// walls, sprites, models) and the 2D overlay, drawn with OpenGL 1.1 into
// whatever context is current. The renderer plug-in and the level editor's 3D
// view both draw with it; each says where the map, the heights and the tiles
// come from by handing it a DrawingSource.
//
// Using it (everything on the thread whose OpenGL context is current):
//
//   1. Make a context and set the state the drawing expects: viewport, a
//      perspective projection (the plug-in uses gluPerspective(45, w / h, 3,
//      2000)), GL_TEXTURE_2D and GL_DEPTH_TEST on with GL_LEQUAL, smooth
//      shading. SetStartState() below does exactly what the plug-in does.
//   2. SetDrawingSource(&yourSource), then StartDrawing(): every tile is
//      marked not loaded, no texture, no model. Call StartDrawing again for
//      each new context.
//   3. PrepareMap(map) for each new map: textures for every tile it names,
//      the floor and ceiling surfaces (with the heights of that moment) and
//      the wall texture coordinates. Pans and floor heights on the surfaces
//      stay as they were here until the next PrepareMap.
//   4. Each frame: clear colour and depth, load the identity model-view, then
//      DrawView(x, z, y, pitch, angle). DrawView first asks the source for a
//      copy of the map (DrawingSource::CopyMap) and draws only from that
//      copy; tiles, shades, palettes, wall heights and sprites so show their
//      current values. Then DrawDisplayList for any 2D overlay.
//   5. StopDrawing() before the context goes: releases textures, surface
//      lists, models and the sprite ordering table. Safe to call twice.
//
// Units are the engine's: x and y in map units, heights in map z units (the
// MAP file's z divided by 16, growing downward), angles in engine units (2048
// to the circle). The view is (viewer x, viewer z, viewer y, pitch in whole
// degrees with positive looking down, heading angle).
//
// The library keeps its state (texture cache, prepared map, pass copy) in one
// instance per process: one source and one context at a time.
#pragma once

#include <cstdint>

#include "common/sector_heights.h"
#include "kelvor.h"

namespace kelvor::prism {

namespace common = kelvor::common;

// Where the drawing takes what it draws. The plug-in fills it from the engine
// (tile art, heights, tracked sector, its configuration); an editor fills it
// from its own model. Every member is called on the drawing thread.
class DrawingSource {
public:
    virtual ~DrawingSource() = default;

    // ---- The map ------------------------------------------------------------

    // Copies the map to draw into `out` (a whole MapData: counts, sectors,
    // walls, sprites). Called once at the start of every DrawView; the pass
    // then reads nothing but `out`, so this is the one place where a map
    // shared with other threads needs its lock.
    virtual void CopyMap(MapData &out) = 0;

    // Floor and ceiling height of `sector` at (x, y) in `map`, slopes
    // included, in map z units. `map` is the pass's copy (or the map given to
    // PrepareMap); `sector` is a valid sector of it. By default the engine's
    // own rule (common/sector_heights.h), which is what the plug-in uses.
    // The result may depend on no more than the arguments, the sector's
    // record, its first wall and that wall's nextPoint wall (the line a slope
    // is measured from), as the engine's rule does: the drawing keeps the
    // wall quads made from these heights from pass to pass and makes them
    // again only when one of those records changes.
    virtual int32_t FloorHeight(const MapData &map, int32_t sector, int32_t x, int32_t y)
    {
        return common::FloorHeight(map, sector, x, y);
    }
    virtual int32_t CeilingHeight(const MapData &map, int32_t sector, int32_t x, int32_t y)
    {
        return common::CeilingHeight(map, sector, x, y);
    }

    // The sector the viewer is in, or -1. Only the sky uses it: a parallax
    // ceiling of this sector becomes the sky from the next frame on.
    virtual int32_t CurrentSector() = 0;

    // ---- Tiles --------------------------------------------------------------

    // Fills `info` for a tile number 0 .. KELVOR_MAX_TILES - 1: width,
    // height, animation word and a new copy of its palette indices, column by
    // column, allocated with malloc (the drawing frees it with free). A tile
    // that does not exist is left as zero width and height with no pixels.
    virtual void GetTileData(int32_t tile, TileInfo &info) = 0;

    // 256 colours as 768 bytes of 6-bit red, green, blue (0 to 63).
    virtual void GetPalette(uint8_t palette[768]) = 0;

    // For an animated tile (animation & 0xC0 not 0): the number to add to the
    // tile number to get the frame showing now. 0 means no animation.
    virtual int32_t TileIncrement(const TileInfo &tile) { (void)tile; return 0; }

    // ---- Conversions and settings -----------------------------------------

    // Degrees of an engine angle as the view and the sprites turn by it: 1536
    // is 0 degrees, 0 is 270.
    virtual double AngleToDegrees(int32_t angle) { return (1.0 - angle * 0.00048828125) * 360.0 - 90.0; }

    // Sectors and sprites farther than this (map units) are not drawn; 0 for
    // no limit.
    virtual int32_t ViewDistanceLimit() { return 0; }

    // Whether tile textures get mip-maps.
    virtual bool MipMapping() { return false; }

    // The coordinate space of a display list whose width is -1.
    virtual int32_t ScreenWidth() { return 640; }
    virtual int32_t ScreenHeight() { return 480; }

    // One line for the user (a model or skin that could not be loaded).
    virtual void Log(const char *line) { (void)line; }
};

// The source every later call draws from; the library does not own it, and
// it must outlive the drawing (until StopDrawing).
void SetDrawingSource(DrawingSource *source);

// The GL state the drawing expects in a fresh context, for a viewport of
// width x height: what the plug-in sets after making its context.
void SetStartState(int32_t width, int32_t height);

// After a context is made (step 2 above), and before it goes (step 5).
void StartDrawing();
void StopDrawing();

// Takes a new map (step 3). The map is read during the call only.
void PrepareMap(const MapData &map);

// The 3D view (step 4), from the source's current map.
void DrawView(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle);

// A 2D overlay list over the view (see kelvor.h for DisplayList).
void DrawDisplayList(DisplayList *list);

// Gives a tile an MD3 or MD2 model (chosen by the extension of `path`), drawn
// wherever the tile is drawn as a sprite or in a display list.
void SetMeshForTile(int32_t tile, const char *path, float scale);

}  // namespace kelvor::prism
