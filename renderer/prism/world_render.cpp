// The 3D view: map preparation (textures, floor and ceiling surfaces, wall
// texture coordinates) and each frame's sky, sector surfaces and walls. The
// sprites follow (sprites.cpp).
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

struct SectorSurfaces {
    GLuint floor;
    GLuint ceiling;
};

struct World {
    SectorSurfaces sectorSurfaces[KELVOR_MAX_SECTORS] = {};
    int32_t preparedSectors = 0;  // sectors whose surfaces exist
    WallTexCoords wallTexCoords[KELVOR_MAX_WALLS] = {};
    int32_t skyTile = 0;
    MapData pass{};  // this pass's copy of the map: DrawView reads nothing else
    DrawingSource *source = nullptr;
};

World world;

bool SectorVisible(const MapData &map, int32_t sector, int32_t viewX, int32_t viewY)
{
    return SectorWithinDistance(map, sector, viewX, viewY, world.source->ViewDistanceLimit());
}

void BindTile(int32_t tile)
{
    glBindTexture(GL_TEXTURE_2D, TileTexture(ResolveTile(tile)));
}

void DrawSky(int32_t viewPitch, int32_t viewAngle)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 320, 0, 200, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(0, 0, 1);
    glColor3f(1, 1, 1);
    BindTile(world.skyTile);
    glDisable(GL_DEPTH_TEST);
    const float u = viewAngle / 4096.0f;
    const float v = viewPitch / 2048.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(u, v);
    glVertex2i(0, 40);
    glTexCoord2f(u + 3, v);
    glVertex2i(320, 40);
    glTexCoord2f(u + 3, v + 1);
    glVertex2i(320, 240);
    glTexCoord2f(u, v + 1);
    glVertex2i(0, 240);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawSurface(GLuint list, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    glPushMatrix();
    glTranslated(-viewX, viewZ, -viewY);
    glCallList(list);
    glPopMatrix();
}

// One corner of a wall quad in map terms: texture coordinates and the
// position (x, height, y) on the map, before the viewer is subtracted.
struct WallCorner {
    float u, v;
    int32_t x, height, y;
};

using WallQuad = std::array<WallCorner, 4>;

// A corner relative to the viewer, as both drawings send it: the viewer
// subtracted in 64 bits (x and y, and the height from the viewer's), then
// converted.
struct ViewOffset {
    int64_t x, height, y;

    ViewOffset(const WallCorner &c, int32_t viewX, int32_t viewZ, int32_t viewY)
        : x(int64_t{c.x} - viewX), height(viewZ - int64_t{c.height}), y(int64_t{c.y} - viewY)
    {
    }
};

