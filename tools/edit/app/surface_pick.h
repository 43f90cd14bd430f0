// The 3D view's camera and what lies under the mouse in it: the ray through a
// pixel, built with the same projection and turns that prism's drawing uses,
// followed from sector to sector through the map's two-sided walls until it
// meets a floor, a ceiling, a wall, the upper or lower step of a two-sided
// wall, or a sprite.
#pragma once

#include <cstdint>
#include <functional>

#include "edit_map.h"

namespace kelvor::tools {

// A free camera: position in map units (z in map z units, 16 file units
// each, growing downward), heading in engine angle units (2048 to the turn),
// pitch in degrees (positive looks down).
struct Camera3D {
    double x = 0, y = 0, z = 0;
    double angle = 0;
    double pitch = 0;

    // Moves along the heading (forward), across it (right) and up.
    void Move(double forward, double right, double up);
};

// Vertical field of view and depth range of the 3D view (the plug-in's).
constexpr double kFieldOfView = 45;
constexpr double kNearPlane = 3;
constexpr double kFarPlane = 2000;

// The ray through window pixel (px, py) of a width x height view, from the
// camera, in map units with z in map z units.
struct Ray {
    double x, y, z;
    double dx, dy, dz;
    double heading = 0;  // the camera's, which turns the sprites that face it
};
Ray ViewRay(const Camera3D &camera, int32_t width, int32_t height, double px, double py);

using Surface = kelvor::edit::Surface;

struct SurfaceHit {
    Surface surface = Surface::None;
    int32_t index = -1;   // sector (floor, ceiling), wall (wall and steps) or sprite
    int32_t sector = -1;  // the sector the ray was in when it met the surface
    double t = 0;         // distance along the ray, in ray lengths
};

// Heights in map z units of a sector's floor or ceiling at (x, y), slopes
// included; the tile size for sprites.
using HeightFunction = std::function<double(int32_t sector, bool ceiling, double x, double y)>;
using TileSizeFunction = std::function<void(int32_t tile, int32_t *width, int32_t *height)>;
// Whether a tile is opaque at (u, v), each 0 to 1 from its left and top edge:
// a sprite is met only where it shows. Null: sprites are solid.
using TileOpaqueFunction = std::function<bool(int32_t tile, double u, double v)>;

// What the ray meets first; Surface::None when the camera is in no sector or
// the ray leaves the map.
SurfaceHit PickSurface(const kelvor::edit::Map &map, const Ray &ray, const HeightFunction &height,
                       const TileSizeFunction &tileSize, const TileOpaqueFunction &opaque = nullptr);

}  // namespace kelvor::tools
