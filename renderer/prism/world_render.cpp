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

// One corner of a wall quad: texture coordinates and the position relative
// to the viewer (x, height, y).
struct WallCorner {
    float u, v;
    int64_t x, height, y;
};

// Walks the walls of a sector in drawing order and hands each quad that the
// current rules draw to `emit(wall, corners)`: one quad for a one-sided wall
// (heights from the source, slopes included), the lower and upper steps of a
// two-sided one. Both drawings use it, so they send the same corners.
template <typename Emit>
void ForEachWallQuad(const MapData &map, int32_t sector, int32_t viewX, int32_t viewZ, int32_t viewY, Emit &&emit)
{
    const SectorRecord &s = map.sectors[sector];
    int32_t w = s.firstWall;
    int32_t loopStart = s.firstWall;
    for (int32_t i = 0; i < s.wallCount && w >= 0 && w < KELVOR_MAX_WALLS; ++i) {
        const WallRecord &wall = map.walls[w];
        // A loop that leads out of the sector can reach walls whose links
        // were never checked.
        if (wall.nextPoint < 0 || wall.nextPoint >= KELVOR_MAX_WALLS) break;
        const WallRecord &p = map.walls[wall.nextPoint];
        const WallTexCoords &tc = world.wallTexCoords[w];

        const int64_t x1 = int64_t{wall.x} - viewX, y1 = int64_t{wall.y} - viewY;
        const int64_t x2 = int64_t{p.x} - viewX, y2 = int64_t{p.y} - viewY;
        if (!WallIsTwoSided(map, wall)) {
            DrawingSource &source = *world.source;
            const int64_t c1 = viewZ - int64_t{source.CeilingHeight(map, sector, wall.x, wall.y)};
            const int64_t f1 = viewZ - int64_t{source.FloorHeight(map, sector, wall.x, wall.y)};
            const int64_t c2 = viewZ - int64_t{source.CeilingHeight(map, sector, p.x, p.y)};
            const int64_t f2 = viewZ - int64_t{source.FloorHeight(map, sector, p.x, p.y)};
            emit(wall, {{{tc.u0, tc.vMainTop, x1, c1, y1},
                         {tc.u1, tc.vMainTop, x2, c2, y2},
                         {tc.u1, tc.vMainBottom, x2, f2, y2},
                         {tc.u0, tc.vMainBottom, x1, f1, y1}}});
        } else {
            const SectorRecord &n = map.sectors[wall.nextSector];
            const int64_t cz = viewZ - int64_t{s.ceilingZ}, fz = viewZ - int64_t{s.floorZ};
            const int64_t ncz = viewZ - int64_t{n.ceilingZ}, nfz = viewZ - int64_t{n.floorZ};
            if (nfz > fz)
                emit(wall, {{{tc.u0, tc.vLowerBottom, x1, fz, y1},
                             {tc.u1, tc.vLowerBottom, x2, fz, y2},
                             {tc.u1, tc.vLowerTop, x2, nfz, y2},
                             {tc.u0, tc.vLowerTop, x1, nfz, y1}}});
            if (ncz < cz)
                emit(wall, {{{tc.u0, tc.vUpperTop, x1, cz, y1},
                             {tc.u1, tc.vUpperTop, x2, cz, y2},
                             {tc.u1, tc.vUpperBottom, x2, ncz, y2},
                             {tc.u0, tc.vUpperBottom, x1, ncz, y1}}});
        }

        const int32_t remembered = w;
        w = wall.nextPoint;
        if (w == loopStart) {
            w = remembered + 1;
            loopStart = w;
        }
    }
}

using WallQuad = std::array<WallCorner, 4>;

void DrawWalls(const MapData &map, int32_t sector, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    QuadBatch batch;
    ForEachWallQuad(map, sector, viewX, viewZ, viewY, [&](const WallRecord &wall, const WallQuad &quad) {
        batch.Use(TileTexture(ResolveTile(wall.tile, &batch)));
        ShadeColour(wall.shade, wall.palette);
        for (const WallCorner &c : quad) {
            glTexCoord2f(c.u, c.v);
            glVertex3d(static_cast<double>(c.x), static_cast<double>(c.height), static_cast<double>(c.y));
        }
    });
    batch.End();
}

