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
    // Draws the view into the viewport (0, 0, width, height); `sector` holds
    // the camera (its parallax ceiling is the sky).
    void Draw(const Camera3D &camera, int32_t sector, int32_t width, int32_t height);

    // Outlines the selection and the surface under the pointer over the last
    // drawn view, in front of everything.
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
    std::unique_ptr<MapData> data_;
    const TileArt *art_ = nullptr;
    bool started_ = false;
    uint64_t generation_ = 0;
    bool prepared_ = false;
    int32_t currentSector_ = -1;
};

}  // namespace kelvor::tools
