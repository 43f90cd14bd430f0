/*
 * Loads tile art through the engine library and answers questions about it. Load opens the
 * archive, or only the search directory's loose files, and initializes the art; until it succeeds
 * the queries give zero sizes, no pixels and a grey palette. Opaque and Texture each cache per
 * tile, the first a column-by-column pixel copy for picking, the second an OpenGL texture for the
 * panels, which ReleaseTextures must delete while their context still exists.
 */
#include "tile_art.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "drawing.h"
#include "frame/archive.h"

namespace kelvor::tools {

namespace {

// The last text the engine's message box received while Load had KeepBox installed.
std::string boxText;

// The engine reports a missing archive in a message box: the editor keeps
// the text for its own message instead.
void KeepBox(const char *, const char *text, uint32_t) { boxText = text ? text : ""; }

}  // namespace

TileArt::~TileArt()
{
    if (loaded_) KELVOR_ART_Destroy();
}

bool TileArt::Load(const std::string &grp, const std::string &searchDir, std::string *error)
{
    std::error_code ec;
    if (!grp.empty() && !std::filesystem::is_regular_file(grp, ec)) {
        if (error) *error = "'" + grp + "': not a readable archive file";
        return false;
    }
    static std::string grpName, dirName;  // the engine keeps the pointers
    grpName = grp;
    dirName = searchDir;
    // The handler is in place only while the archive and art load and is removed right after, so
    // later engine messages are not captured.
    KELVOR_SetMessageBoxHandler(KeepBox);
    if (!searchDir.empty()) KELVOR_GRPMANAGER_SetSecondSearchDir(dirName.c_str());
    // Only the archive's part of the engine's start-up: the editor has no
    // sound bank. Without an archive the art comes from the search
    // directory's loose files alone.
    const bool opened = grp.empty() || kelvor::engine::archive::OpenMainArchive(grpName.c_str()) != 0;
    const bool artLoaded = opened && KELVOR_ART_Initialize() != 0;
    KELVOR_SetMessageBoxHandler(nullptr);
    const std::string where = grp.empty() ? "'" + searchDir + "'" : "'" + grp + "'";
    if (!opened) {
        if (error) *error = where + ": " + (boxText.empty() ? "cannot be opened" : boxText);
        return false;
    }
    if (!artLoaded) {
        if (error) *error = where + ": its tile art could not be loaded";
        return false;
    }
    loaded_ = true;
    tileLimit_ = 0;
    // Scans down from the last tile slot to the first with a size; gaps below it stay, and HasTile
    // filters them out.
    for (int32_t t = KELVOR_MAX_TILES - 1; t >= 0; --t)
        if (HasTile(t)) {
            tileLimit_ = t + 1;
            break;
        }
    return true;
}

bool TileArt::HasTile(int32_t tile) const
{
    int32_t w = 0, h = 0;
    TileSize(tile, &w, &h);
    return w > 0 && h > 0;
}

void TileArt::TileSize(int32_t tile, int32_t *width, int32_t *height) const
{
    *width = *height = 0;
    if (!loaded_ || tile < 0 || tile >= KELVOR_MAX_TILES) return;
    uint16_t w = 0, h = 0;
    KELVOR_ART_GetTileDimensions(static_cast<uint32_t>(tile), &w, &h);
    *width = w;
    *height = h;
}

void TileArt::GetTileData(int32_t tile, TileInfo &info) const
{
    info = TileInfo{};
    if (!loaded_ || tile < 0 || tile >= KELVOR_MAX_TILES) return;
    KELVOR_ART_GetTileData(static_cast<uint32_t>(tile), &info);
}

void TileArt::GetPalette(uint8_t palette[768]) const
{
    if (!loaded_) {
        // A grey ramp stands in for a missing palette.
        for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i / 4);
        return;
    }
    KELVOR_ART_GetPalette(palette);
}

bool TileArt::Opaque(int32_t tile, double u, double v)
{
    int32_t w = 0, h = 0;
    TileSize(tile, &w, &h);
    // A tile without a size counts as opaque, so a sprite with missing art can still be picked.
    if (w <= 0 || h <= 0) return true;
    auto found = pixels_.find(tile);
    if (found == pixels_.end()) {
        TileInfo info{};
        GetTileData(tile, info);
        std::vector<uint8_t> copy;
        // Exactly w × h bytes are kept and the engine's copy is freed; a tile without pixels
        // caches an empty vector, so it is not read again.
        if (info.pixels) copy.assign(info.pixels, info.pixels + static_cast<size_t>(w) * h);
        std::free(info.pixels);
        found = pixels_.emplace(tile, std::move(copy)).first;
    }
    if (found->second.empty()) return true;
    // u and v are scaled and clamped so an edge of 1.0 lands on the last pixel: w 32, u 1.0 gives
    // 32, clamped to 31.
    const int32_t x = std::clamp(static_cast<int32_t>(u * w), 0, w - 1);
    const int32_t y = std::clamp(static_cast<int32_t>(v * h), 0, h - 1);
    // Column by column: with h 64, x 2 and y 5 the index is 2 × 64 + 5 = 133.
    return found->second[static_cast<size_t>(x) * h + y] != 255;
}

uint32_t TileArt::Texture(int32_t tile)
{
    // A 0 cached for a tile without pixels is returned as well, so such tiles are not fetched
    // again.
    if (auto found = textures_.find(tile); found != textures_.end()) return found->second;
    GLuint texture = 0;
    TileInfo info{};
    GetTileData(tile, info);
    if (info.pixels && info.width > 0 && info.height > 0) {
        uint8_t palette[768];
        GetPalette(palette);
        const std::vector<uint8_t> rgba = kelvor::prism::TileImage(info, palette);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The RGBA rows are read with no padding between them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, info.width, info.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Freed on every path, also when no texture was made.
    std::free(info.pixels);
    textures_[tile] = texture;
    return texture;
}

void TileArt::ReleaseTextures()
{
    for (auto &[tile, texture] : textures_)
        if (texture) glDeleteTextures(1, &texture);
    // After clearing, the next Texture call makes each texture again in whatever context is then
    // current.
    textures_.clear();
}

}  // namespace kelvor::tools