// ---- The fast drawing ---------------------------------------------------------
//
// The same triangles as the current drawing, with the same numbers, gathered
// into one vertex array per texture (and for surfaces per colour), all of a
// pass uploaded at once and drawn with one glDrawArrays each: floors and
// ceilings (tessellated once per map, in map coordinates, drawn under the same
// translation as their display lists) and then walls (corners relative to the
// viewer, produced each pass from the pass's copy so heights, tiles, shades
// and palettes are as live as in the current drawing; quads split as the
// current drawing's come out). What lies wholly outside the view volume is
// left out. Sectors are gathered nearest first, so within each texture the
// depth test rejects what lies behind before it is shaded.

// Vertex arrays by key, reused from pass to pass: each holds one texture (and
// for surfaces one colour) and is sent with one glDrawArrays.
template <typename Vertex>
class Buckets {
public:
    struct Bucket {
        GLuint texture = 0;
        float rgb[3] = {};
        std::vector<Vertex> vertices;
        const char *base = nullptr;  // where OpenGL takes them from this pass
    };

    void Clear()
    {
        for (size_t i = 0; i < used_; ++i) buckets_[i].vertices.clear();
        used_ = 0;
        index_.clear();
    }
    std::vector<Vertex> &For(GLuint texture, uint64_t key, const float rgb[3])
    {
        auto found = index_.find(key);
        if (found != index_.end()) return buckets_[found->second].vertices;
        if (used_ == buckets_.size()) buckets_.emplace_back();
        Bucket &bucket = buckets_[used_];
        bucket.texture = texture;
        std::copy(rgb, rgb + 3, bucket.rgb);
        index_.emplace(key, used_);
        return buckets_[used_++].vertices;
    }

protected:
    // Every bucket handed to OpenGL once, then one draw each; `before(bucket)`
    // sets what the draw needs besides its texture.
    template <typename Before>
    void Send(GLenum format, StreamBuffer &stream, Before &&before)
    {
        size_t vertices = 0;
        for (size_t i = 0; i < used_; ++i) vertices += buckets_[i].vertices.size();
        if (vertices == 0) return;
        stream.Begin(vertices * sizeof(Vertex));
        for (size_t i = 0; i < used_; ++i)
            buckets_[i].base = stream.Put(buckets_[i].vertices.data(), buckets_[i].vertices.size() * sizeof(Vertex));
        for (size_t i = 0; i < used_; ++i) {
            const Bucket &bucket = buckets_[i];
            if (bucket.vertices.empty()) continue;
            glInterleavedArrays(format, 0, bucket.base);
            glBindTexture(GL_TEXTURE_2D, bucket.texture);
            before(bucket);
            DrawTriangles(0, static_cast<int32_t>(bucket.vertices.size()));
        }
        stream.Unbind();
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
struct SurfaceBuckets : Buckets<SurfacePoint> {
    void Draw(StreamBuffer &stream)
    {
        Send(GL_T2F_V3F, stream, [](const Bucket &bucket) { glColor3f(bucket.rgb[0], bucket.rgb[1], bucket.rgb[2]); });
    }
};

struct WallBuckets : Buckets<ArrayVertex> {
    void Draw(StreamBuffer &stream)
    {
        Send(GL_T2F_C3F_V3F, stream, [](const Bucket &) {});
    }
};

// A wall quad waiting for the rest of its sector's quads, which decide how
// it is split.
struct PendingQuad {
    GLuint texture;
    float rgb[3];
    WallQuad quad;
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
    std::vector<PendingQuad> sectorQuads;
    std::vector<bool> quadOutside;
    std::vector<SurfacePoint> floors[KELVOR_MAX_SECTORS];
    std::vector<SurfacePoint> ceilings[KELVOR_MAX_SECTORS];
    // A ceiling made of the very triangles of its floor (a closed door): the
    // current drawing draws the floor after it, which wins every pixel of it.
    bool ceilingOnFloor[KELVOR_MAX_SECTORS] = {};
    SurfaceBounds floorBounds[KELVOR_MAX_SECTORS], ceilingBounds[KELVOR_MAX_SECTORS];
    SurfaceBuckets surfaces;
    WallBuckets walls;
    StreamBuffer surfaceStream, wallStream;
    std::vector<std::pair<int64_t, int32_t>> order;  // squared distance, sector
    SectorWalk walk;  // which sectors this pass can see into
};

Fast fast;

void AppendSurface(const std::vector<SurfacePoint> &points, int32_t tile, int32_t shade, int32_t palette)
{
    if (points.empty()) return;
    float rgb[3];
    ShadeRgb(shade, palette, rgb);
    const GLuint texture = TileTexture(ResolveTile(tile));
    // Shades at or past 28 are all black; the palette counts only as one of
    // the three colourings.
    const int32_t colouring = (palette == 2 || palette == 21) ? 1 : palette == 23 ? 2 : 0;
    const uint64_t key = uint64_t{texture} << 32 | static_cast<uint32_t>(std::min(shade, 28) + 128) << 8 |
                         static_cast<uint32_t>(colouring);
    std::vector<SurfacePoint> &out = fast.surfaces.For(texture, key, rgb);
    out.insert(out.end(), points.begin(), points.end());
}

// The quads of a sector go out in runs as the current drawing sends them (a
// run ends where the texture changes and at the end of the sector), each
// split as Mesa splits such a run (QuadTriangles). Quads wholly outside one
// plane of the view volume show nothing and are left out.
void AppendWalls(const std::vector<PendingQuad> &quads, const ClipSpace &clip)
{
    const size_t n = quads.size();
    for (size_t first = 0; first < n;) {
        size_t end = first + 1;
        while (end < n && quads[end].texture == quads[first].texture) ++end;
        bool clipped = false;
        fast.quadOutside.clear();
        for (size_t i = first; i < end; ++i) {
            unsigned all = 63, any = 0;
            for (const WallCorner &c : quads[i].quad) {
                const unsigned outside = clip.Outside(static_cast<double>(c.x), static_cast<double>(c.height),
                                                      static_cast<double>(c.y));
                all &= outside;
                any |= outside;
            }
            clipped = clipped || any != 0;
            fast.quadOutside.push_back(all != 0);
        }
        const int *split = QuadTriangles(clipped);
        std::vector<ArrayVertex> &out = fast.walls.For(quads[first].texture, quads[first].texture, quads[first].rgb);
        for (size_t i = first; i < end; ++i) {
            if (fast.quadOutside[i - first]) continue;
            const PendingQuad &q = quads[i];
            for (int k = 0; k < 6; ++k) {
                const WallCorner &c = q.quad[static_cast<size_t>(split[k])];
                out.push_back({c.u, c.v, q.rgb[0], q.rgb[1], q.rgb[2], static_cast<float>(c.x),
                               static_cast<float>(c.height), static_cast<float>(c.y)});
            }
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
            AppendSurface(fast.ceilings[s], sector.ceilingTile, sector.ceilingShade, sector.ceilingPalette);
        if (!parallaxFloor && !fast.floorBounds[s].OutOfView(clip, x, z, y)) AppendSurface(fast.floors[s], sector.floorTile, sector.floorShade, sector.floorPalette);
        if (parallaxCeiling && parallaxFloor) continue;
        fast.sectorQuads.clear();
        ForEachWallQuad(map, s, x, z, y, [](const WallRecord &wall, const WallQuad &quad) {
            PendingQuad pending{TileTexture(ResolveTile(wall.tile)), {}, quad};
            ShadeRgb(wall.shade, wall.palette, pending.rgb);
            fast.sectorQuads.push_back(pending);
        });
        AppendWalls(fast.sectorQuads, clip);
    }

    glPushMatrix();
    glTranslated(-x, z, -y);
    fast.surfaces.Draw(fast.surfaceStream);
    glPopMatrix();
    fast.walls.Draw(fast.wallStream);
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

void SetDrawingSource(DrawingSource *source) { world.source = source; }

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
    }
    world.preparedSectors = 0;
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
    fast.wallStream.Forget();
    ForgetSpriteBuffers();
    world.preparedSectors = 0;
}

void StopDrawing()
{
    ReleaseSectorSurfaces();
    fast.surfaceStream.Release();
    fast.wallStream.Release();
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