// Walks the walls of a sector in drawing order and hands each quad that the
// current rules draw to `emit(wall, corners)`: one quad for a one-sided wall
// (heights from the source, slopes included), the lower and upper steps of a
// two-sided one. Both drawings use it, so they send the same corners. With
// `madeFrom`, everything the quads are made from is noted there: the sector,
// the walls visited and their nextPoint walls, the neighbours of two-sided
// walls and the sector count (which decides what is two-sided). The height
// calls read no more than the sector, its first wall and that wall's
// nextPoint wall (drawing_source.h), and the walk starts at the first wall.
template <typename Emit>
void ForEachWallQuad(const MapData &map, int32_t sector, MadeFrom *madeFrom, Emit &&emit)
{
    const SectorRecord &s = map.sectors[sector];
    if (madeFrom) {
        madeFrom->Sector(sector);
        madeFrom->SectorCount();
    }
    int32_t w = s.firstWall;
    int32_t loopStart = s.firstWall;
    for (int32_t i = 0; i < s.wallCount && w >= 0 && w < KELVOR_MAX_WALLS; ++i) {
        const WallRecord &wall = map.walls[w];
        if (madeFrom) madeFrom->Wall(w);
        // A loop that leads out of the sector can reach walls whose links
        // were never checked.
        if (wall.nextPoint < 0 || wall.nextPoint >= KELVOR_MAX_WALLS) break;
        const WallRecord &p = map.walls[wall.nextPoint];
        const WallTexCoords &tc = world.wallTexCoords[w];
        if (madeFrom) madeFrom->Wall(wall.nextPoint);

        if (!WallIsTwoSided(map, wall)) {
            DrawingSource &source = *world.source;
            const int32_t c1 = source.CeilingHeight(map, sector, wall.x, wall.y);
            const int32_t f1 = source.FloorHeight(map, sector, wall.x, wall.y);
            const int32_t c2 = source.CeilingHeight(map, sector, p.x, p.y);
            const int32_t f2 = source.FloorHeight(map, sector, p.x, p.y);
            emit(wall, WallQuad{{{tc.u0, tc.vMainTop, wall.x, c1, wall.y},
                                 {tc.u1, tc.vMainTop, p.x, c2, p.y},
                                 {tc.u1, tc.vMainBottom, p.x, f2, p.y},
                                 {tc.u0, tc.vMainBottom, wall.x, f1, wall.y}}});
        } else {
            const SectorRecord &n = map.sectors[wall.nextSector];
            if (madeFrom) madeFrom->Sector(wall.nextSector);
            // A step shows where the neighbour's floor is higher (its z
            // smaller) or its ceiling lower (its z larger).
            if (n.floorZ < s.floorZ)
                emit(wall, WallQuad{{{tc.u0, tc.vLowerBottom, wall.x, s.floorZ, wall.y},
                                     {tc.u1, tc.vLowerBottom, p.x, s.floorZ, p.y},
                                     {tc.u1, tc.vLowerTop, p.x, n.floorZ, p.y},
                                     {tc.u0, tc.vLowerTop, wall.x, n.floorZ, wall.y}}});
            if (n.ceilingZ > s.ceilingZ)
                emit(wall, WallQuad{{{tc.u0, tc.vUpperTop, wall.x, s.ceilingZ, wall.y},
                                     {tc.u1, tc.vUpperTop, p.x, s.ceilingZ, p.y},
                                     {tc.u1, tc.vUpperBottom, p.x, n.ceilingZ, p.y},
                                     {tc.u0, tc.vUpperBottom, wall.x, n.ceilingZ, wall.y}}});
        }

        const int32_t remembered = w;
        w = wall.nextPoint;
        if (w == loopStart) {
            w = remembered + 1;
            loopStart = w;
        }
    }
}

void DrawWalls(const MapData &map, int32_t sector, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    QuadBatch batch;
    ForEachWallQuad(map, sector, nullptr, [&](const WallRecord &wall, const WallQuad &quad) {
        batch.Use(TileTexture(ResolveTile(wall.tile, &batch)));
        ShadeColour(wall.shade, wall.palette);
        for (const WallCorner &c : quad) {
            const ViewOffset o(c, viewX, viewZ, viewY);
            glTexCoord2f(c.u, c.v);
            glVertex3d(static_cast<double>(o.x), static_cast<double>(o.height), static_cast<double>(o.y));
        }
    });
    batch.End();
}

// ---- The fast drawing ---------------------------------------------------------
//
// The same triangles as the current drawing, with the same numbers, gathered
// into one vertex array per texture (and for surfaces per colour), each handed
// to OpenGL once a pass and drawn with one draw: floors and ceilings
// (tessellated once per map, in map coordinates, drawn under the same
// translation as their display lists; their corners go to OpenGL once a map,
// each pass only the indices of the triangles drawn) and then walls. A sector's wall quads
// are kept in map terms from pass to pass and made again from the pass's copy
// whenever a record they come from changed, so heights, shades and palettes
// are as live as in the current drawing; each pass resolves their textures,
// subtracts the viewer and splits them as the current drawing's quads come
// out, four corners and six indices a quad, so that Mesa fetches and
// transforms each corner once. What lies wholly outside the view volume is
// left out. Sectors are gathered nearest first, so within each texture the
// depth test rejects what lies behind before it is shaded.

