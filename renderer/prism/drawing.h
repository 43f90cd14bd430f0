// Internal interface of prism's drawing modules: the texture cache, the
// prepared map (surfaces, wall texture coordinates), sprite ordering and the
// model table. The pure helpers (no OpenGL, no engine calls) are declared
// first so that they can be tested on their own.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing_source.h"
#include "kelvor.h"
#include "sector_walk.h"

namespace kelvor::prism {

// The source set by SetDrawingSource; drawing without one is a programming
// error caught on first use.
DrawingSource &Source();

// ---- Pure helpers -----------------------------------------------------------

// Texture size for a tile dimension: the smallest of 2 .. 512 not below n;
// 0 when n is above 512.
int32_t PowerOfTwo(int32_t n);

// The RGBA image of a tile: the first image row is the tile's bottom row;
// index 255 is transparent black, any other index i is 4 x the 6-bit palette
// components of i, modulo 256, with alpha 255. `palette` holds 768 bytes.
std::vector<uint8_t> TileImage(const TileInfo &tile, const uint8_t *palette);

// Integer part of the distance between two map points, computed without
// overflow for any 32-bit coordinates.
int64_t MapDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

struct WallTexCoords {
    float u0, u1;
    float vMainTop, vMainBottom;
    float vUpperTop, vUpperBottom;
    float vLowerTop, vLowerBottom;
};

struct TileSize {
    int32_t width;
    int32_t height;
};
using TileSizeLookup = TileSize (*)(int32_t tile);

// True when the wall has a neighbouring sector record to read: both
// nextWall and nextSector name a wall and a sector of the map. A wall with
// only one of them set is drawn as one-sided.
bool WallIsTwoSided(const MapData &map, const WallRecord &wall);

// Sector whose wall range holds each wall (-1 for walls no sector owns).
std::vector<int16_t> WallOwners(const MapData &map);

// Texture coordinates of every wall from the pans, repeats, flags bits 3 and 8,
// tile sizes and sector heights of the moment. `out` has room for all walls.
void ComputeWallTexCoords(const MapData &map, TileSizeLookup tileSize, WallTexCoords *out);

// Bounding box of a sector's walls, visited along the nextPoint chain from
// its first wall, for the floor and ceiling texture coordinates.
struct SurfaceBox {
    int32_t minX, minY, maxX, maxY;
};
SurfaceBox SectorSurfaceBox(const MapData &map, int32_t sector);

// True when the sector's wall range and every wall's nextPoint lie within the
// map, so its walls can be walked safely.
bool SectorWallsValid(const MapData &map, int32_t sector);

// The sector and wall records and the sector count of each pass's map copy
// compared with the last pass's. Every record (and the count) carries the
// number of the pass in which it was last found different, so that whatever
// is made from records (a sector's wall quads) can tell whether they would
// still make it the same.
class RecordChanges {
public:
    // Every record counts as changed at the next pass (a new map, a new
    // context).
    void Reset() { known_ = false; }
    // Starts a pass: compares the records of `map` (all of the tables, counts
    // or not) with those of the last pass. Returns the new pass's number.
    uint64_t Take(const MapData &map);
    uint64_t Pass() const { return pass_; }
    // The last pass in which any record changed, and the first pass since
    // the last Reset.
    uint64_t LastChange() const { return lastChange_; }
    uint64_t KnownSince() const { return knownSince_; }
    // The pass in which a record last changed; indexes within the tables.
    uint64_t SectorChanged(int32_t sector) const { return sectorChanged_[static_cast<size_t>(sector)]; }
    uint64_t WallChanged(int32_t wall) const { return wallChanged_[static_cast<size_t>(wall)]; }
    uint64_t SectorCountChanged() const { return sectorCountChanged_; }

private:
    bool known_ = false;
    uint64_t pass_ = 0, lastChange_ = 0, knownSince_ = 0, sectorCountChanged_ = 0;
    uint16_t sectorCount_ = 0;
    std::vector<SectorRecord> sectors_;
    std::vector<WallRecord> walls_;
    std::vector<uint64_t> sectorChanged_, wallChanged_;
};

// The records something was made from, and the pass in which it was made.
class MadeFrom {
public:
    // Starts over in pass `pass` with no records.
    void Start(uint64_t pass);
    // Records read; indexes outside the tables are not recorded (nothing is
    // read there).
    void Sector(int32_t sector);
    void Wall(int32_t wall);
    void SectorCount() { readsSectorCount_ = true; }
    // True when it was made and none of its records changed since.
    bool Current(const RecordChanges &changes) const;
    // Never made (the next Current is false).
    void Forget() { pass_ = 0; }

private:
    uint64_t pass_ = 0;
    bool readsSectorCount_ = false;
    std::vector<int16_t> sectors_, walls_;
};

// True when one of the sector's wall points lies nearer than `limit` to
// (x, y), or `limit` is 0 (no limit): the sectors the view draws.
bool SectorWithinDistance(const MapData &map, int32_t sector, int32_t x, int32_t y, int32_t limit);

// Back-to-front ordering of the facing sprites through distance buckets.
class SpriteOrder {
public:
    static constexpr int32_t kMaxDistance = 60000;

