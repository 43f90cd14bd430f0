// The texture cache: every tile drawn becomes an OpenGL texture once, on first
// need, and stays until shut-down. Animated tiles resolve to the frame now
// showing.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

struct TextureCache {
    TileInfo *tileInfos[KELVOR_MAX_TILES] = {};
    uint32_t tileLoaded[KELVOR_MAX_TILES] = {};
    GLuint tileTextures[KELVOR_MAX_TILES] = {};
    uint8_t paletteBuffer[768] = {};
};

TextureCache cache;

bool TileInRange(int32_t tile)
{
    return tile >= 0 && tile < KELVOR_MAX_TILES;
}

// The pixel copy belongs to the engine's allocator (malloc here); the record
// is ours. Both go, so nothing is left for a second call.
void DropTileRecord(int32_t tile)
{
    if (!cache.tileInfos[tile]) return;
    std::free(cache.tileInfos[tile]->pixels);
    std::free(cache.tileInfos[tile]);
    cache.tileInfos[tile] = nullptr;
}

}  // namespace

uint32_t NewRepeatingTexture(bool mipmapped)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return texture;
}

namespace {

void MakeTexture(int32_t tile)
{
    Source().GetPalette(cache.paletteBuffer);
    const TileInfo &info = *cache.tileInfos[tile];

    cache.tileTextures[tile] = NewRepeatingTexture(Source().MipMapping());

    int32_t w = info.width;
    int32_t h = info.height;
    std::vector<uint8_t> image;
    if (w == 0 || h == 0) {
        // No pixels to scale: a small fully transparent texture.
        w = h = 2;
        image.assign(2 * 2 * 4, 0);
    } else {
        image = TileImage(info, cache.paletteBuffer);
    }
    const int32_t textureW = PowerOfTwo(w);
    const int32_t textureH = PowerOfTwo(h);
    if (textureW == 0 || textureH == 0) return;  // over 512: no image, drawn untextured

    std::vector<uint8_t> scaled(static_cast<size_t>(textureW) * textureH * 4);
    if (textureW == w && textureH == h)
        scaled = image;
    else
        gluScaleImage(GL_RGBA, w, h, GL_UNSIGNED_BYTE, image.data(), textureW, textureH, GL_UNSIGNED_BYTE,
                      scaled.data());
    if (Source().MipMapping())
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, textureW, textureH, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 4, textureW, textureH, 0, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
}

}  // namespace

void EnsureTile(int32_t tile)
{
    // Game data can name tiles the art does not define; they have no entry
    // and are drawn untextured.
    if (!TileInRange(tile) || cache.tileLoaded[tile] != 0) return;
    TileInfo *info = static_cast<TileInfo *>(std::calloc(1, sizeof(TileInfo)));
    if (!info) return;
    Source().GetTileData(tile, *info);
    cache.tileInfos[tile] = info;
    MakeTexture(tile);
    cache.tileLoaded[tile] = 255;
}

// Ends the batch's open run when the tile still has to be built.
static void PrepareToEnsure(int32_t tile, QuadBatch *batch)
{
    if (batch && TileInRange(tile) && cache.tileLoaded[tile] == 0) batch->End();
}

int32_t ResolveTile(int32_t tile, QuadBatch *batch)
{
    PrepareToEnsure(tile, batch);
    EnsureTile(tile);
    if (!TileInRange(tile) || !cache.tileInfos[tile]) return tile;
    const TileInfo &info = *cache.tileInfos[tile];
    if ((info.animation & 0xC0) == 0) return tile;
    const int64_t frame = int64_t{tile} + Source().TileIncrement(info);
    if (frame < 0 || frame >= KELVOR_MAX_TILES) return tile;  // animation past the tile range
    PrepareToEnsure(static_cast<int32_t>(frame), batch);
    EnsureTile(static_cast<int32_t>(frame));
    return static_cast<int32_t>(frame);
}

const TileInfo *CachedTile(int32_t tile)
{
    return TileInRange(tile) ? cache.tileInfos[tile] : nullptr;
}

uint32_t TileTexture(int32_t tile)
{
    return TileInRange(tile) ? cache.tileTextures[tile] : 0;
}

TileSize CachedTileSize(int32_t tile)
{
    const TileInfo *info = CachedTile(tile);
    return info ? TileSize{info->width, info->height} : TileSize{0, 0};
}

void QuadBatch::Use(uint32_t texture)
{
    if (open_ && texture == texture_) return;
    End();
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    open_ = true;
    texture_ = texture;
}

void QuadBatch::End()
{
    if (open_) glEnd();
    open_ = false;
}

void ResetTextureCache()
{
    // A new context starts with no textures; cached records of an earlier
    // one are dropped so the tiles are fetched again.
    for (int32_t tile = 0; tile < KELVOR_MAX_TILES; ++tile) {
        DropTileRecord(tile);
        cache.tileLoaded[tile] = 0;
        cache.tileTextures[tile] = 0;
    }
}

void ReleaseTextureCache()
{
    for (int32_t tile = 0; tile < KELVOR_MAX_TILES; ++tile) {
        DropTileRecord(tile);
        if (cache.tileTextures[tile] != 0) glDeleteTextures(1, &cache.tileTextures[tile]);
        cache.tileTextures[tile] = 0;
        cache.tileLoaded[tile] = 0;
    }
}

}  // namespace kelvor::prism
