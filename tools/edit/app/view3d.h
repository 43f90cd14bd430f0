// The 3D view of kelvor-edit: prism's own drawing, fed from the editor's map
// (heights divided to map z units the way the engine's loader divides them)
// and the archive's tile art.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing_source.h"
#include "edit_map.h"
#include "surface_pick.h"
#include "tile_art.h"
#include "view_area.h"

namespace kelvor::tools {

// The engine's in-memory form of a map: counts cut to the capacities, heights
// shifted right by 4 (rounding toward minus infinity).
void ToMapData(const kelvor::edit::Map &map, MapData *out);

class View3D final : public kelvor::prism::DrawingSource {
public:
    View3D();
    ~View3D() override;

    // With the OpenGL context current: installs this source and starts the
    // drawing; Stop releases its textures and lists.
    void Start(const TileArt *art);
    void Stop();

    // Takes the map again when `generation` differs from the last one taken.
    void Update(const kelvor::edit::Map &map, uint64_t generation);
    // Draws the view into the area of the window (and nothing outside it);
    // `sector` holds the camera (its parallax ceiling is the sky).
    void Draw(const Camera3D &camera, int32_t sector, const ViewArea &area);

    // Outlines the selection and the surface under the pointer over the last
    // drawn view, in front of everything; then stops keeping to the area.
    void DrawHighlight(const Camera3D &camera, const SurfaceHit &hover, const std::vector<kelvor::edit::Ref> &selection);

    // Floor or ceiling height in map z units at (x, y), slopes included.
    double Height(int32_t sector, bool ceiling, double x, double y) const;
    const MapData &data() const { return *data_; }

    // kelvor::prism::DrawingSource
    void CopyMap(MapData &out) override;
    int32_t CurrentSector() override { return currentSector_; }
    void GetTileData(int32_t tile, TileInfo &info) override;
    void GetPalette(uint8_t palette[768]) override;

private:
    // The camera's rounded place, which the outlines are drawn from.
    struct Eye {
        int32_t x, y, z;
    };
    static void Vertex(const Eye &eye, double x, double y, double z);
    bool WallEnds(int32_t w, double *x1, double *y1, double *x2, double *y2) const;
    void Outline(const SurfaceHit &hit, const Eye &eye) const;
    void OutlineWall(const SurfaceHit &hit, const Eye &eye) const;
    void OutlineSelection(const std::vector<kelvor::edit::Ref> &selection, const Eye &eye) const;

    std::unique_ptr<MapData> data_;
    const TileArt *art_ = nullptr;
    bool started_ = false;
    uint64_t generation_ = 0;
    bool prepared_ = false;
    int32_t currentSector_ = -1;
};

}  // namespace kelvor::tools
