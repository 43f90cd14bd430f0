// Sprites at the end of the 3D view: aligned ones in index order, then facing
// ones back to front through the distance buckets; a tile with a model is
// drawn as the model.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

struct Sprites {
    SpriteOrder order;
    std::vector<int16_t> facing;  // this frame's facing sprites, farthest first
};

Sprites sprites;

bool SpriteVisible(const SpriteRecord &sprite, int32_t viewX, int32_t viewY)
{
    const int32_t limit = Source().ViewDistanceLimit();
    return limit == 0 || MapDistance(sprite.x, sprite.y, viewX, viewY) < limit;
}

// Turns an offset from the sprite's position the way its kind says: about
// the vertical axis by its own angle (wall sprites), by its own angle after
// lying it flat (floor sprites), or to face the viewer (facing and passable). The same turn as rotating
// the model-view about the sprite's position, done here so that sprites need
// no matrix changes and can share one run of quads.
struct SpriteTurn {
    double cosY, sinY;
    bool flat;
    void Apply(double ox, double oy, double out[3]) const
    {
        // Lying flat turns (x, y, 0) into (x, 0, y) first.
        const double x = ox, y = flat ? 0 : oy, z = flat ? oy : 0;
        out[0] = x * cosY + z * sinY;
        out[1] = y;
        out[2] = -x * sinY + z * cosY;
    }
};

void DrawSprite(const SpriteRecord &sprite, int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle,
                QuadBatch &batch)
{
    if ((sprite.flags & KELVOR_SPRITE_HIDDEN) || sprite.tile == -1) return;
    const double dx = static_cast<double>(sprite.x) - viewX;
    const double dy = static_cast<double>(sprite.y) - viewY;
    const double dz = static_cast<double>(viewZ) - sprite.z;

    if (uint32_t model = TileModel(sprite.tile)) {
        batch.End();
        glPushMatrix();
        glTranslated(dx, dz, dy);
        glRotated(-90, 1, 0, 0);
        glColor4f(1, 1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glCallList(model);
        glPopMatrix();
        return;
    }

    const int32_t tile = ResolveTile(sprite.tile, &batch);
    const TileSize size = CachedTileSize(tile);
    double degrees;
    switch (sprite.flags & KELVOR_SPRITE_KIND_MASK) {
    case KELVOR_SPRITE_KIND_WALL:
    case KELVOR_SPRITE_KIND_FLOOR: degrees = Source().AngleToDegrees(sprite.angle); break;
    default: degrees = Source().AngleToDegrees(viewAngle) + 180; break;
    }
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const SpriteTurn turn{std::cos(radians), std::sin(radians), (sprite.flags & KELVOR_SPRITE_KIND_MASK) == KELVOR_SPRITE_KIND_FLOOR};

    batch.Use(TileTexture(tile));
    ShadeColour(sprite.shade, sprite.palette);
    const int32_t hw = sprite.repeatX * size.width / 8;
    const int32_t fh = sprite.repeatY * size.height / 4;
    const double corners[4][4] = {{0, 0, double(hw), 0}, {1, 0, double(-hw), 0},
                                  {1, 1, double(-hw), double(fh)}, {0, 1, double(hw), double(fh)}};
    for (const auto &c : corners) {
        double o[3];
        turn.Apply(c[2], c[3], o);
        glTexCoord2d(c[0], c[1]);
        glVertex3d(dx + o[0], dz + o[1], dy + o[2]);
    }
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

void DrawSprites(const MapData &map, int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle)
{
    QuadBatch batch;
    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    for (int32_t i = 0; i < spriteCount; ++i) {
        const SpriteRecord &sprite = map.sprites[i];
        if ((sprite.flags & KELVOR_SPRITE_KIND_MASK) != KELVOR_SPRITE_KIND_FACING && SpriteVisible(sprite, viewX, viewY))
            DrawSprite(sprite, viewX, viewZ, viewY, viewAngle, batch);
    }
    sprites.order.Order(map, viewX, viewY, Source().ViewDistanceLimit(), sprites.facing);
    for (int16_t i : sprites.facing) DrawSprite(map.sprites[i], viewX, viewZ, viewY, viewAngle, batch);
    batch.End();
}

}  // namespace kelvor::prism
