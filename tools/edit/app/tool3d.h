// The 3D view as a tool: the camera that walks (or flies) through the map,
// what lies under the pointer, the 3D view's commands on that surface, and
// the drawing through prism's code.
#pragma once

#include <cstdint>
#include <string>

#include "camera_walk.h"
#include "commands.h"
#include "document.h"
#include "surface_pick.h"
#include "tile_art.h"
#include "view3d.h"

namespace kelvor::tools {

// The object a surface belongs to: its sector, wall or sprite.
Ref OwnerOf(const SurfaceHit &hit);

class Tool3D {
public:
    Tool3D(Document &document, TileArt &art) : doc_(document), art_(art) {}

    // With the OpenGL context current: starts and stops prism's drawing.
    void Start() { view_.Start(&art_); }
    void Stop() { view_.Stop(); }

    void Perform(Action action, bool shift);
    // Mouse events over the view, in window pixels.
    void Mouse(const kelvor::platform::InputEvent &event);
    bool Dragging() const { return looking_; }
    // Draws the view into its area and finds the surface under the pointer
    // (window pixels).
    void Draw(const ViewArea &area, int32_t pointerX, int32_t pointerY);

    const Camera3D &camera() const { return camera_; }
    const SurfaceHit &hit() const { return hit_; }
    // For the status line: walking or flying, and the surface under the pointer.
    std::string Where() const;

    // The camera at map point (x, y), at eye height over the floor there,
    // turned to `angle` (engine units).
    void PlaceAt(double x, double y, double angle);
    void PlaceAtStart();
    // Where the surface under the pointer is: on a floor at that point, else
    // a step back from the wall or sprite met, on the floor below it.
    void PlaceAtPointer();

private:
    void Move(double forward, double right, double up);
    void Adjust(kelvor::edit::Property property, int32_t step);
    void PerformEdit(Action action, bool shift);

    Document &doc_;
    TileArt &art_;
    View3D view_;
    CameraWalk walk_;
    Camera3D camera_;
    bool fly_ = false;
    SurfaceHit hit_;
    Ray pointerRay_{};
    bool looking_ = false;
    int32_t lookX_ = 0, lookY_ = 0;
};

}  // namespace kelvor::tools
