/*
 * Draws the plan view with OpenGL and maps between map units and view pixels. PlanCamera holds a
 * centre, a scale in pixels per map unit and the view size; ToScreen and ToMap are exact inverses
 * with y growing downward on screen. PlanView keeps geometry at two levels: Rebuild tessellates
 * sector fills with GLU and collects wall lines in map units, only when stale_ is set; the grid
 * and sprite markers are built in screen pixels whenever the camera or grid step changes. Draw
 * then either copies a kept picture of that geometry or draws it afresh and, once the view holds
 * still, keeps a copy in an offscreen renderbuffer; tints and the overlay are drawn over it every
 * frame.
 */
#include "plan_view.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "common/wall_loops.h"

namespace kelvor::tools {

using kelvor::edit::Kind;
using kelvor::edit::Map;
using kelvor::edit::Ref;

// ---- Camera -------------------------------------------------------------------

void PlanCamera::ToScreen(double x, double y, double *sx, double *sy) const
{
    *sx = (x - centerX) * scale + width / 2.0;
    *sy = (y - centerY) * scale + height / 2.0;
}

// For example, with width 800 and scale 0.5, pixel 400 is centerX and pixel 500 is centerX + 200.
void PlanCamera::ToMap(double sx, double sy, double *x, double *y) const
{
    *x = (sx - width / 2.0) / scale + centerX;
    *y = (sy - height / 2.0) / scale + centerY;
}

void PlanCamera::ZoomAt(double sx, double sy, double factor)
{
    double x = 0, y = 0;
    ToMap(sx, sy, &x, &y);
    // The scale stays between 1/4096 and 16 pixels per map unit.
    scale = std::clamp(scale * factor, 1.0 / 4096, 16.0);
    // Keep (x, y) under the pointer.
    centerX = x - (sx - width / 2.0) / scale;
    centerY = y - (sy - height / 2.0) / scale;
}

void PlanCamera::PanPixels(double dx, double dy)
{
    // Dividing by scale turns pixels into map units, so the map follows the pointer exactly.
    centerX -= dx / scale;
    centerY -= dy / scale;
}

void PlanCamera::Fit(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    // The sum is taken in double so large coordinates cannot overflow int32_t.
    centerX = (static_cast<double>(minX) + maxX) / 2;
    centerY = (static_cast<double>(minY) + maxY) / 2;
    // A side is at least one unit and gets a 20% margin: a box 1000 wide in a 600 pixel view gives
    // w 1200 and scale 0.5 (if height allows).
    const double w = std::max(1.0, static_cast<double>(maxX) - minX) * 1.2;
    const double h = std::max(1.0, static_cast<double>(maxY) - minY) * 1.2;
    scale = std::clamp(std::min(width / w, height / h), 1.0 / 4096, 16.0);
}

// Doubles the step until lines are at least minPixels apart: step 64 at scale 0.05 gives 3.2, 6.4,
// then 12.8 pixels at 256, so 256 for a minimum of 12. The int64_t and the cap at 2^30 keep the
// doubling from overflowing; steps below 1 count as 1.
int32_t VisibleGridStep(int32_t step, double scale, double minPixels)
{
    int64_t s = std::max(1, step);
    while (s * scale < minPixels && s < (int64_t{1} << 30)) s *= 2;
    return static_cast<int32_t>(s);
}

// ---- Sector loops and tessellation ------------------------------------------

std::vector<std::vector<int32_t>> SectorLoops(const Map &map, int32_t sector)
{
    std::vector<std::vector<int32_t>> loops;
    kelvor::common::SectorLoops found;
    // An out-of-range sector or a failed Find gives no loops, so the sector gets no fill and no
    // wall lines.
    if (sector < 0 || sector >= static_cast<int32_t>(map.sectors.size()) || !found.Find(map.sectors[sector], map.walls))
        return loops;
    for (size_t i = 0; i < found.size(); ++i) loops.emplace_back(found[i].begin(), found[i].end());
    return loops;
}

namespace {

// GLU keeps the vertex pointers it is handed until the polygon ends, so both vectors must not move
// their vertices meanwhile: coordinates is sized once before any vertex is passed, and combined
// owns each new vertex separately, so growing it moves only the owning pointers.
struct TessState {
    std::vector<double> coordinates;  // stable storage for combine vertices
    std::vector<float> *out;
    std::vector<std::unique_ptr<double[]>> combined;
};

// The vertex data is the coordinate array itself; three calls in a row make one triangle, six
// floats.
void TessVertex(void *vertex, void *data)
{
    auto *state = static_cast<TessState *>(data);
    const double *v = static_cast<const double *>(vertex);
    state->out->push_back(static_cast<float>(v[0]));
    state->out->push_back(static_cast<float>(v[1]));
}

// A vertex made where contours cross: only its position is kept, the weights and neighbour data
// are ignored.
void TessCombine(const GLdouble coords[3], void *[4], const GLfloat[4], void **result, void *data)
{
    auto *state = static_cast<TessState *>(data);
    auto v = std::make_unique<double[]>(3);
    v[0] = coords[0];
    v[1] = coords[1];
    v[2] = 0;
    *result = v.get();
    state->combined.push_back(std::move(v));
}

// Edge flags make the tessellator hand out separate triangles only.
void TessEdgeFlag(GLboolean, void *) {}
// With only separate triangles arriving, the primitive type needs no handling.
void TessBegin(GLenum, void *) {}
void TessEnd(void *) {}

using TessCallback = void (*)();

void Tessellate(GLUtesselator *tess, const Map &map, const std::vector<std::vector<int32_t>> &loops,
                std::vector<float> *out)
{
    TessState state;
    state.out = out;
    size_t total = 0;
    for (const auto &loop : loops) total += loop.size();
    // Room for every vertex of every loop, before the first is passed, so no later growth moves
    // them.
    state.coordinates.resize(total * 3);
    gluTessBeginPolygon(tess, &state);
    size_t k = 0;
    for (const auto &loop : loops) {
        // Loops under three points are skipped without taking slots.
        if (loop.size() < 3) continue;
        gluTessBeginContour(tess);
        for (int32_t w : loop) {
            double *v = &state.coordinates[3 * k++];
            v[0] = map.walls[w].x;
            v[1] = map.walls[w].y;
            v[2] = 0;
            gluTessVertex(tess, v, v);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    // A failed tessellation can leave half a triangle.
    out->resize(out->size() - out->size() % 6);
}

void SetMapProjection(const PlanCamera &camera)
{
    // Later clears and draws go only to the view's rectangle of the window.
    glViewport(camera.viewportX, camera.viewportY, camera.width, camera.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Lines at whole pixel coordinates run through pixel centres.
    glTranslated(1.0 / std::max(1, camera.width), -1.0 / std::max(1, camera.height), 0);
    double left = 0, top = 0, right = 0, bottom = 0;
    camera.ToMap(0, 0, &left, &top);
    camera.ToMap(camera.width, camera.height, &right, &bottom);
    // The map y of the bottom edge is passed as bottom, so larger map y lies lower on screen,
    // matching ToScreen.
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Pixel coordinates with y downward, as ToScreen gives; the viewport is left as it was set before.
void SetScreenProjection(const PlanCamera &camera)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, camera.width, camera.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Lines at whole coordinates run through pixel centres.
    glTranslated(0.5, 0.5, 0);
}

// The array holds x, y pairs, two vertices per line; an empty one draws nothing.
void DrawLineArray(const std::vector<float> &lines, float width)
{
    if (lines.empty()) return;
    glLineWidth(width);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawLines(const PlanLines &lines, float width)
{
    glColor3ub(lines.r, lines.g, lines.b);
    DrawLineArray(lines.points, width);
}

// Sprite kind colours: facing, wall, floor, ignored by collision.
constexpr uint8_t kSpriteColours[4][3] = {{80, 220, 255}, {255, 160, 60}, {200, 120, 255}, {160, 160, 160}};

}  // namespace

// ---- Drawing --------------------------------------------------------------------

// A loop's points without those that lie on the straight line between their
// neighbours: they change nothing in the fill and only cost triangles.
std::vector<int32_t> CornersOf(const Map &map, const std::vector<int32_t> &loop)
{
    // A point is kept when the cross product of its incoming and outgoing edges is non-zero. It is
    // zero for a straight continuation, and also for a point equal to a neighbour or where the
    // loop turns straight back. 64-bit products keep 32-bit coordinates from overflowing.
    std::vector<int32_t> corners;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexes wrap: the first point's previous neighbour is the last.
        const WallRecord &prev = map.walls[loop[(i + n - 1) % n]];
        const WallRecord &here = map.walls[loop[i]];
        const WallRecord &next = map.walls[loop[(i + 1) % n]];
        const int64_t cross = (int64_t{here.x} - prev.x) * (int64_t{next.y} - here.y) -
                              (int64_t{here.y} - prev.y) * (int64_t{next.x} - here.x);
        if (cross != 0) corners.push_back(loop[i]);
    }
    return corners;
}

namespace {

// A tessellator that hands out separate triangles, odd winding.
GLUtesselator *NewTessellator()
{
    // Odd winding makes inner loops cut holes; the fixed normal spares GLU from working out the
    // plane.
    GLUtesselator *tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(TessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(TessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(TessCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(TessEdgeFlag));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0, 0, 1);
    return tess;
}

// A sector's fill colour as r << 16 | g << 8 | b: its brightness follows the
// floor's shade, as the game would light it.
uint32_t FillColour(const SectorRecord &sector)
{
    // Shade 0 gives (40, 70, 110), shade 14 half that, and shade 21 or more is held at a quarter,
    // (10, 17, 27); negative shades are held at full.
    const double light = std::clamp((28.0 - sector.floorShade) / 28.0, 0.25, 1.0);
    const uint32_t r = static_cast<uint8_t>(40 * light), g = static_cast<uint8_t>(70 * light),
                   b = static_cast<uint8_t>(110 * light);
    return r << 16 | g << 8 | b;
}

}  // namespace

void PlanView::AddWallLines(const Map &map, const std::vector<std::vector<int32_t>> &loops)
{
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    const int32_t sectors = static_cast<int32_t>(map.sectors.size());
    for (const auto &loop : loops)
        for (int32_t w : loop) {
            const WallRecord &wall = map.walls[w];
            // A wall whose next point index is out of range has no end and is skipped.
            if (wall.nextPoint < 0 || wall.nextPoint >= walls) continue;
            const WallRecord &next = map.walls[wall.nextPoint];
            // A two-sided wall is drawn once, from the lower-numbered side.
            const bool twoSided =
                wall.nextWall >= 0 && wall.nextWall < walls && wall.nextSector >= 0 && wall.nextSector < sectors;
            if (twoSided && wall.nextWall < w) continue;
            // Each line is four floats in map units: the wall's point and its next point.
            std::vector<float> &out = twoSided ? twoSided_.points : oneSided_.points;
            out.insert(out.end(), {static_cast<float>(wall.x), static_cast<float>(wall.y), static_cast<float>(next.x),
                                   static_cast<float>(next.y)});
        }
}

void PlanView::Rebuild(const Map &map)
{
    // Everything built from the map is dropped first, so a rebuild never keeps lines or fills of
    // records that are gone.
    fillVertices_.clear();
    fillGroups_.clear();
    sectorFill_.clear();
    oneSided_ = {235, 235, 235, {}};
    twoSided_ = {220, 60, 60, {}};

    // Each sector's triangles, then laid out by colour.
    GLUtesselator *tess = NewTessellator();
    const int32_t sectors = static_cast<int32_t>(map.sectors.size());
    // One triangle list per sector, kept until all are laid out in colour order.
    std::vector<std::vector<float>> triangles(static_cast<size_t>(sectors));
    std::vector<std::pair<uint32_t, int32_t>> byColour;  // (colour, sector)
    for (int32_t s = 0; s < sectors; ++s) {
        const auto loops = SectorLoops(map, s);
        std::vector<std::vector<int32_t>> corners;
        for (const auto &loop : loops) corners.push_back(CornersOf(map, loop));
        Tessellate(tess, map, corners, &triangles[s]);
        byColour.push_back({FillColour(map.sectors[s]), s});
        AddWallLines(map, loops);
    }
    gluDeleteTess(tess);

    // The stable sort keeps sectors of one colour in index order.
    std::stable_sort(byColour.begin(), byColour.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    sectorFill_.assign(static_cast<size_t>(sectors), {0, 0});
    for (const auto &[colour, s] : byColour) {
        // first and count are in vertices, two floats each, as glDrawArrays takes them.
        const int32_t first = static_cast<int32_t>(fillVertices_.size() / 2);
        const int32_t count = static_cast<int32_t>(triangles[s].size() / 2);
        fillVertices_.insert(fillVertices_.end(), triangles[s].begin(), triangles[s].end());
        sectorFill_[s] = {first, count};
        const uint8_t r = static_cast<uint8_t>(colour >> 16), g = static_cast<uint8_t>(colour >> 8),
                      b = static_cast<uint8_t>(colour);
        // Sorted by colour, each distinct colour forms one group, so DrawMap needs one draw call
        // per colour.
        if (fillGroups_.empty() || fillGroups_.back().r != r || fillGroups_.back().g != g || fillGroups_.back().b != b)
            fillGroups_.push_back({r, g, b, first, 0});
        fillGroups_.back().count += count;
    }
    // The screen geometry and the kept picture follow the map, so they are redone on the next
    // draw.
    stale_ = false;
    screenStale_ = true;
}

void PlanView::BuildGrid(const PlanCamera &camera, int32_t gridStep)
{
    // The step actually drawn is the first doubling at least 12 pixels apart.
    const int32_t step = VisibleGridStep(gridStep, camera.scale, 12);
    double left = 0, top = 0, right = 0, bottom = 0;
    camera.ToMap(0, 0, &left, &top);
    camera.ToMap(camera.width, camera.height, &right, &bottom);
    // Minor lines, every eighth line, the axes.
    grid_ = {{38, 38, 38, {}}, {60, 60, 60, {}}, {110, 110, 110, {}}};
    auto add = [&](double x1, double y1, double x2, double y2, int64_t at) {
        double a = 0, b = 0, d = 0, e = 0;
        camera.ToScreen(x1, y1, &a, &b);
        camera.ToScreen(x2, y2, &d, &e);
        // The line at 0 is an axis; lines on multiples of eight visible steps are the brighter
        // ones; negative positions work too, their remainder being 0 as well.
        const size_t group = at == 0 ? 2 : (at % (int64_t{step} * 8) == 0 ? 1 : 0);
        grid_[group].points.insert(grid_[group].points.end(), {static_cast<float>(a), static_cast<float>(b),
                                                               static_cast<float>(d), static_cast<float>(e)});
    };
    // The first line is at or before the left edge: left -100 with step 64 starts at -128.
    for (int64_t x = static_cast<int64_t>(std::floor(left / step)) * step; x <= right; x += step)
        add(static_cast<double>(x), top, static_cast<double>(x), bottom, x);
    for (int64_t y = static_cast<int64_t>(std::floor(top / step)) * step; y <= bottom; y += step)
        add(left, static_cast<double>(y), right, static_cast<double>(y), y);
}

void PlanView::BuildSprites(const Map &map, const PlanCamera &camera)
{
    sprites_.clear();
    for (const auto &c : kSpriteColours) sprites_.push_back({c[0], c[1], c[2], {}});
    const double r = 6;  // marker radius in pixels
    // The margin keeps markers whose centre is just off the view but that still show in part.
    auto inView = [&](double sx, double sy) {
        return sx >= -r && sy >= -r && sx <= camera.width + r && sy <= camera.height + r;
    };
    // A marker is a handful of short lines: where a great many sprites are in
    // view, each shows as one stroke along its facing in its kind's colour.
    size_t visible = 0;
    for (const SpriteRecord &sprite : map.sprites) {
        double sx = 0, sy = 0;
        camera.ToScreen(sprite.x, sprite.y, &sx, &sy);
        if (inView(sx, sy)) ++visible;
    }
    const bool strokes = visible > kFullMarkerLimit;
    for (const SpriteRecord &sprite : map.sprites) {
        double sx = 0, sy = 0;
        camera.ToScreen(sprite.x, sprite.y, &sx, &sy);
        if (!inView(sx, sy)) continue;
        // The kind bits become the index into sprites_, which follows kSpriteColours in order.
        const int kind = (sprite.flags & KELVOR_SPRITE_KIND_MASK) / KELVOR_SPRITE_KIND_WALL;
        // 2048 angle units per turn: 512 is a quarter turn.
        const double a = (sprite.angle & 2047) * (2 * std::numbers::pi / 2048);
        const double dx = std::cos(a), dy = std::sin(a);
        std::vector<float> &out = sprites_[kind].points;
        auto line = [&](double x1, double y1, double x2, double y2) {
            out.insert(out.end(), {static_cast<float>(sx + x1), static_cast<float>(sy + y1),
                                   static_cast<float>(sx + x2), static_cast<float>(sy + y2)});
        };
        if (strokes) {
            // The stroke runs from half a radius behind the sprite to a full radius ahead along
            // its facing.
            line(-dx * r * 0.5, -dy * r * 0.5, dx * r, dy * r);
            continue;
        }
        switch (kind) {
        case 0:  // facing: a diamond
            line(-r, 0, 0, -r);
            line(0, -r, r, 0);
            line(r, 0, 0, r);
            line(0, r, -r, 0);
            break;
        case 1:  // standing along its angle like a wall: a bar across the facing direction
            // (-dy, dx) is at right angles to the facing, so the bar lies across it.
            line(-dy * r, dx * r, dy * r, -dx * r);
            break;
        case 2:  // lying flat: a square turned with the angle
            for (int i = 0; i < 4; ++i) {
                // Corners at 45 degrees from the facing, so the square's sides run along and
                // across it.
                const double a1 = a + std::numbers::pi / 4 + i * std::numbers::pi / 2;
                const double a2 = a1 + std::numbers::pi / 2;
                line(std::cos(a1) * r, std::sin(a1) * r, std::cos(a2) * r, std::sin(a2) * r);
            }
            break;
        default:  // no collision: a cross
            line(-r * 0.7, -r * 0.7, r * 0.7, r * 0.7);
            line(-r * 0.7, r * 0.7, r * 0.7, -r * 0.7);
            break;
        }
        // The facing direction.
        line(0, 0, dx * r * 1.8, dy * r * 1.8);
    }
}

namespace {

// The highlights' lines in screen space: each method adds x, y pairs.
class OverlayLines {
public:
    // All output is in screen pixels, to be drawn under SetScreenProjection.
    OverlayLines(const Map &map, const PlanCamera &camera)
        : map_(map), camera_(camera), walls_(static_cast<int32_t>(map.walls.size()))
    {
    }

    std::pair<float, float> Screen(double x, double y) const
    {
        double sx = 0, sy = 0;
        camera_.ToScreen(x, y, &sx, &sy);
        return {static_cast<float>(sx), static_cast<float>(sy)};
    }
    void Line(double x1, double y1, double x2, double y2, std::vector<float> *out) const
    {
        auto [a, b] = Screen(x1, y1);
        auto [c, d] = Screen(x2, y2);
        out->insert(out->end(), {a, b, c, d});
    }
    void Wall(int32_t w, std::vector<float> *out) const
    {
        // Walls or next points out of range add nothing.
        if (w < 0 || w >= walls_) return;
        const WallRecord &wall = map_.walls[w];
        if (wall.nextPoint < 0 || wall.nextPoint >= walls_) return;
        Line(wall.x, wall.y, map_.walls[wall.nextPoint].x, map_.walls[wall.nextPoint].y, out);
    }
    // A square of half side r pixels about a map point.
    void Box(double x, double y, double r, std::vector<float> *out) const
    {
        auto [sx, sy] = Screen(x, y);
        const float a = static_cast<float>(r);
        // Four sides as separate lines: eight vertices, sixteen floats.
        out->insert(out->end(), {sx - a, sy - a, sx + a, sy - a, sx + a, sy - a, sx + a, sy + a, sx + a, sy + a,
                                 sx - a, sy + a, sx - a, sy + a, sx - a, sy - a});
    }
    // Lines r pixels long from a map point along an angle (engine units),
    // turned by `turn` radians.
    void Ray(double x, double y, double angle, double turn, double r, std::vector<float> *out) const
    {
        auto [sx, sy] = Screen(x, y);
        // Engine angle units (2048 a turn) become radians before the turn is added.
        const double a = angle * (2 * std::numbers::pi / 2048) + turn;
        out->insert(out->end(), {sx, sy, static_cast<float>(sx + std::cos(a) * r), static_cast<float>(sy + std::sin(a) * r)});
    }
    void Object(const Ref &ref, std::vector<float> *out) const
    {
        // Points and walls both index walls; a sector outlines every wall of its loops.
        if (!Contains(ref)) return;
        if (ref.kind == Kind::Point) Box(map_.walls[ref.index].x, map_.walls[ref.index].y, 5, out);
        if (ref.kind == Kind::Wall) Wall(ref.index, out);
        if (ref.kind == Kind::Sprite) Box(map_.sprites[ref.index].x, map_.sprites[ref.index].y, 9, out);
        if (ref.kind == Kind::Sector)
            for (const auto &loop : SectorLoops(map_, ref.index))
                for (int32_t w : loop) Wall(w, out);
    }
    // The player start: a circle with its facing.
    void Start(std::vector<float> *out) const
    {
        auto [sx, sy] = Screen(map_.startX, map_.startY);
        for (int i = 0; i < 16; ++i) {
            // Sixteen segments of a circle 8 pixels in radius.
            const double a1 = i * std::numbers::pi / 8, a2 = (i + 1) * std::numbers::pi / 8, r = 8;
            out->insert(out->end(), {static_cast<float>(sx + std::cos(a1) * r), static_cast<float>(sy + std::sin(a1) * r),
                                     static_cast<float>(sx + std::cos(a2) * r), static_cast<float>(sy + std::sin(a2) * r)});
        }
        Ray(map_.startX, map_.startY, map_.startAngle & 2047, 0, 16, out);
    }
    // The walls that meet at a point being dragged, moved to `to`.
    void Dragged(int32_t point, kelvor::edit::Point to, std::vector<float> *out) const
    {
        // Walls are matched by position, not index, so every wall starting or ending where the
        // point lies, in any sector, is drawn with that end at `to`; a negative point draws
        // nothing.
        if (point < 0 || point >= walls_) return;
        const WallRecord &at = map_.walls[point];
        for (const WallRecord &wall : map_.walls) {
            if (wall.nextPoint < 0 || wall.nextPoint >= walls_) continue;
            const WallRecord &next = map_.walls[wall.nextPoint];
            const bool fromHere = wall.x == at.x && wall.y == at.y, toHere = next.x == at.x && next.y == at.y;
            if (fromHere || toHere)
                Line(fromHere ? to.x : wall.x, fromHere ? to.y : wall.y, toHere ? to.x : next.x, toHere ? to.y : next.y, out);
        }
    }

private:
    bool Contains(const Ref &ref) const
    {
        // Points and walls are both counted against the walls.
        const int32_t count = ref.kind == Kind::Sector   ? static_cast<int32_t>(map_.sectors.size())
                              : ref.kind == Kind::Sprite ? static_cast<int32_t>(map_.sprites.size())
                                                         : walls_;
        return ref.kind != Kind::None && ref.index >= 0 && ref.index < count;
    }

    const Map &map_;
    const PlanCamera &camera_;
    int32_t walls_;
};

void DrawColouredLines(const std::vector<float> &lines, uint8_t r, uint8_t g, uint8_t b, float width)
{
    glColor3ub(r, g, b);
    DrawLineArray(lines, width);
}

}  // namespace

void PlanView::DrawOverlay(const Map &map, const PlanCamera &camera, const PlanOverlay &overlay)
{
    const OverlayLines lines(map, camera);
    std::vector<float> start, wedge, selected, hover, moved, band;
    // Each group is drawn in turn, so later ones lie on top: the selection over the start, hover
    // over the selection, and the loop over all.
    lines.Start(&start);
    DrawColouredLines(start, 60, 255, 90, 2);
    // The 3D view's camera: a wedge along its heading, about as wide as the view.
    const PlanOverlay::CameraMark &eye = overlay.camera;
    // Two rays 0.6 radians either side of the heading, 22 pixels long.
    lines.Ray(eye.x, eye.y, eye.angle, -0.6, 22, &wedge);
    lines.Ray(eye.x, eye.y, eye.angle, 0.6, 22, &wedge);
    lines.Box(eye.x, eye.y, 3, &wedge);
    DrawColouredLines(wedge, 90, 220, 255, 2);
    for (const Ref &ref : overlay.selection) lines.Object(ref, &selected);
    DrawColouredLines(selected, 255, 150, 30, 3);
    lines.Object(overlay.hover, &hover);
    DrawColouredLines(hover, 255, 255, 80, 2);
    lines.Dragged(overlay.dragWall, overlay.dragTo, &moved);
    // A negative dragSprite means no sprite is being dragged.
    if (overlay.dragSprite >= 0) lines.Box(overlay.dragTo.x, overlay.dragTo.y, 7, &moved);
    DrawColouredLines(moved, 120, 255, 255, 2);
    // The loop being drawn, with a rubber band to the cursor.
    const std::vector<kelvor::edit::Point> &loop = overlay.drawing;
    for (size_t i = 0; overlay.drawingActive && i < loop.size(); ++i) {
        // The last point's line runs to the cursor, the rubber band.
        const kelvor::edit::Point &to = i + 1 < loop.size() ? loop[i + 1] : overlay.cursor;
        lines.Line(loop[i].x, loop[i].y, to.x, to.y, &band);
        lines.Box(loop[i].x, loop[i].y, 3, &band);
    }
    DrawColouredLines(band, 90, 255, 140, 2);
    if (overlay.showCursor) {
        auto [sx, sy] = lines.Screen(overlay.cursor.x, overlay.cursor.y);
        // A crosshair 12 pixels across.
        DrawColouredLines({sx - 6, sy, sx + 6, sy, sx, sy - 6, sx, sy + 6}, 200, 200, 200, 1);
    }
}

void PlanView::DrawMap(const PlanCamera &camera)
{
    glClearColor(0.08f, 0.08f, 0.1f, 1);
    // Under the scissor Draw sets, only the view's rectangle is cleared.
    glClear(GL_COLOR_BUFFER_BIT);  // the plan draws without depth

    // Sector fills, with the grid over them.
    SetMapProjection(camera);
    // Fills are in map units, one draw per colour group.
    if (!fillVertices_.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, fillVertices_.data());
        for (const FillGroup &group : fillGroups_) {
            glColor3ub(group.r, group.g, group.b);
            glDrawArrays(GL_TRIANGLES, group.first, group.count);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    // The grid is in screen pixels, drawn after the fills so it lies over them.
    SetScreenProjection(camera);
    for (const PlanLines &lines : grid_) DrawLines(lines, 1);

    // Walls: one-sided white, two-sided red.
    SetMapProjection(camera);
    DrawLines(oneSided_, 1);
    DrawLines(twoSided_, 1);

    SetScreenProjection(camera);
    // Sprite markers are in screen pixels, drawn last, over the walls.
    for (const PlanLines &lines : sprites_) DrawLines(lines, 1);
}

namespace {

// Whether the context can copy pictures between framebuffers (OpenGL 3.0 or
// the framebuffer-object extension); without it every frame draws the map.
bool CanBlit()
{
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    // atoi reads the leading major number of the version string: "4.6 ..." gives 4.
    if (version && std::atoi(version) >= 3) return true;
    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
}

// Copies the view's pixels between the window (framebuffer 0, where the view
// lies at the camera's viewport) and the kept picture (at its origin).
void CopyPicture(unsigned from, unsigned to, const PlanCamera &camera)
{
    const int32_t w = camera.width, h = camera.height;
    // The window side is offset by the view's viewport; the picture's side starts at its origin.
    const int32_t fromX = from == 0 ? camera.viewportX : 0, fromY = from == 0 ? camera.viewportY : 0;
    const int32_t toX = to == 0 ? camera.viewportX : 0, toY = to == 0 ? camera.viewportY : 0;
    // The scissor (the view's rectangle in the window) would cut the copy
    // into the kept picture.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Same size on both sides, so no scaling takes place.
    glBlitFramebuffer(fromX, fromY, fromX + w, fromY + h, toX, toY, toX + w, toY + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // Both read and draw bindings end on the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

void PlanView::KeepPicture(const PlanCamera &camera)
{
    // Tested on first use, not on every frame; GL_VERSION needs the current context.
    if (blit_ == Blit::Unknown) blit_ = CanBlit() ? Blit::Yes : Blit::No;
    if (blit_ == Blit::No) return;
    // A new size needs new storage; the old picture is freed first.
    if (pictureWidth_ != camera.width || pictureHeight_ != camera.height) {
        ReleasePicture();
        glGenFramebuffers(1, &pictureFramebuffer_);
        glGenRenderbuffers(1, &picture_);
        glBindRenderbuffer(GL_RENDERBUFFER, picture_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, camera.width, camera.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, picture_);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // An incomplete framebuffer turns copying off for good; every frame then draws the map.
        if (!complete) {
            ReleasePicture();
            blit_ = Blit::No;
            return;
        }
        pictureWidth_ = camera.width;
        pictureHeight_ = camera.height;
    }
    CopyPicture(0, pictureFramebuffer_, camera);
    // glGetError also returns errors left by earlier calls, so any pending error marks the picture
    // unusable and the map is drawn next frame.
    pictureValid_ = glGetError() == GL_NO_ERROR;
}

void PlanView::DrawPicture(const PlanCamera &camera) { CopyPicture(pictureFramebuffer_, 0, camera); }

void PlanView::ReleasePicture()
{
    // Zero names mean nothing was made.
    if (pictureFramebuffer_) glDeleteFramebuffers(1, &pictureFramebuffer_);
    if (picture_) glDeleteRenderbuffers(1, &picture_);
    picture_ = pictureFramebuffer_ = 0;
    // Zero sizes make the next KeepPicture allocate anew.
    pictureWidth_ = pictureHeight_ = 0;
    pictureValid_ = false;
}

void PlanView::Draw(const Map &map, const PlanCamera &camera, int32_t gridStep, const PlanOverlay &overlay)
{
    // The map geometry is rebuilt only when marked stale.
    if (stale_) Rebuild(map);
    const ViewKey key{camera.centerX, camera.centerY, camera.scale, camera.width, camera.height, gridStep};
    // Any change of centre, scale, size or grid step rebuilds the screen geometry and drops the
    // kept picture.
    if (screenStale_ || !(key == viewKey_)) {
        BuildGrid(camera, gridStep);
        BuildSprites(map, camera);
        viewKey_ = key;
        screenStale_ = false;
        pictureValid_ = false;
        sameViewFrames_ = 0;
    } else {
        // Frames in a row with an unchanged view: the frame of a change draws the map without
        // keeping it, the next draws and keeps it, and later ones copy the picture.
        ++sameViewFrames_;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The panels beside the view keep their pixels.
    glEnable(GL_SCISSOR_TEST);
    glScissor(camera.viewportX, camera.viewportY, camera.width, camera.height);
    glViewport(camera.viewportX, camera.viewportY, camera.width, camera.height);
    // A valid picture replaces fills, grid, walls and sprites in one copy.
    if (pictureValid_) {
        DrawPicture(camera);
    } else {
        DrawMap(camera);
        // While the view moves every frame (panning, zooming) copying the
        // picture would only add to each frame.
        if (sameViewFrames_ >= 1) KeepPicture(camera);
    }

    // Selected and hovered sectors a little brighter.
    SetMapProjection(camera);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The tints reuse the fill triangles, in map units; each sector's range was recorded by
    // Rebuild.
    glVertexPointer(2, GL_FLOAT, 0, fillVertices_.data());
    auto tint = [&](const Ref &ref, uint8_t r, uint8_t g, uint8_t b) {
        // Only sectors in range are tinted; a sector without triangles is skipped.
        if (ref.kind != Kind::Sector || ref.index < 0 || ref.index >= static_cast<int32_t>(sectorFill_.size())) return;
        const auto [first, count] = sectorFill_[ref.index];
        if (count == 0) return;
        // Alpha 70 of 255 lays a faint colour over the fill.
        glColor4ub(r, g, b, 70);
        glDrawArrays(GL_TRIANGLES, first, count);
    };
    for (const Ref &ref : overlay.selection) tint(ref, 255, 150, 30);
    // Hover is tinted after the selection, so it shows on top.
    tint(overlay.hover, 255, 255, 80);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_BLEND);

    SetScreenProjection(camera);
    DrawOverlay(map, camera, overlay);
    // The overlay set widths of 2 and 3; later line drawing starts at 1 again.
    glLineWidth(1);
    // Scissoring stops here, so the panels drawn afterwards are not cut to the view.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace kelvor::tools