// Vertex arrays by key, reused from pass to pass: each holds one texture (and
// for surfaces one colour) and is sent with one draw, of its vertices three by
// three or, where it has indices, of the triangles they name.
template <typename Vertex>
class Buckets {
public:
    struct Bucket {
        GLuint texture = 0;
        float rgb[3] = {};
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        const char *base = nullptr;  // where OpenGL takes them from this pass
        const char *indexBase = nullptr;
    };

    void Clear()
    {
        for (size_t i = 0; i < used_; ++i) buckets_[i].vertices.clear(), buckets_[i].indices.clear();
        used_ = 0;
        index_.clear();
    }
    Bucket &For(GLuint texture, uint64_t key, const float rgb[3])
    {
        auto found = index_.find(key);
        if (found != index_.end()) return buckets_[found->second];
        if (used_ == buckets_.size()) buckets_.emplace_back();
        Bucket &bucket = buckets_[used_];
        bucket.texture = texture;
        std::copy(rgb, rgb + 3, bucket.rgb);
        index_.emplace(key, used_);
        return buckets_[used_++];
    }

protected:
    // Every bucket's quads handed to OpenGL once (corners and indices), then
    // one draw each; `before(bucket)` sets what the draw needs besides its
    // texture.
    template <typename Before>
    void SendQuads(GLenum format, StreamBuffer &stream, StreamBuffer &indexStream, Before &&before)
    {
        size_t vertices = 0, indices = 0;
        for (size_t i = 0; i < used_; ++i) vertices += buckets_[i].vertices.size(), indices += buckets_[i].indices.size();
        if (vertices == 0) return;
        stream.Begin(vertices * sizeof(Vertex));
        indexStream.Begin(indices * sizeof(uint32_t));
        for (size_t i = 0; i < used_; ++i) {
            Bucket &bucket = buckets_[i];
            bucket.base = stream.Put(bucket.vertices.data(), bucket.vertices.size() * sizeof(Vertex));
            bucket.indexBase = indexStream.Put(bucket.indices.data(), bucket.indices.size() * sizeof(uint32_t));
        }
        for (size_t i = 0; i < used_; ++i) {
            const Bucket &bucket = buckets_[i];
            if (bucket.vertices.empty()) continue;
            glInterleavedArrays(format, 0, bucket.base);
            glBindTexture(GL_TEXTURE_2D, bucket.texture);
            before(bucket);
            DrawQuadTriangles(bucket.indexBase, static_cast<int32_t>(bucket.indices.size()));
        }
        stream.Unbind();
        indexStream.Unbind();
    }

    // Every bucket's indices handed to OpenGL once, then one draw each, of
    // the triangles they name among the vertices at `vertices` (bound).
    template <typename Before>
    void SendIndices(GLenum format, const char *vertices, StreamBuffer &indexStream, Before &&before)
    {
        size_t indices = 0;
        for (size_t i = 0; i < used_; ++i) indices += buckets_[i].indices.size();
        if (indices == 0) return;
        indexStream.Begin(indices * sizeof(uint32_t));
        for (size_t i = 0; i < used_; ++i)
            buckets_[i].indexBase =
                indexStream.Put(buckets_[i].indices.data(), buckets_[i].indices.size() * sizeof(uint32_t));
        glInterleavedArrays(format, 0, vertices);
        for (size_t i = 0; i < used_; ++i) {
            const Bucket &bucket = buckets_[i];
            if (bucket.indices.empty()) continue;
            glBindTexture(GL_TEXTURE_2D, bucket.texture);
            before(bucket);
            DrawIndexedTriangles(bucket.indexBase, static_cast<int32_t>(bucket.indices.size()));
        }
        indexStream.Unbind();
    }

private:
    std::vector<Bucket> buckets_;
    size_t used_ = 0;
    std::unordered_map<uint64_t, size_t> index_;
};

