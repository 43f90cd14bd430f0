// The plan view of kelvor-edit: the camera over the map (zoom and pan), the
// grid, and the drawing of sectors, walls, sprites, the player start and the
// editor's highlights with OpenGL 1.1 into the current context. The map's
// shapes are kept in vertex arrays, one draw per colour, and rebuilt only
// when the map changes; the grid and the sprite markers, drawn in screen
// space, are rebuilt only when the map or the view changes.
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
    // The view's lower left corner in the window's OpenGL pixels.
    int32_t viewportX = 0;
    int32_t viewportY = 0;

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
    // The 3D view's camera: where it stands and its heading (engine angle units).
    struct CameraMark {
        double x = 0, y = 0, angle = 0;
    };
    CameraMark camera;
};

// Lines of one colour, in map or in screen space.
struct PlanLines {
    uint8_t r = 0, g = 0, b = 0;
    std::vector<float> points;  // x, y pairs
};

class PlanView {
public:
    // Beyond this many sprites in view, each is one stroke along its facing
    // instead of a full marker.
    static constexpr size_t kFullMarkerLimit = 1500;

    // Marks the cached shapes stale (the map changed).
    void Invalidate() { stale_ = true; }
    // Deletes the kept picture's buffers (while the context is current).
    void ReleasePicture();

    // Draws into the camera's viewport of the current context, clearing it
    // first (and nothing outside it).
    void Draw(const kelvor::edit::Map &map, const PlanCamera &camera, int32_t gridStep, const PlanOverlay &overlay);

private:
    void Rebuild(const kelvor::edit::Map &map);
    void AddWallLines(const kelvor::edit::Map &map, const std::vector<std::vector<int32_t>> &loops);
    void DrawMap(const PlanCamera &camera);
    void KeepPicture(const PlanCamera &camera);
    void DrawPicture(const PlanCamera &camera);
    void BuildGrid(const PlanCamera &camera, int32_t gridStep);
    void BuildSprites(const kelvor::edit::Map &map, const PlanCamera &camera);
    void DrawOverlay(const kelvor::edit::Map &map, const PlanCamera &camera, const PlanOverlay &overlay);

    // The camera and grid the screen-space shapes were made for.
    struct ViewKey {
        double centerX = 0, centerY = 0, scale = 0;
        int32_t width = 0, height = 0, gridStep = 0;
        bool operator==(const ViewKey &) const = default;
    };
    void RebuildScreenShapes(const kelvor::edit::Map &map, const PlanCamera &camera, int32_t gridStep);

    bool stale_ = true;
    bool screenStale_ = true;
    ViewKey viewKey_;
    // Sector fills as triangles (x, y), sectors of one colour next to each
    // other so that each colour is one draw; for each sector its first vertex
    // and vertex count.
    struct FillGroup {
        uint8_t r = 0, g = 0, b = 0;
        int32_t first = 0, count = 0;
    };
    std::vector<float> fillVertices_;
    std::vector<FillGroup> fillGroups_;
    std::vector<std::pair<int32_t, int32_t>> sectorFill_;
    // Wall lines: one-sided, two-sided.
    PlanLines oneSided_;
    PlanLines twoSided_;
    // Grid lines and sprite markers in screen space, kept while the view
    // and the map stay as they are.
    std::vector<PlanLines> grid_;
    std::vector<PlanLines> sprites_;
    // The map's picture (fills, grid, walls, sprites) copied into an
    // off-screen framebuffer once the view has stayed the same for a frame;
    // while map and view stay as they are, a redraw (the pointer moved, the
    // selection changed) copies that picture back and draws the highlights.
    enum class Blit : uint8_t { Unknown, Yes, No };
    Blit blit_ = Blit::Unknown;
    unsigned picture_ = 0;  // renderbuffer
    unsigned pictureFramebuffer_ = 0;
    int32_t pictureWidth_ = 0, pictureHeight_ = 0;
    bool pictureValid_ = false;
    int32_t sameViewFrames_ = 0;
};

// The loops of a sector as wall indexes (common::SectorLoops): following
// nextPoint within the sector's wall range; a broken chain ends its loop
// early. Safe on damaged maps.
std::vector<std::vector<int32_t>> SectorLoops(const kelvor::edit::Map &map, int32_t sector);

}  // namespace kelvor::tools
