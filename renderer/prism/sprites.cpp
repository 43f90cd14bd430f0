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

bool SpriteVisible(const SpriteRecord &sprite, int32_t viewX, int32_t viewY, int32_t limit)
{
    return limit == 0 || MapDistance(sprite.x, sprite.y, viewX, viewY) < limit;
}

struct Sprites {
    SpriteOrder order;
    std::vector<int16_t> facing;  // this frame's facing sprites, farthest first
};

Sprites sprites;

// Sprites in drawing order: aligned ones in index order, then the facing ones
// farthest first. `draw(i)` is called for each.
template <typename Draw>
void ForEachSpriteInOrder(const MapData &map, int32_t viewX, int32_t viewY, Draw &&draw)
{
    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    const int32_t limit = Source().ViewDistanceLimit();
    for (int32_t i = 0; i < spriteCount; ++i) {
        const SpriteRecord &sprite = map.sprites[i];
        if ((sprite.flags & KELVOR_SPRITE_KIND_MASK) != KELVOR_SPRITE_KIND_FACING &&
            SpriteVisible(sprite, viewX, viewY, limit))
            draw(i);
    }
    sprites.order.Order(map, viewX, viewY, limit, sprites.facing);
    for (int16_t i : sprites.facing) draw(i);
}

// Turns an offset from the sprite's position the way its kind says: about
// the vertical axis by its own angle (wall sprites), by its own angle after
// lying it flat (floor sprites), or to face the viewer (facing and passable
// sprites). The same turn as rotating the model-view about the sprite's
// position, done here so that sprites need no matrix changes and can share one
// run of quads.
struct SpriteTurn {
    double cosY, sinY;
    bool flat;

    // The turn by `degrees` about the vertical axis, lying flat first or not.
    static SpriteTurn By(double degrees, bool flat)
    {
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        return {std::cos(radians), std::sin(radians), flat};
    }
    void Apply(double ox, double oy, double out[3]) const
    {
        // Lying flat turns (x, y, 0) into (x, 0, y) first.
        const double x = ox, y = flat ? 0 : oy, z = flat ? oy : 0;
        out[0] = x * cosY + z * sinY;
        out[1] = y;
        out[2] = -x * sinY + z * cosY;
    }
};

// A sprite drawn from its tile: texture, shade colour and the quad's corners
// (texture s, t, then x, height, y relative to the viewer).
struct SpriteQuad {
    uint32_t texture;
    float rgb[3];
    double corners[4][5];
    bool leftOut = false;  // in a sector the walk left out: decides its run's split, is not drawn
};

enum class SpriteShape { kNone, kModel, kQuad };

// The viewer as the sprites of one pass see it: its position, and the turn
// that faces a sprite toward it (the same for every facing sprite).
struct SpriteView {
    int32_t x, z, y;
    SpriteTurn facing;

    SpriteView(int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle)
        : x(viewX), z(viewZ), y(viewY), facing(SpriteTurn::By(Source().AngleToDegrees(viewAngle) + 180, false))
    {
    }
};

// What DrawSprite draws for a sprite: nothing (hidden, no tile), its tile's
// model, or a quad filled into `quad`. `batch` is ended before a texture is
// made, as ResolveTile does.
SpriteShape ShapeSprite(const SpriteRecord &sprite, const SpriteView &view, QuadBatch *batch, SpriteQuad &quad)
{
    if ((sprite.flags & KELVOR_SPRITE_HIDDEN) || sprite.tile == -1) return SpriteShape::kNone;
    if (TileModel(sprite.tile)) return SpriteShape::kModel;
    const double dx = static_cast<double>(sprite.x) - view.x;
    const double dy = static_cast<double>(sprite.y) - view.y;
    const double dz = static_cast<double>(view.z) - sprite.z;

    const int32_t tile = ResolveTile(sprite.tile, batch);
    const TileSize size = CachedTileSize(tile);
    const uint16_t kind = sprite.flags & KELVOR_SPRITE_KIND_MASK;
    const SpriteTurn turn = kind == KELVOR_SPRITE_KIND_WALL || kind == KELVOR_SPRITE_KIND_FLOOR
                                ? SpriteTurn::By(Source().AngleToDegrees(sprite.angle), kind == KELVOR_SPRITE_KIND_FLOOR)
                                : view.facing;

    quad.texture = TileTexture(tile);
    ShadeRgb(sprite.shade, sprite.palette, quad.rgb);
    const int32_t hw = sprite.repeatX * size.width / 8;
    const int32_t fh = sprite.repeatY * size.height / 4;
    const double corners[4][4] = {{0, 0, double(hw), 0}, {1, 0, double(-hw), 0},
                                  {1, 1, double(-hw), double(fh)}, {0, 1, double(hw), double(fh)}};
    for (int k = 0; k < 4; ++k) {
        double o[3];
        turn.Apply(corners[k][2], corners[k][3], o);
        double *c = quad.corners[k];
        c[0] = corners[k][0];
        c[1] = corners[k][1];
        c[2] = dx + o[0];
        c[3] = dz + o[1];
        c[4] = dy + o[2];
    }
    return SpriteShape::kQuad;
}

