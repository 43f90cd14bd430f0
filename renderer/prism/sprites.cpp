// Sprites at the end of the 3D view: aligned ones in index order, then facing
// ones back to front through the distance buckets; a tile with a model is
// drawn as the model.
#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drawing.h"
#include "prism.h"

namespace prism {

namespace {

struct Sprites {
    SpriteOrder order;
    std::vector<int16_t> facing;  // this frame's facing sprites, farthest first
};

Sprites sprites;

bool SpriteVisible(const SpriteRecord &sprite, int32_t viewX, int32_t viewY)
{
    const int32_t limit = ViewDistanceLimit();
    return limit == 0 || MapDistance(sprite.x, sprite.y, viewX, viewY) < limit;
}

void DrawSprite(const SpriteRecord &sprite, int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle)
{
    if ((sprite.flags & 0x8000) || sprite.tile == -1) return;
    const double dx = static_cast<double>(sprite.x) - viewX;
    const double dy = static_cast<double>(sprite.y) - viewY;
    const double dz = static_cast<double>(viewZ) - sprite.z;

    if (uint32_t model = TileModel(sprite.tile)) {
        glPushMatrix();
        glTranslated(dx, dz, dy);
        glRotated(-90, 1, 0, 0);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glCallList(model);
        glPopMatrix();
        return;
    }

    ShadeColour(sprite.shade, sprite.palette);
    const int32_t tile = ResolveTile(sprite.tile);
    const TileSize size = CachedTileSize(tile);

    glPushMatrix();
    glTranslated(dx, dz, dy);
    switch (sprite.flags & 0x30) {
    case 0x10:
        glRotated(KELVOR_ANIMATE_TorvanToDegree(sprite.angle), 0, 1, 0);
        break;
    case 0x20:
        glRotated(KELVOR_ANIMATE_TorvanToDegree(sprite.angle), 0, 1, 0);
        glRotated(90, 1, 0, 0);
        break;
    default:
        glRotated(KELVOR_ANIMATE_TorvanToDegree(viewAngle) + 180, 0, 1, 0);
        break;
    }
    glTranslated(-dx, -dz, -dy);

    glBindTexture(GL_TEXTURE_2D, TileTexture(tile));
    const int32_t hw = sprite.repeatX * size.width / 8;
    const int32_t fh = sprite.repeatY * size.height / 4;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3d(dx + hw, dz, dy);
    glTexCoord2f(1, 0);
    glVertex3d(dx - hw, dz, dy);
    glTexCoord2f(1, 1);
    glVertex3d(dx - hw, dz + fh, dy);
    glTexCoord2f(0, 1);
    glVertex3d(dx + hw, dz + fh, dy);
    glEnd();
    glPopMatrix();
}

}  // namespace

void AllocateSpriteOrder()
{
    if (!sprites.order.Allocated()) sprites.order.Allocate();
    sprites.facing.reserve(KELVOR_MAX_SPRITES);
}

void ReleaseSpriteOrder()
{
    sprites.order.Release();
    std::vector<int16_t>().swap(sprites.facing);
}

void DrawSprites(int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle)
{
    const MapData &map = WorkingMap();
    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    for (int32_t i = 0; i < spriteCount; ++i) {
        const SpriteRecord &sprite = map.sprites[i];
        if ((sprite.flags & 0x30) != 0 && SpriteVisible(sprite, viewX, viewY))
            DrawSprite(sprite, viewX, viewZ, viewY, viewAngle);
    }
    sprites.order.Order(map, viewX, viewY, ViewDistanceLimit(), sprites.facing);
    for (int16_t i : sprites.facing) DrawSprite(map.sprites[i], viewX, viewZ, viewY, viewAngle);
}

}  // namespace prism