// Floors and ceilings are drawn in a colour set for the whole bucket, as the
// current drawing sets it before calling a surface's list: a colour that
// varies per vertex would be interpolated, and perspective-correct
// interpolation of a constant can differ from the constant in the last bit.
// Walls carry their colour per vertex, as the current drawing sends it inside
// its runs of quads.
// The corners themselves stay in OpenGL from PrepareMap on, each distinct
// corner of a surface once; a pass hands over only the indices of the
// triangles it draws.
struct SurfaceBuckets : Buckets<SurfacePoint> {
    void Draw(const char *corners, StreamBuffer &indexStream)
    {
        SendIndices(GL_T2F_V3F, corners, indexStream,
                    [](const Bucket &bucket) { glColor3f(bucket.rgb[0], bucket.rgb[1], bucket.rgb[2]); });
    }
};

struct WallBuckets : Buckets<ArrayVertex> {
    void Draw(StreamBuffer &stream, StreamBuffer &indexStream)
    {
        SendQuads(GL_T2F_C3F_V3F, stream, indexStream, [](const Bucket &) {});
    }
};

// A wall quad as a sector's walls make it, kept from pass to pass: its tile
// (the texture is resolved each pass, since an animated tile shows another
// frame without any record changing), its shade colour and its corners in
// map terms.
struct MapQuad {
    int16_t tile;
    float rgb[3];
    WallQuad quad;
};

// The quads of a sector's walls and the records they were made from; they are
// made again only when one of those records changed.
struct SectorWalls {
    MadeFrom madeFrom;
    std::vector<MapQuad> quads;
};

// The box around a surface's points, and whether all of it lies outside one
// plane of the view volume (then the surface shows nothing). Surfaces are
// drawn moved by (-x, z, -y).
struct SurfaceBounds {
    float low[3] = {}, high[3] = {};

    void Take(const std::vector<SurfacePoint> &points)
    {
        *this = SurfaceBounds{};
        for (size_t i = 0; i < points.size(); ++i) {
            const float p[3] = {points[i].x, points[i].y, points[i].z};
            for (int k = 0; k < 3; ++k) {
                low[k] = i == 0 ? p[k] : std::min(low[k], p[k]);
                high[k] = i == 0 ? p[k] : std::max(high[k], p[k]);
            }
        }
    }
    bool OutOfView(const ClipSpace &clip, int32_t x, int32_t z, int32_t y) const
    {
        unsigned all = 63;
        for (int corner = 0; corner < 8 && all != 0; ++corner)
            all &= clip.Outside(double{corner & 1 ? high[0] : low[0]} - x, double{corner & 2 ? high[1] : low[1]} + z,
                                double{corner & 4 ? high[2] : low[2]} - y);
        return all != 0;
    }
};

struct Fast {
    bool enabled = true;
    RecordChanges changes;  // the records of the last fast pass
    SectorWalls sectorWalls[KELVOR_MAX_SECTORS];
    std::vector<GLuint> quadTextures;  // this pass's textures of a sector's quads
    std::vector<bool> quadOutside;
    std::vector<SurfacePoint> floors[KELVOR_MAX_SECTORS];
    std::vector<SurfacePoint> ceilings[KELVOR_MAX_SECTORS];
    // The same triangles as indices into `surfaceCorners`, which holds each
    // distinct corner of a surface once and goes to OpenGL once a map.
    std::vector<uint32_t> floorIndices[KELVOR_MAX_SECTORS], ceilingIndices[KELVOR_MAX_SECTORS];
    std::vector<SurfacePoint> surfaceCorners;
    bool surfaceCornersSent = false;
    const char *surfaceCornerBase = nullptr;
    // A ceiling made of the very triangles of its floor (a closed door): the
    // current drawing draws the floor after it, which wins every pixel of it.
    bool ceilingOnFloor[KELVOR_MAX_SECTORS] = {};
    SurfaceBounds floorBounds[KELVOR_MAX_SECTORS], ceilingBounds[KELVOR_MAX_SECTORS];
    SurfaceBuckets surfaces;
    WallBuckets walls;
    StreamBuffer surfaceStream, surfaceIndexStream{true}, wallStream, wallIndexStream{true};
    std::vector<std::pair<int64_t, int32_t>> order;  // squared distance, sector
    SectorWalk walk;  // which sectors this pass can see into
};

Fast fast;

