// The tile art of the archive the editor was given (--grp, --search-dir),
// read through the engine library: for the 3D view's textures and the tile
// browser's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelvor.h"

namespace kelvor::tools {

class TileArt {
public:
    ~TileArt();
    // Opens the archive and loads its tiles and palette. Without an archive
    // the editor works with untextured surfaces. False with the reason.
    bool Load(const std::string &grp, const std::string &searchDir, std::string *error);
    bool loaded() const { return loaded_; }

    // One past the highest tile that has pixels (0 without art).
    int32_t TileLimit() const { return tileLimit_; }
    bool HasTile(int32_t tile) const;
    void TileSize(int32_t tile, int32_t *width, int32_t *height) const;
    // Whether the tile shows at (u, v), each 0 to 1 from its left and top
    // edge (palette index 255 is transparent). Without pixels: opaque.
    bool Opaque(int32_t tile, double u, double v);

    // A new copy of a tile's pixels (see kelvor.h), zero-sized when missing.
    void GetTileData(int32_t tile, TileInfo &info) const;
    void GetPalette(uint8_t palette[768]) const;

    // A texture of the tile for the panels (the current OpenGL context), made
    // on first use; 0 when the tile has no pixels. Its first row is the
    // tile's bottom row.
    uint32_t Texture(int32_t tile);
    // Deletes the panel textures (before the context goes).
    void ReleaseTextures();

private:
    bool loaded_ = false;
    int32_t tileLimit_ = 0;
    std::unordered_map<int32_t, uint32_t> textures_;
    std::unordered_map<int32_t, std::vector<uint8_t>> pixels_;  // column by column
};

}  // namespace kelvor::tools