    // Makes the bucket table (SetMap) and releases it (Shutdown).
    void Allocate();
    void Release();
    bool Allocated() const { return !buckets_.empty(); }

    // Facing sprites (KELVOR_SPRITE_KIND_FACING) within `limit` (0: no limit), in
    // drawing order, farthest first. Without a table nothing is ordered.
    void Order(const MapData &map, int32_t viewX, int32_t viewY, int32_t limit, std::vector<int16_t> &out);

private:
    std::vector<int16_t> buckets_;
    std::vector<std::pair<int16_t, int32_t>> listed_;
};

// ---- Texture cache (OpenGL) ------------------------------------------------

class QuadBatch;

// A new texture name, bound, that repeats in s and t with linear filters
// (linear mip-map minification when asked).
uint32_t NewRepeatingTexture(bool mipmapped);

void EnsureTile(int32_t tile);
// With a batch, any run it has open is ended before a texture is built (a
// texture cannot be made between glBegin and glEnd).
int32_t ResolveTile(int32_t tile, QuadBatch *batch = nullptr);
// The cached record of a loaded tile, or null.
const TileInfo *CachedTile(int32_t tile);
uint32_t TileTexture(int32_t tile);
TileSize CachedTileSize(int32_t tile);
// Deletes cached tiles and textures (Shutdown) and marks all not loaded.
void ReleaseTextureCache();
void ResetTextureCache();

// Textured quads sent in as few glBegin/glEnd runs as the textures allow:
// consecutive quads with the same texture share one run (the colour may
// change within a run). End() before anything that cannot go inside a run
// (matrix changes, display lists, state changes).
class QuadBatch {
public:
    void Use(uint32_t texture);
    void End();

private:
    bool open_ = false;
    uint32_t texture_ = 0;
};

// ---- World ------------------------------------------------------------------

// The shade colour as red, green, blue; ShadeColour makes it current.
void ShadeRgb(int32_t shade, int32_t palette, float rgb[3]);
void ShadeColour(int32_t shade, int32_t palette);

// One corner of a floor or ceiling triangle: texture coordinates and the map
// position (x, minus the height, map y), exactly as the display list has them.
struct SurfacePoint {
    float s, t;
    float x, y, z;
};

// Floor and ceiling display lists of a sector, built by the tessellator; with
// `triangles`, the same surface also as independent triangles.
uint32_t BuildSectorSurface(const MapData &map, int32_t sector, bool ceiling,
                            std::vector<SurfacePoint> *triangles = nullptr);

// ---- Vertex arrays of the fast drawing ---------------------------------------

// One corner as GL_T2F_C3F_V3F lays it out.
struct ArrayVertex {
    float s, t;
    float r, g, b;
    float x, y, z;
};

// Projection times model-view as they stand, for telling where a point lands
// in clip space.
struct ClipSpace {
    double m[16];  // column by column