void AppendSurface(const std::vector<uint32_t> &indices, int32_t tile, int32_t shade, int32_t palette)
{
    if (indices.empty()) return;
    float rgb[3];
    ShadeRgb(shade, palette, rgb);
    const GLuint texture = TileTexture(ResolveTile(tile));
    // Shades at or past 28 are all black; the palette counts only as one of
    // the three colourings.
    const int32_t colouring = (palette == 2 || palette == 21) ? 1 : palette == 23 ? 2 : 0;
    const uint64_t key = uint64_t{texture} << 32 | static_cast<uint32_t>(std::min(shade, 28) + 128) << 8 |
                         static_cast<uint32_t>(colouring);
    std::vector<uint32_t> &out = fast.surfaces.For(texture, key, rgb).indices;
    out.insert(out.end(), indices.begin(), indices.end());
}

// Adds the distinct corners of a surface's triangles to `corners` and returns
// the triangles as indices into it: the same corners with the same numbers,
// each fetched and transformed once however many triangles share it.
std::vector<uint32_t> IndexSurface(const std::vector<SurfacePoint> &points, std::vector<SurfacePoint> &corners)
{
    struct Bits {
        uint32_t v[5];
        bool operator==(const Bits &o) const { return std::equal(v, v + 5, o.v); }
    };
    struct Hash {
        size_t operator()(const Bits &b) const
        {
            uint64_t h = 1469598103934665603u;
            for (uint32_t x : b.v) h = (h ^ x) * 1099511628211u;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<Bits, uint32_t, Hash> seen;
    std::vector<uint32_t> indices;
    indices.reserve(points.size());
    for (const SurfacePoint &p : points) {
        Bits bits;
        static_assert(sizeof bits.v == sizeof p);
        std::memcpy(bits.v, &p, sizeof p);
        const auto [at, added] = seen.emplace(bits, static_cast<uint32_t>(corners.size()));
        if (added) corners.push_back(p);
        indices.push_back(at->second);
    }
    return indices;
}

// Drops every sector's wall quads and what they were made from: they hold
// texture coordinates of the map they were made for.
void DropWallQuads()
{
    for (SectorWalls &walls : fast.sectorWalls) {
        walls.madeFrom.Forget();
        std::vector<MapQuad>().swap(walls.quads);
    }
    fast.changes.Reset();
}

// The quads of a sector's walls, made again when a record they come from
// changed since they were made.
const std::vector<MapQuad> &SectorQuads(const MapData &map, int32_t sector)
{
    SectorWalls &walls = fast.sectorWalls[sector];
    if (walls.madeFrom.Current(fast.changes)) return walls.quads;
    walls.quads.clear();
    walls.madeFrom.Start(fast.changes.Pass());
    ForEachWallQuad(map, sector, &walls.madeFrom, [&](const WallRecord &wall, const WallQuad &quad) {
        MapQuad made{wall.tile, {}, quad};
        ShadeRgb(wall.shade, wall.palette, made.rgb);
        walls.quads.push_back(made);
    });
    return walls.quads;
}

// The quads of a sector go out in runs as the current drawing sends them (a
// run ends where the texture changes and at the end of the sector), each
// split as Mesa splits such a run (QuadTriangles), with the corners relative
// to the viewer as the current drawing computes them. Quads wholly outside
// one plane of the view volume show nothing and are left out.
void AppendWalls(const std::vector<MapQuad> &quads, int32_t x, int32_t z, int32_t y, const ClipSpace &clip)
{
    const size_t n = quads.size();
    fast.quadTextures.resize(n);
    for (size_t i = 0; i < n; ++i) fast.quadTextures[i] = TileTexture(ResolveTile(quads[i].tile));
    for (size_t first = 0; first < n;) {
        const GLuint texture = fast.quadTextures[first];
        size_t end = first + 1;
        while (end < n && fast.quadTextures[end] == texture) ++end;
        bool clipped = false;
        fast.quadOutside.clear();
        for (size_t i = first; i < end; ++i) {
            unsigned all = 63, any = 0;
            for (const WallCorner &c : quads[i].quad) {
                const ViewOffset o(c, x, z, y);
                const unsigned outside =
                    clip.Outside(static_cast<double>(o.x), static_cast<double>(o.height), static_cast<double>(o.y));
                all &= outside;
                any |= outside;
            }
            clipped = clipped || any != 0;
            fast.quadOutside.push_back(all != 0);
        }
        const int *split = QuadTriangles(clipped);
        auto &bucket = fast.walls.For(texture, texture, quads[first].rgb);
        for (size_t i = first; i < end; ++i) {
            if (fast.quadOutside[i - first]) continue;
            const MapQuad &q = quads[i];
            const uint32_t base = static_cast<uint32_t>(bucket.vertices.size());
            for (const WallCorner &c : q.quad) {
                const ViewOffset o(c, x, z, y);
                bucket.vertices.push_back({c.u, c.v, q.rgb[0], q.rgb[1], q.rgb[2], static_cast<float>(o.x),
                                           static_cast<float>(o.height), static_cast<float>(o.y)});
            }
            for (int k = 0; k < 6; ++k) bucket.indices.push_back(base + static_cast<uint32_t>(split[k]));
        }
        first = end;
    }
}

// Squared distance from the viewer to the sector's nearest wall point.
int64_t NearestPoint(const MapData &map, int32_t sector, int32_t viewX, int32_t viewY)
{
    const SectorRecord &s = map.sectors[sector];
    int64_t best = INT64_MAX;
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w) {
        const int64_t dx = int64_t{map.walls[w].x} - viewX, dy = int64_t{map.walls[w].y} - viewY;
        // Coordinates are 32-bit, so each square is below 2^64 / 2 only up to
        // 2^31 apart; beyond that the order hardly matters.
        const int64_t d = std::min<int64_t>(dx * dx / 2 + dy * dy / 2, INT64_MAX / 2);
        best = std::min(best, d);
    }
    return best;
}

// Walks the sectors from the viewer's through the openings of two-sided
// walls, with the view's directions taken from the matrices (vertices go out
// relative to the viewer, so the eye is at the origin). False when the walk
// cannot decide: then every sector is drawn.
bool WalkSectors(const MapData &map, int32_t sectorCount, int32_t x, int32_t z, int32_t y, const ClipSpace &clip)
{
    WalkView view;
    if (!WalkViewFromClipSpace(clip.m, view)) {
        fast.walk.Forget();
        return false;
    }
    view.x = x, view.y = y, view.z = z;
    return fast.walk.Run(map, sectorCount, view, *world.source);
}

void DrawWorldFast(const MapData &map, int32_t sectorCount, int32_t x, int32_t z, int32_t y, int32_t currentSector)
{
    fast.changes.Take(map);
    ClipSpace clip;
    clip.Load();
    const bool walked = WalkSectors(map, sectorCount, x, z, y, clip);
    fast.order.clear();
    for (int32_t s = 0; s < sectorCount; ++s) {
        const SectorRecord &sector = map.sectors[s];
        if (!SectorWallsValid(map, s) || !SectorVisible(map, s, x, y)) continue;
        if ((sector.ceilingFlags & KELVOR_SECTOR_PARALLAX) && s == currentSector) world.skyTile = sector.ceilingTile;
        if (walked && !fast.walk.Reached(s)) continue;
        fast.order.emplace_back(NearestPoint(map, s, x, y), s);
    }
    std::sort(fast.order.begin(), fast.order.end());

    fast.surfaces.Clear();
    fast.walls.Clear();
    for (const auto &[distance, s] : fast.order) {
        const SectorRecord &sector = map.sectors[s];
        const bool parallaxCeiling = (sector.ceilingFlags & KELVOR_SECTOR_PARALLAX) != 0;
        const bool parallaxFloor = (sector.floorFlags & KELVOR_SECTOR_PARALLAX) != 0;
        if (!parallaxCeiling && !(fast.ceilingOnFloor[s] && !parallaxFloor) &&
            !fast.ceilingBounds[s].OutOfView(clip, x, z, y))
            AppendSurface(fast.ceilingIndices[s], sector.ceilingTile, sector.ceilingShade, sector.ceilingPalette);
        if (!parallaxFloor && !fast.floorBounds[s].OutOfView(clip, x, z, y))
            AppendSurface(fast.floorIndices[s], sector.floorTile, sector.floorShade, sector.floorPalette);
        if (parallaxCeiling && parallaxFloor) continue;
        AppendWalls(SectorQuads(map, s), x, z, y, clip);
    }

    glPushMatrix();
    glTranslated(-x, z, -y);
    if (!fast.surfaceCorners.empty()) {
        if (!fast.surfaceCornersSent) {
            const size_t bytes = fast.surfaceCorners.size() * sizeof(SurfacePoint);
            fast.surfaceStream.Begin(bytes);
            fast.surfaceCornerBase = fast.surfaceStream.Put(fast.surfaceCorners.data(), bytes);
            fast.surfaceCornersSent = true;
        } else {
            fast.surfaceStream.Bind();
        }
        fast.surfaces.Draw(fast.surfaceCornerBase, fast.surfaceIndexStream);
        fast.surfaceStream.Unbind();
    }
    glPopMatrix();
    fast.walls.Draw(fast.wallStream, fast.wallIndexStream);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

DrawingSource &Source()
{
    if (!world.source) {
        std::fputs("prism: drawing without a DrawingSource\n", stderr);
        std::abort();
    }
    return *world.source;
}

void SetDrawingSource(DrawingSource *source)
{
    // Another source may have other heights: the wall quads are made again.
    if (source != world.source) DropWallQuads();
    world.source = source;
}

void UseFastDrawing(bool enabled) { fast.enabled = enabled; }
bool FastDrawing() { return fast.enabled; }
const SectorWalk &PassSectorWalk() { return fast.walk; }
bool SectorLeftOut(int32_t sector) { return fast.enabled && fast.walk.LeftOut(sector); }

void ShadeRgb(int32_t shade, int32_t palette, float rgb[3])
{
    const float b = shade < 28 ? (28 - shade) / 28.0f : 0.0f;
    rgb[0] = b;
    rgb[1] = (palette == 2 || palette == 21) ? 0.0f : b;
    rgb[2] = (palette == 2 || palette == 21 || palette == 23) ? 0.0f : b;
}

void ShadeColour(int32_t shade, int32_t palette)
{
    float rgb[3];
    ShadeRgb(shade, palette, rgb);
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

void ReleaseSectorSurfaces()
{
    for (int32_t s = 0; s < world.preparedSectors; ++s) {
        if (world.sectorSurfaces[s].floor) glDeleteLists(world.sectorSurfaces[s].floor, 1);
        if (world.sectorSurfaces[s].ceiling) glDeleteLists(world.sectorSurfaces[s].ceiling, 1);
        world.sectorSurfaces[s] = SectorSurfaces{};
        std::vector<SurfacePoint>().swap(fast.floors[s]);
        std::vector<SurfacePoint>().swap(fast.ceilings[s]);
        std::vector<uint32_t>().swap(fast.floorIndices[s]);
        std::vector<uint32_t>().swap(fast.ceilingIndices[s]);
    }
    std::vector<SurfacePoint>().swap(fast.surfaceCorners);
    fast.surfaceCornersSent = false;
    world.preparedSectors = 0;
    DropWallQuads();
}

void SetStartState(int32_t width, int32_t height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, height > 0 ? static_cast<double>(width) / height : 1.0, 3.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void StartDrawing()
{
    ResetTextureCache();
    ResetModels();
    // Lists and buffers of an earlier context are gone with it.
    for (SectorSurfaces &surfaces : world.sectorSurfaces) surfaces = SectorSurfaces{};
    fast.surfaceStream.Forget();
    fast.surfaceIndexStream.Forget();
    fast.surfaceCornersSent = false;
    fast.wallStream.Forget();
    fast.wallIndexStream.Forget();
    ForgetSpriteBuffers();
    world.preparedSectors = 0;
    DropWallQuads();
}

void StopDrawing()
{
    ReleaseSectorSurfaces();
    fast.surfaceStream.Release();
    fast.surfaceIndexStream.Release();
    fast.wallStream.Release();
    fast.wallIndexStream.Release();
    ReleaseTextureCache();
    ReleaseModels();
    ReleaseSpriteOrder();
}

void PrepareMap(const MapData &map)
{
    ReleaseSectorSurfaces();

    const int32_t wallCount = std::min<int32_t>(map.wallCount, KELVOR_MAX_WALLS);
    for (int32_t w = 0; w < wallCount; ++w) EnsureTile(map.walls[w].tile);

    const int32_t sectorCount = std::min<int32_t>(map.sectorCount, KELVOR_MAX_SECTORS);
    for (int32_t s = 0; s < sectorCount; ++s) {
        EnsureTile(map.sectors[s].ceilingTile);
        EnsureTile(map.sectors[s].floorTile);
        world.sectorSurfaces[s].floor = BuildSectorSurface(map, s, false, &fast.floors[s]);
        world.sectorSurfaces[s].ceiling = BuildSectorSurface(map, s, true, &fast.ceilings[s]);
        fast.floorBounds[s].Take(fast.floors[s]);
        fast.ceilingBounds[s].Take(fast.ceilings[s]);
        fast.floorIndices[s] = IndexSurface(fast.floors[s], fast.surfaceCorners);
        fast.ceilingIndices[s] = IndexSurface(fast.ceilings[s], fast.surfaceCorners);
        fast.ceilingOnFloor[s] = std::equal(
            fast.floors[s].begin(), fast.floors[s].end(), fast.ceilings[s].begin(), fast.ceilings[s].end(),
            [](const SurfacePoint &a, const SurfacePoint &b) { return a.x == b.x && a.y == b.y && a.z == b.z; });
    }
    world.preparedSectors = sectorCount;

    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    for (int32_t i = 0; i < spriteCount; ++i)
        if (map.sprites[i].tile != -1) EnsureTile(map.sprites[i].tile);

    AllocateSpriteOrder();
    ComputeWallTexCoords(map, CachedTileSize, world.wallTexCoords);
    fast.walk.Prepare(map);
}

void DrawView(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle)
{
    DrawingSource &source = Source();
    source.CopyMap(world.pass);
    const MapData &map = world.pass;
    if (world.skyTile != 0) DrawSky(pitch, angle);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(pitch, 1, 0, 0);
    glRotated(-source.AngleToDegrees(angle), 0, 1, 0);
    glScaled(0.0625, 0.0625, 0.07);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The host may raise the counts after SetMap; only prepared sectors have
    // surfaces to draw.
    const int32_t sectorCount = std::min<int32_t>(map.sectorCount, world.preparedSectors);
    const int32_t currentSector = source.CurrentSector();
    if (fast.enabled) DrawWorldFast(map, sectorCount, x, z, y, currentSector);
    for (int32_t s = 0; s < sectorCount && !fast.enabled; ++s) {
        const SectorRecord &sector = map.sectors[s];
        if (!SectorWallsValid(map, s) || !SectorVisible(map, s, x, y)) continue;
        const bool parallaxCeiling = (sector.ceilingFlags & KELVOR_SECTOR_PARALLAX) != 0;
        const bool parallaxFloor = (sector.floorFlags & KELVOR_SECTOR_PARALLAX) != 0;
        if (!parallaxCeiling) {
            ShadeColour(sector.ceilingShade, sector.ceilingPalette);
            BindTile(sector.ceilingTile);
            DrawSurface(world.sectorSurfaces[s].ceiling, x, z, y);
        } else if (s == currentSector) {
            world.skyTile = sector.ceilingTile;
        }
        if (!parallaxFloor) {
            ShadeColour(sector.floorShade, sector.floorPalette);
            BindTile(sector.floorTile);
            DrawSurface(world.sectorSurfaces[s].floor, x, z, y);
        }
        if (!(parallaxCeiling && parallaxFloor)) DrawWalls(map, s, x, z, y);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawSprites(map, x, z, y, angle);
    glDisable(GL_BLEND);
}

}  // namespace kelvor::prism