void DrawModel(const SpriteRecord &sprite, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    glPushMatrix();
    glTranslated(static_cast<double>(sprite.x) - viewX, static_cast<double>(viewZ) - sprite.z,
                 static_cast<double>(sprite.y) - viewY);
    glRotated(-90, 1, 0, 0);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glCallList(TileModel(sprite.tile));
    glPopMatrix();
}

void DrawSprite(const SpriteRecord &sprite, const SpriteView &view, QuadBatch &batch)
{
    SpriteQuad quad;
    switch (ShapeSprite(sprite, view, &batch, quad)) {
    case SpriteShape::kNone: return;
    case SpriteShape::kModel:
        batch.End();
        DrawModel(sprite, view.x, view.z, view.y);
        return;
    case SpriteShape::kQuad: break;
    }
    batch.Use(quad.texture);
    glColor3f(quad.rgb[0], quad.rgb[1], quad.rgb[2]);
    for (const double *c : quad.corners) {
        glTexCoord2d(c[0], c[1]);
        glVertex3d(c[2], c[3], c[4]);
    }
}

// ---- The fast drawing ---------------------------------------------------------
//
// The same quads in vertex arrays. Sprites are blended, so their order shows
// where they overlap on the screen, and only there: each quad goes into the
// lowest layer that keeps it after every earlier quad it may overlap (the
// same layer when all of those share its texture, since a layer draws each
// texture's quads in their order), and the layers are drawn one after the
// other with one draw per texture. Overlap is judged by screen cells a quad's
// projected box touches, which can only add constraints. A model in between
// draws everything gathered before it first.

class SpriteLayers {
public:
    void Begin(const ClipSpace &clip)
    {
        clip_ = &clip;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        x0_ = viewport[0];
        y0_ = viewport[1];
        width_ = std::max(1, viewport[2]);
        height_ = std::max(1, viewport[3]);
        columns_ = (width_ + kCell - 1) / kCell;
        rows_ = (height_ + kCell - 1) / kCell;
        cells_.assign(static_cast<size_t>(columns_) * rows_, Cell{});
        uploaded_ = false;
    }

