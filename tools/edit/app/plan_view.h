// The plan view of kelvor-edit: the camera over the map (zoom and pan), the
// grid, and the drawing of sectors, walls, sprites, the player start and the
// editor's highlights with OpenGL 1.1 into the current context. The map's
// shapes are kept in vertex arrays and rebuilt only when the map changes.
#pragma once

#include <cstdint>
#include <vector>

#include "edit_map.h"

namespace kelvor::tools {

// Where the plan view looks: the map point at the viewport's centre and the
// pixels per map unit. Map x grows to the right and map y downwards, as on
// the screen.
struct PlanCamera {
    double centerX = 0;
    double centerY = 0;
    double scale = 1.0 / 16;
    int32_t width = 1280;
    int32_t height = 720;

    void ToScreen(double x, double y, double *sx, double *sy) const;
    void ToMap(double sx, double sy, double *x, double *y) const;
    // Multiplies the scale by `factor` (kept within sensible bounds) keeping
    // the map point under (sx, sy) where it is.
    void ZoomAt(double sx, double sy, double factor);
    void PanPixels(double dx, double dy);
    // Shows the box with a margin.
    void Fit(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
};

// The smallest multiple of the snapping step (step x 2^n) whose lines lie at
// least minPixels apart, so a grid never turns into a solid fill.
int32_t VisibleGridStep(int32_t step, double scale, double minPixels);

// What the view highlights on top of the map.
struct PlanOverlay {
    kelvor::edit::Ref hover;                       // what a click would pick
    std::vector<kelvor::edit::Ref> selection;
    std::vector<kelvor::edit::Point> drawing;      // points of a loop being drawn
    bool drawingActive = false;
    kelvor::edit::Point cursor;                    // snapped pointer in map units
    bool showCursor = false;
    int32_t dragWall = -1;                         // a point being dragged: a wall that starts there
    kelvor::edit::Point dragTo;
    int32_t dragSprite = -1;
};

class PlanView {
public:
    // Beyond this many sprites in view, each is one stroke along its facing
    // instead of a full marker.
    static constexpr size_t kFullMarkerLimit = 1500;

    // Marks the cached shapes stale (the map changed).
    void Invalidate() { stale_ = true; }

    // Draws into the viewport (0, 0, camera.width, camera.height) of the
    // current context, clearing it first.
    void Draw(const kelvor::edit::Map &map, const PlanCamera &camera, int32_t gridStep, const PlanOverlay &overlay);

private:
    void Rebuild(const kelvor::edit::Map &map);
    void DrawMap(const kelvor::edit::Map &map, const PlanCamera &camera, int32_t gridStep);
    void DrawGrid(const PlanCamera &camera, int32_t gridStep);
    void DrawSprites(const kelvor::edit::Map &map, const PlanCamera &camera);
    void DrawOverlay(const kelvor::edit::Map &map, const PlanCamera &camera, const PlanOverlay &overlay);

    bool stale_ = true;
    // Sector fills as triangles (x, y) and colours (r, g, b, a) per vertex;
    // for each sector its first vertex and vertex count.
    std::vector<float> fillVertices_;
    std::vector<uint8_t> fillColours_;
    std::vector<std::pair<int32_t, int32_t>> sectorFill_;
    // Wall lines (x, y pairs), one-sided then two-sided.
    std::vector<float> oneSided_;
    std::vector<float> twoSided_;
    // Scratch for markers drawn in screen space.
    std::vector<float> lines_;
    std::vector<uint8_t> lineColours_;
};

// The loops of a sector as wall indexes, following nextPoint within the
// sector's wall range; a broken chain ends its loop early. Safe on damaged
// maps.
std::vector<std::vector<int32_t>> SectorLoops(const kelvor::edit::Map &map, int32_t sector);

}  // namespace kelvor::tools
