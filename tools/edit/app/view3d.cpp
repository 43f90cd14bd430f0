/*
 * Feeds prism's own drawing from the editor's map and draws outlines of the selection and the
 * hovered surface over what it drew. ToMapData copies the map into a MapData that this class owns,
 * and Update repeats that copy only when the generation changes or prism has not been given the
 * map since Start. Draw points the viewport and scissor at the area and calls DrawView, and
 * DrawHighlight must follow it because it rebuilds the same rounded eye, turns and scale and then
 * switches the scissor off. As a DrawingSource the class answers prism's calls for the map copy,
 * the current sector, tiles and the palette, and a tile the art cannot give becomes a checker.
 */
#include "view3d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/sector_heights.h"

namespace kelvor::tools {

void ToMapData(const kelvor::edit::Map &map, MapData *out)
{
    // Zeroing first leaves every record past the counts, and every field not set below, at zero.
    std::memset(out, 0, sizeof(MapData));
    out->version = map.version;
    out->startX = map.startX;
    out->startY = map.startY;
    // A right shift by 4 divides file units by 16 and rounds toward minus infinity, so -17 becomes
    // -2 and not -1.
    out->startZ = map.startZ >> 4;
    out->startAngle = map.startAngle;
    out->startSector = map.startSector;
    // Records past the capacities are dropped, so the fixed arrays are never overrun.
    out->sectorCount = static_cast<uint16_t>(std::min<size_t>(map.sectors.size(), KELVOR_MAX_SECTORS));
    out->wallCount = static_cast<uint16_t>(std::min<size_t>(map.walls.size(), KELVOR_MAX_WALLS));
    out->spriteCount = static_cast<uint16_t>(std::min<size_t>(map.sprites.size(), KELVOR_MAX_SPRITES));
    for (size_t i = 0; i < out->sectorCount; ++i) {
        out->sectors[i] = map.sectors[i];
        out->sectors[i].ceilingZ >>= 4;
        out->sectors[i].floorZ >>= 4;
    }
    // Walls hold no heights and are copied unchanged.
    std::copy_n(map.walls.begin(), out->wallCount, out->walls);
    for (size_t i = 0; i < out->spriteCount; ++i) {
        out->sprites[i] = map.sprites[i];
        out->sprites[i].z >>= 4;
    }
}

View3D::View3D() : data_(std::make_unique<MapData>()) {}

// Stop does nothing when Start was never called.
View3D::~View3D() { Stop(); }

void View3D::Start(const TileArt *art)
{
    art_ = art;
    kelvor::prism::SetDrawingSource(this);
    kelvor::prism::StartDrawing();
    started_ = true;
    // Clearing prepared_ makes the next Update hand the map to prism even when the generation is
    // unchanged.
    prepared_ = false;
}

void View3D::Stop()
{
    if (!started_) return;
    kelvor::prism::StopDrawing();
    started_ = false;
}

void View3D::Update(const kelvor::edit::Map &map, uint64_t generation)
{
    // Before Start the map is still converted, for Height and the outlines, but prism only
    // receives it once started.
    if (prepared_ && generation == generation_) return;
    ToMapData(map, data_.get());
    generation_ = generation;
    if (started_) {
        kelvor::prism::PrepareMap(*data_);
        prepared_ = true;
    }
}

void View3D::Draw(const Camera3D &camera, int32_t sector, const ViewArea &area)
{
    // The camera is rounded to whole units here, and DrawHighlight rounds it the same way so the
    // outlines match the drawing.
    const int32_t x = static_cast<int32_t>(std::lround(camera.x));
    const int32_t y = static_cast<int32_t>(std::lround(camera.y));
    // Stored before DrawView so CurrentSector reports this sector.
    currentSector_ = sector;
    kelvor::prism::SetStartState(area.width, area.height);
    // The drawing's viewport moved to the area; the panels keep their pixels.
    glViewport(area.left, area.GlBottom(), area.width, area.height);
    glEnable(GL_SCISSOR_TEST);
    // With the scissor on, the clear below touches only the area.
    glScissor(area.left, area.GlBottom(), area.width, area.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Height is passed between x and y, and the mask keeps the angle in 0..2047, so -1 becomes
    // 2047.
    kelvor::prism::DrawView(x, static_cast<int32_t>(std::lround(camera.z)), y, static_cast<int32_t>(std::lround(camera.pitch)),
                    static_cast<int32_t>(std::lround(camera.angle)) & 2047);
}

void View3D::DrawHighlight(const Camera3D &camera, const SurfaceHit &hover, const std::vector<kelvor::edit::Ref> &selection)
{
    // The drawing's own turns and scale, from the same rounded view.
    const int32_t vx = static_cast<int32_t>(std::lround(camera.x));
    const int32_t vy = static_cast<int32_t>(std::lround(camera.y));
    const int32_t vz = static_cast<int32_t>(std::lround(camera.z));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(static_cast<int32_t>(std::lround(camera.pitch)), 1, 0, 0);
    glRotated(-AngleToDegrees(static_cast<int32_t>(std::lround(camera.angle)) & 2047), 0, 1, 0);
    // One sixteenth across and 0.07 upward, the drawing's own scale.
    glScaled(0.0625, 0.0625, 0.07);
    glDisable(GL_TEXTURE_2D);
    // With depth testing off, the outlines show even through walls.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const Eye eye{vx, vy, vz};
    // The selection is drawn first and thicker, and the hovered outline is drawn over it.
    glLineWidth(3);
    glColor3ub(255, 150, 30);
    glBegin(GL_LINES);
    OutlineSelection(selection, eye);
    glEnd();

    glLineWidth(2);
    glColor3ub(255, 255, 80);
    glBegin(GL_LINES);
    Outline(hover, eye);
    glEnd();

    glLineWidth(1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 255);
    // The scissor from Draw ends here, so the panels drawn next are not clipped.
    glDisable(GL_SCISSOR_TEST);
}

// Map y becomes OpenGL's z, and height is measured downward from the eye, so a larger z is drawn
// lower.
void View3D::Vertex(const Eye &eye, double x, double y, double z) { glVertex3d(x - eye.x, eye.z - z, y - eye.y); }

bool View3D::WallEnds(int32_t w, double *x1, double *y1, double *x2, double *y2) const
{
    const MapData &map = *data_;
    // The callers skip a wall whose index or nextPoint lies outside the table.
    if (w < 0 || w >= map.wallCount || map.walls[w].nextPoint < 0 || map.walls[w].nextPoint >= map.wallCount) return false;
    *x1 = map.walls[w].x, *y1 = map.walls[w].y;
    *x2 = map.walls[map.walls[w].nextPoint].x, *y2 = map.walls[map.walls[w].nextPoint].y;
    return true;
}

void View3D::OutlineWall(const SurfaceHit &hit, const Eye &eye) const
{
    const MapData &map = *data_;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A wall seen from no valid sector, such as one outside every sector's range in
    // OutlineSelection, gets no outline.
    if (!WallEnds(hit.index, &x1, &y1, &x2, &y2) || hit.sector < 0 || hit.sector >= map.sectorCount) return;
    const int32_t next = map.walls[hit.index].nextSector;
    // Only a step of a two-sided wall with a valid sector behind it changes the edges.
    const bool stepped = hit.surface != Surface::Wall && next >= 0 && next < map.sectorCount;
    // Top and bottom edges of the part that was picked.
    auto top = [&](double x, double y) {
        // A lower step runs from the far floor down to this floor, an upper step from this ceiling
        // down to the far ceiling, and a plain wall from ceiling to floor.
        return hit.surface == Surface::LowerStep && stepped ? Height(next, false, x, y) : Height(hit.sector, true, x, y);
    };
    auto bottom = [&](double x, double y) {
        return hit.surface == Surface::UpperStep && stepped ? Height(next, true, x, y) : Height(hit.sector, false, x, y);
    };
    const double corners[4][3] = {
        {x1, y1, top(x1, y1)}, {x2, y2, top(x2, y2)}, {x2, y2, bottom(x2, y2)}, {x1, y1, bottom(x1, y1)}};
    for (int i = 0; i < 4; ++i) {
        // The modulo joins the last corner back to the first, which closes the quad.
        const double *from = corners[i], *to = corners[(i + 1) % 4];
        Vertex(eye, from[0], from[1], from[2]);
        Vertex(eye, to[0], to[1], to[2]);
    }
}

void View3D::Outline(const SurfaceHit &hit, const Eye &eye) const
{
    const MapData &map = *data_;
    if (hit.surface == Surface::Wall || hit.surface == Surface::UpperStep || hit.surface == Surface::LowerStep) {
        OutlineWall(hit, eye);
    } else if ((hit.surface == Surface::Floor || hit.surface == Surface::Ceiling) && hit.index >= 0 &&
               hit.index < map.sectorCount) {
        const SectorRecord &s = map.sectors[hit.index];
        const bool ceiling = hit.surface == Surface::Ceiling;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // A negative firstWall ends the loop at once, and each wall's ends take their own heights,
        // so the outline follows slopes.
        for (int32_t w = s.firstWall; w >= 0 && w < s.firstWall + s.wallCount; ++w) {
            if (!WallEnds(w, &x1, &y1, &x2, &y2)) continue;
            Vertex(eye, x1, y1, Height(hit.index, ceiling, x1, y1));
            Vertex(eye, x2, y2, Height(hit.index, ceiling, x2, y2));
        }
    } else if (hit.surface == Surface::Sprite && hit.index >= 0 && hit.index < map.spriteCount) {
        const SpriteRecord &sprite = map.sprites[hit.index];
        // A sprite shows as a cross 64 units wide at its height.
        Vertex(eye, sprite.x - 32, sprite.y, sprite.z);
        Vertex(eye, sprite.x + 32, sprite.y, sprite.z);
        Vertex(eye, sprite.x, sprite.y - 32, sprite.z);
        Vertex(eye, sprite.x, sprite.y + 32, sprite.z);
    }
}

void View3D::OutlineSelection(const std::vector<kelvor::edit::Ref> &selection, const Eye &eye) const
{
    using kelvor::edit::Kind;
    const MapData &map = *data_;
    const int32_t walls = map.wallCount, sectors = map.sectorCount;
    // The selection as the plan view marks it: a sector's floor and ceiling,
    // a wall from its sector's floor to its ceiling, a point as the upright
    // line through it, a sprite's cross.
    std::vector<int32_t> owner;
    // The owner table is built only when a wall or point is selected, the only kinds that read it.
    if (std::any_of(selection.begin(), selection.end(), [](const auto &r) { return r.kind == Kind::Wall || r.kind == Kind::Point; })) {
        owner.assign(static_cast<size_t>(walls), -1);
        for (int32_t s = 0; s < sectors; ++s)
            for (int32_t w = std::max<int32_t>(map.sectors[s].firstWall, 0);
                 w < std::min<int32_t>(map.sectors[s].firstWall + map.sectors[s].wallCount, walls); ++w)
                owner[static_cast<size_t>(w)] = s;
    }
    for (const kelvor::edit::Ref &ref : selection) {
        const bool wall = ref.index >= 0 && ref.index < walls;
        if (ref.kind == Kind::Sector) {
            Outline({Surface::Floor, ref.index}, eye);
            Outline({Surface::Ceiling, ref.index}, eye);
        } else if (ref.kind == Kind::Wall && wall) {
            Outline({Surface::Wall, ref.index, owner[static_cast<size_t>(ref.index)]}, eye);
        } else if (ref.kind == Kind::Point && wall && owner[static_cast<size_t>(ref.index)] >= 0) {
            const int32_t s = owner[static_cast<size_t>(ref.index)];
            const double x = map.walls[ref.index].x, y = map.walls[ref.index].y;
            Vertex(eye, x, y, Height(s, true, x, y));
            Vertex(eye, x, y, Height(s, false, x, y));
        } else if (ref.kind == Kind::Sprite) {
            Outline({Surface::Sprite, ref.index}, eye);
        }
    }
}

double View3D::Height(int32_t sector, bool ceiling, double x, double y) const
{
    // A sector outside the table reads as height 0.
    if (sector < 0 || sector >= data_->sectorCount) return 0;
    // The engine's rule over the same copy the drawing reads.
    const auto whole = [](double v) {
        // Clamping before the cast keeps coordinates far out of range from overflowing int32.
        return static_cast<int32_t>(std::clamp(std::round(v), double{INT32_MIN}, double{INT32_MAX}));
    };
    return ceiling ? kelvor::common::CeilingHeight(*data_, sector, whole(x), whole(y))
                   : kelvor::common::FloorHeight(*data_, sector, whole(x), whole(y));
}

// The whole struct is copied, unused capacity included.
void View3D::CopyMap(MapData &out) { std::memcpy(&out, data_.get(), sizeof(MapData)); }

void View3D::GetTileData(int32_t tile, TileInfo &info)
{
    // Starting from an empty tile means a missing art source or tile leaves no pixels.
    info = TileInfo{};
    if (art_) art_->GetTileData(tile, info);
    if (info.pixels && info.width > 0 && info.height > 0) return;
    // The fallback replaces an unusable buffer, which is released first.
    std::free(info.pixels);
    // A tile the art lacks shows as a plain checker of the palette's lightest
    // and a middle grey, so every surface stays visible.
    uint8_t palette[768];
    GetPalette(palette);
    int32_t light = 0, middle = 0, lightSum = -1, middleDistance = 1 << 30;
    // Only entries 0 to 254 are searched, and strict comparisons keep the lowest index on ties.
    for (int32_t i = 0; i < 255; ++i) {
        const int32_t sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
        if (sum > lightSum) lightSum = sum, light = i;
        // The middle grey is the entry whose R+G+B sum lies nearest 96.
        if (std::abs(sum - 96) < middleDistance) middleDistance = std::abs(sum - 96), middle = i;
    }
    constexpr int32_t kSize = 64;
    info.width = info.height = kSize;
    info.pixels = static_cast<uint8_t *>(std::malloc(kSize * kSize));
    // If allocation fails, the tile is returned as 0 by 0 with no pixels.
    if (!info.pixels) {
        info.width = info.height = 0;
        return;
    }
    // Squares are 16 pixels wide; for example x=20 and y=5 give (1+0)&1 = 1, which is the middle
    // grey.
    for (int32_t x = 0; x < kSize; ++x)
        for (int32_t y = 0; y < kSize; ++y)
            info.pixels[x * kSize + y] = static_cast<uint8_t>(((x / 16 + y / 16) & 1) ? middle : light);
}

void View3D::GetPalette(uint8_t palette[768])
{
    if (art_) {
        art_->GetPalette(palette);
    } else {
        // Without art, a grey ramp is used: entry 0 is black and entry 255 has 63 in each channel.
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i / 3) / 4);
    }
}

}  // namespace kelvor::tools