    // Takes both matrices from OpenGL.
    void Load();
    // Clip coordinates x, y, z, w of the point. Inline, since the fast
    // drawing projects every corner it sends.
    void Project(double x, double y, double z, double out[4]) const
    {
        for (int r = 0; r < 4; ++r) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
    // The same bits for a point given in clip coordinates x, y, z, w.
    static unsigned OutsideOf(const double p[4])
    {
        const double cx = p[0], cy = p[1], cz = p[2], cw = p[3];
        return (cx < -cw ? 1u : 0u) | (cx > cw ? 2u : 0u) | (cy < -cw ? 4u : 0u) | (cy > cw ? 8u : 0u) |
               (cz < -cw ? 16u : 0u) | (cz > cw ? 32u : 0u);
    }
    // Bits 0 to 5: the point lies outside the left, right, bottom, top, near
    // or far plane of the view volume.
    unsigned Outside(double x, double y, double z) const
    {
        double p[4];
        Project(x, y, z, p);
        return OutsideOf(p);
    }
};

// A quad is two triangles, and how they are made is the implementation's
// choice; where the texture of a quad is not an even stretch (a wall under a
// slope) or rounding shows, the choice shows. Mesa makes the quads of a
// glBegin/glEnd run into (0, 1, 2) (0, 2, 3) when the whole run lies inside
// the view volume and into (0, 1, 3) (1, 2, 3) when any of it has to be
// clipped. The fast drawing sends triangles made the same way, so its
// pictures stay the current drawing's, run by run. Returns the six corner
// indices for a run.
const int *QuadTriangles(bool runClipped);

// The triangles named by `count` GL_UNSIGNED_INT indices at `indices` (an
// offset into the bound index buffer, or client memory), drawn in pieces of at
// most a thousand indices: Mesa's software pipeline takes memory for every
// draw in proportion to its vertices, and below about a hundred kilobytes the
// allocator serves that from memory it keeps instead of mapping fresh pages
// each time.
void DrawIndexedTriangles(const char *indices, int32_t count);
// The same for quads given as four corners and six indices each, the first
// naming corner 0: each piece is told the range of corners it uses.
void DrawQuadTriangles(const char *indices, int32_t count);

// Vertex data handed to OpenGL once a pass, group by group, each group's
// vertices copied once from where they were gathered. Client arrays would do
// without a copy, but Mesa copies them into fresh memory at every draw, and at
// a few megabytes a frame the allocator's churn costs more than the drawing; a
// buffer object kept from frame to frame and rewritten in place does not.
// Where OpenGL has no buffer objects (before 1.5), or when asked, each group is
// drawn from its own memory as a client array.
class StreamBuffer {
public:
    // Vertices, or with `indices` the indices of the vertices to draw.
    explicit StreamBuffer(bool indices = false) : indices_(indices) {}
    // Starts a pass's groups, `bytes` bytes in all, and leaves the buffer bound
    // (unless `clientArrays`).
    void Begin(size_t bytes, bool clientArrays = false);
    // Hands `bytes` bytes at `data` to OpenGL after the groups handed before;
    // returns the pointer glInterleavedArrays takes for them: an offset into
    // the bound buffer, or `data` itself. `data` must stay as it is until the
    // group is drawn.
    const char *Put(const void *data, size_t bytes);
    // Binds the buffer again as the last Begin left it, for drawing what was
    // handed over then.
    void Bind();
    // Client arrays again.
    void Unbind() const;
    // The context went away with the buffer in it.
    void Forget();
    void Release();

private:
    bool indices_;
    uint32_t name_ = 0;
    size_t capacity_ = 0;
    size_t used_ = 0;
    bool bound_ = false;
};

// Which drawing DrawView uses: the fast one (vertex arrays grouped by
// texture, sectors nearest first, only what lies in the view volume), the
// default, or the one it replaced (a display list per surface, quads sent run
// by run), which draws the same pictures and stays for the tests and
// benchmarks to compare against.
void UseFastDrawing(bool fast);
bool FastDrawing();
// The fast drawing's walk of this pass (sector_walk.h): whether it decided,
// what it reached. Sprites of a sector it left out are not drawn.
const SectorWalk &PassSectorWalk();
bool SectorLeftOut(int32_t sector);
void ReleaseSectorSurfaces();

// ---- Sprites ----------------------------------------------------------------

void DrawSprites(const MapData &map, int32_t viewX, int32_t viewZ, int32_t viewY, int32_t viewAngle);
void AllocateSpriteOrder();
// Releases the ordering table and the fast drawing's sprite buffer.
void ReleaseSpriteOrder();
// A new context: the buffer of the last one went with it.
void ForgetSpriteBuffers();

// ---- Models -----------------------------------------------------------------

// The display list of a tile's model, or 0 when it has none.
uint32_t TileModel(int32_t tile);
void ResetModels();
void ReleaseModels();

}  // namespace kelvor::prism