    // The quads of one run, as the current drawing sends them between one
    // glBegin and glEnd.
    void AddRun(const std::vector<SpriteQuad> &run)
    {
        // Each corner is projected once; the run's split, the quads left out
        // and the screen boxes all come from those clip coordinates.
        projected_.resize(run.size());
        bool clipped = false;
        for (size_t i = 0; i < run.size(); ++i) {
            Projected &p = projected_[i];
            p.allOutside = 63;
            for (int k = 0; k < 4; ++k) {
                const double *c = run[i].corners[k];
                clip_->Project(c[2], c[3], c[4], p.clip[k]);
                const unsigned outside = ClipSpace::OutsideOf(p.clip[k]);
                p.allOutside &= outside;
                clipped = clipped || outside != 0;
            }
        }
        const int *split = QuadTriangles(clipped);
        for (size_t i = 0; i < run.size(); ++i) {
            const SpriteQuad &q = run[i];
            if (q.leftOut) continue;
            if (projected_[i].allOutside != 0) continue;  // wholly outside one plane: nothing shows
            int32_t box[4];
            ScreenBox(projected_[i], box);
            Group &group = Place(box, q.texture);
            const uint32_t base = static_cast<uint32_t>(group.vertices.size());
            for (const double *c : q.corners)
                group.vertices.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), q.rgb[0], q.rgb[1],
                                          q.rgb[2], static_cast<float>(c[2]), static_cast<float>(c[3]),
                                          static_cast<float>(c[4])});
            for (int k = 0; k < 6; ++k) group.indices.push_back(base + static_cast<uint32_t>(split[k]));
        }
    }

    // Draws every layer and starts again with none.
    void Flush()
    {
        size_t vertices = 0, indices = 0;
        for (size_t l = 0; l < usedLayers_; ++l)
            for (size_t g = 0; g < layers_[l].used; ++g) {
                vertices += layers_[l].groups[g].vertices.size();
                indices += layers_[l].groups[g].indices.size();
            }
        if (vertices > 0) {
            // A second upload in one pass (after a model) would have to wait
            // for the first one's drawing; client arrays do not.
            stream_.Begin(vertices * sizeof(ArrayVertex), uploaded_);
            indexStream_.Begin(indices * sizeof(uint32_t), uploaded_);
            uploaded_ = true;
            for (size_t l = 0; l < usedLayers_; ++l)
                for (size_t g = 0; g < layers_[l].used; ++g) {
                    Group &group = layers_[l].groups[g];
                    group.base = stream_.Put(group.vertices.data(), group.vertices.size() * sizeof(ArrayVertex));
                    group.indexBase = indexStream_.Put(group.indices.data(), group.indices.size() * sizeof(uint32_t));
                }
            for (size_t l = 0; l < usedLayers_; ++l)
                for (size_t g = 0; g < layers_[l].used; ++g) {
                    Group &group = layers_[l].groups[g];
                    if (!group.vertices.empty()) {
                        glInterleavedArrays(GL_T2F_C3F_V3F, 0, group.base);
                        glBindTexture(GL_TEXTURE_2D, group.texture);
                        DrawQuadTriangles(group.indexBase, static_cast<int32_t>(group.indices.size()));
                    }
                    group.vertices.clear();
                    group.indices.clear();
                }
            stream_.Unbind();
            indexStream_.Unbind();
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        for (size_t l = 0; l < usedLayers_; ++l) layers_[l].used = 0;
        usedLayers_ = 0;
        std::fill(cells_.begin(), cells_.end(), Cell{});
    }

    // The end of the pass.
    void End() { uploaded_ = false; }
    void Forget()
    {
        stream_.Forget();
        indexStream_.Forget();
    }
    void Release()
    {
        stream_.Release();
        indexStream_.Release();
    }

private:
    static constexpr int32_t kCell = 16;  // pixels per screen cell side

    struct Cell {
        int32_t layer = -1;   // the highest layer of a quad touching the cell
        uint32_t texture = 0;  // its texture, when all quads of that layer here share one
        bool mixed = false;
    };
    // The quads of one texture in a layer: four corners each, and the six
    // indices of its two triangles.
    struct Group {
        uint32_t texture = 0;
        std::vector<ArrayVertex> vertices;
        std::vector<uint32_t> indices;
        const char *base = nullptr, *indexBase = nullptr;  // where OpenGL takes them from
    };
    struct Layer {
        std::vector<Group> groups;
        size_t used = 0;
    };

    // A quad's corners in clip coordinates, and the planes all four lie outside.
    struct Projected {
        double clip[4][4];
        unsigned allOutside;
    };

    // Cells the quad's projected box touches: columns box[0]..box[1], rows
    // box[2]..box[3]. A quad reaching behind the viewer may cover anything.
    void ScreenBox(const Projected &q, int32_t box[4]) const
    {
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        bool whole = false;
        for (const double *p : q.clip) {
            if (p[3] < 1e-6) {
                whole = true;
                break;
            }
            const double sx = (p[0] / p[3] + 1) * 0.5 * width_, sy = (p[1] / p[3] + 1) * 0.5 * height_;
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
            minY = std::min(minY, sy);
            maxY = std::max(maxY, sy);
        }
        if (whole) {
            box[0] = 0, box[1] = columns_ - 1, box[2] = 0, box[3] = rows_ - 1;
            return;
        }
        // Two pixels of margin for the rasteriser's reach past the exact box.
        auto cell = [](double v, int32_t count) {
            return static_cast<int32_t>(std::clamp(std::floor(v / kCell), 0.0, static_cast<double>(count - 1)));
        };
        box[0] = cell(minX - 2, columns_), box[1] = cell(maxX + 2, columns_);
        box[2] = cell(minY - 2, rows_), box[3] = cell(maxY + 2, rows_);
    }

    Group &Place(const int32_t box[4], uint32_t texture)
    {
        int32_t layer = 0;
        for (int32_t r = box[2]; r <= box[3]; ++r)
            for (int32_t c = box[0]; c <= box[1]; ++c) {
                const Cell &cell = cells_[static_cast<size_t>(r) * columns_ + c];
                if (cell.layer >= 0)
                    layer = std::max(layer, cell.layer + ((cell.mixed || cell.texture != texture) ? 1 : 0));
            }
        for (int32_t r = box[2]; r <= box[3]; ++r)
            for (int32_t c = box[0]; c <= box[1]; ++c) {
                Cell &cell = cells_[static_cast<size_t>(r) * columns_ + c];
                if (layer > cell.layer)
                    cell = Cell{layer, texture, false};
                else if (cell.texture != texture)
                    cell.mixed = true;
            }
        if (static_cast<size_t>(layer) >= usedLayers_) {
            usedLayers_ = static_cast<size_t>(layer) + 1;
            if (layers_.size() < usedLayers_) layers_.resize(usedLayers_);
        }
        Layer &l = layers_[static_cast<size_t>(layer)];
        for (size_t g = 0; g < l.used; ++g)
            if (l.groups[g].texture == texture) return l.groups[g];
        if (l.used == l.groups.size()) l.groups.emplace_back();
        Group &group = l.groups[l.used++];
        group.texture = texture;
        return group;
    }

    const ClipSpace *clip_ = nullptr;
    int32_t x0_ = 0, y0_ = 0, width_ = 1, height_ = 1, columns_ = 1, rows_ = 1;
    std::vector<Cell> cells_;
    std::vector<Layer> layers_;
    size_t usedLayers_ = 0;
    std::vector<Projected> projected_;  // the run's quads
    StreamBuffer stream_, indexStream_{true};
    bool uploaded_ = false;
};

struct FastSprites {
    SpriteLayers layers;
    std::vector<SpriteQuad> run;  // quads of the run being gathered
};

FastSprites fastSprites;

}  // namespace

void AllocateSpriteOrder()
{
    if (!sprites.order.Allocated()) sprites.order.Allocate();
    sprites.facing.reserve(KELVOR_MAX_SPRITES);
}

void ForgetSpriteBuffers()
{
    fastSprites.layers.Forget();
}

void ReleaseSpriteOrder()
{
    fastSprites.layers.Release();
    sprites.order.Release();
    std::vector<int16_t>().swap(sprites.facing);
}

void DrawSprites(const MapData &map, int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle)
{
    const SpriteView view(viewX, viewZ, viewY, viewAngle);
    if (!FastDrawing()) {
        QuadBatch batch;
        ForEachSpriteInOrder(map, viewX, viewY, [&](int32_t i) { DrawSprite(map.sprites[i], view, batch); });
        batch.End();
        return;
    }
    ClipSpace clip;
    clip.Load();
    fastSprites.layers.Begin(clip);
    std::vector<SpriteQuad> &run = fastSprites.run;
    run.clear();
    ForEachSpriteInOrder(map, viewX, viewY, [&](int32_t i) {
        const SpriteRecord &sprite = map.sprites[i];
        SpriteQuad quad;
        // Sprites of sectors that cannot be seen are ordered and split into
        // runs as any other, and only then left out.
        const bool leftOut = SectorLeftOut(sprite.sector);
        switch (ShapeSprite(sprite, view, nullptr, quad)) {
        case SpriteShape::kNone: return;
        case SpriteShape::kModel:
            fastSprites.layers.AddRun(run);
            run.clear();
            fastSprites.layers.Flush();
            if (!leftOut) DrawModel(sprite, viewX, viewZ, viewY);
            return;
        case SpriteShape::kQuad: break;
        }
        quad.leftOut = leftOut;
        if (!run.empty() && run.back().texture != quad.texture) {
            fastSprites.layers.AddRun(run);
            run.clear();
        }
        run.push_back(quad);
    });
    fastSprites.layers.AddRun(run);
    fastSprites.layers.Flush();
    fastSprites.layers.End();
}

}  // namespace kelvor::prism
