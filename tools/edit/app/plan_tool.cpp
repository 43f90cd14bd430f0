/*
 * Turns keys and mouse events over the plan view into camera moves, selection changes and map
 * edits. Update runs once a frame: it stores the pointer in view pixels and picks what lies under
 * it into hover_, which Press, InsertPoint, DeleteSelection, ChangeHeight and AddPoint then read.
 * Perform handles camera, grid and drawing-mode actions itself and hands every other action to
 * PerformEdit. Edits are built by doc_.editor() and applied through doc_.Commit, whose result
 * decides whether the loop or selection is then cleared. Draw packs hover, selection, the loop
 * being drawn and any drag preview into a PlanOverlay for PlanView.
 */
#include "plan_tool.h"

#include <algorithm>
#include <cmath>

namespace kelvor::tools {

using kelvor::platform::InputEvent;

namespace {

// 1024 file units show as 64 in the height message, because ChangeHeight divides by 16; Shift uses
// 16, which shows as 1.
constexpr int32_t kHeightStep = 1024;  // file z units (64 map z units) per height key press
constexpr double kPanStep = 64;        // pixels per arrow key press

}  // namespace

void PlanTool::SetArea(const ViewArea &area)
{
    // The map point at the view's centre stays there.
    area_ = area;
    camera_.width = area.width;
    camera_.height = area.height;
    camera_.viewportX = area.left;
    // glViewport counts rows from the bottom of the window, so the view's bottom edge in those
    // terms is stored rather than area.top.
    camera_.viewportY = area.GlBottom();
}

void PlanTool::Show(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) { camera_.Fit(minX, minY, maxX, maxY); }

void PlanTool::FitMap()
{
    const auto &map = doc_.map();
    // An empty map centres on the origin at 4 map units per pixel.
    if (map.walls.empty()) {
        camera_.centerX = camera_.centerY = 0;
        camera_.scale = 0.25;
        return;
    }
    // The box covers wall points only: sprites and the player start outside it may still fall off
    // screen.
    int32_t minX = map.walls[0].x, maxX = minX, minY = map.walls[0].y, maxY = minY;
    for (const WallRecord &w : map.walls) {
        minX = std::min(minX, w.x), maxX = std::max(maxX, w.x);
        minY = std::min(minY, w.y), maxY = std::max(maxY, w.y);
    }
    Show(minX, minY, maxX, maxY);
}

Point PlanTool::PointerOnMap() const
{
    double x = 0, y = 0;
    camera_.ToMap(pointerX_, pointerY_, &x, &y);
    // Rounded to the nearest whole map unit.
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

// Eight pixels in map units, rounded up: at scale 0.25 that is 32 units, at scale 16 it is
// ceil(0.5) = 1.
int32_t PlanTool::PickRadius() const { return static_cast<int32_t>(std::ceil(8 / camera_.scale)); }

Point PlanTool::Cursor() const
{
    // An existing point near the pointer wins over the grid.
    const auto &map = doc_.map();
    const Point mouse = PointerOnMap();
    // The mask has only the point kind's bit, so walls, sectors and sprites are never picked here.
    const Ref near = kelvor::edit::Pick(map, mouse, PickRadius(), 1u << static_cast<unsigned>(Kind::Point));
    if (near.kind == Kind::Point) return {map.walls[near.index].x, map.walls[near.index].y};
    // With snapping, for example, a grid of 64 puts the cursor on the nearest multiple of 64 as
    // Snap rounds it.
    return snap_ ? kelvor::edit::Snap(mouse, gridStep_) : mouse;
}

std::string PlanTool::Where() const
{
    // pointerX_ and pointerY_ are view-relative, so any negative value or one at or past the size
    // means the pointer is off the view.
    if (pointerX_ < 0 || pointerY_ < 0 || pointerX_ >= area_.width || pointerY_ >= area_.height) return "plan";
    const Point p = Cursor();
    return "x " + std::to_string(p.x) + "  y " + std::to_string(p.y) + "  grid " + std::to_string(gridStep_) +
           (snap_ ? "" : " (free)");
}

void PlanTool::Update(int32_t pointerX, int32_t pointerY)
{
    pointerX_ = pointerX - area_.left;
    pointerY_ = pointerY - area_.top;
    // A pressed record that the map no longer holds, after an edit changed the map under it, must
    // not be dragged or moved on release.
    if (pressed_.kind != Kind::None && !Contains(doc_.map(), pressed_)) {
        pressed_ = Ref{};
        dragging_ = false;
    }
    // While drawing only points are hovered, so a click can start a split from an existing point
    // (AddPoint checks hover_ for a point).
    const unsigned kinds = drawing_ ? 1u << static_cast<unsigned>(Kind::Point) : ~0u;
    // Holds takes window pixels, hence the unshifted arguments; off the view nothing is hovered.
    hover_ = area_.Holds(pointerX, pointerY) ? kelvor::edit::Pick(doc_.map(), PointerOnMap(), PickRadius(), kinds) : Ref{};
}

void PlanTool::Leave()
{
    // Any press, drag or pan in progress is dropped as well; the selection stays.
    drawing_ = false;
    loop_.clear();
    leftDown_ = dragging_ = panning_ = false;
}

void PlanTool::Perform(Action action, bool shift)
{
    // Zoom keys zoom about the pointer's last position in the view, as the wheel does.
    const double zoomX = pointerX_, zoomY = pointerY_;
    switch (action) {
    // PanPixels moves the centre against the pixel delta, so a positive x shows more of the map to
    // the left.
    case Action::PanLeft: camera_.PanPixels(kPanStep, 0); break;
    case Action::PanRight: camera_.PanPixels(-kPanStep, 0); break;
    case Action::PanUp: camera_.PanPixels(0, kPanStep); break;
    case Action::PanDown: camera_.PanPixels(0, -kPanStep); break;
    // 1.25 and 0.8 are reciprocals: one step in and one out return to the same scale unless the
    // clamp cut in.
    case Action::ZoomIn: camera_.ZoomAt(zoomX, zoomY, 1.25); break;
    case Action::ZoomOut: camera_.ZoomAt(zoomX, zoomY, 0.8); break;
    case Action::FinerGrid:
        // Halving stops at 1 (64 becomes 32, 1 stays 1); doubling below stops at 65536.
        gridStep_ = std::max(1, gridStep_ / 2);
        doc_.Say("grid " + std::to_string(gridStep_));
        break;
    case Action::CoarserGrid:
        gridStep_ = std::min(1 << 16, gridStep_ * 2);
        doc_.Say("grid " + std::to_string(gridStep_));
        break;
    case Action::ToggleSnap:
        snap_ = !snap_;
        doc_.Say(snap_ ? "snapping on" : "snapping off");
        break;
    case Action::FitMap: FitMap(); break;
    case Action::ToggleDraw:
        drawing_ = !drawing_;
        loop_.clear();
        doc_.Say(drawing_ ? "drawing: click the points of a loop" : "drawing stopped");
        break;
    case Action::TakeBackPoint:
        if (drawing_ && !loop_.empty()) loop_.pop_back();
        break;
    case Action::CloseLoop:
        // Fewer than three points cannot close; Shift makes the inside a new sector.
        if (drawing_ && loop_.size() >= 3) FinishLoop(shift);
        break;
    case Action::Escape:
        // Escape first ends drawing, which also drops the loop; only when not drawing does it
        // clear the selection.
        if (drawing_) Perform(Action::ToggleDraw, false);
        else doc_.Select({});
        break;
    default: PerformEdit(action, shift); break;
    }
}

void PlanTool::PerformEdit(Action action, bool shift)
{
    // Up moves by a negative delta, so a smaller z is higher; Shift gives the fine step.
    const int32_t step = shift ? 16 : kHeightStep;
    switch (action) {
    case Action::InsertPoint: InsertPoint(); break;
    case Action::Delete: DeleteSelection(); break;
    case Action::Join: {
        const std::vector<int32_t> sectors = doc_.Selected(Kind::Sector);
        // Joining needs exactly two selected sectors, no more and no fewer.
        if (sectors.size() != 2) {
            doc_.Say("join: select two sectors");
            break;
        }
        // The selection is cleared only when the join was committed.
        if (doc_.Commit(doc_.editor().JoinSectors(sectors[0], sectors[1]), "sectors joined")) doc_.Select({});
        break;
    }
    case Action::PlaceSprite: PlaceSprite(); break;
    case Action::PlaceStart: PlaceStart(); break;
    case Action::FloorUp: ChangeHeight(-step, false); break;
    case Action::FloorDown: ChangeHeight(step, false); break;
    case Action::CeilingUp: ChangeHeight(-step, true); break;
    case Action::CeilingDown: ChangeHeight(step, true); break;
    case Action::PasteSectors: doc_.PasteSectors(Cursor()); break;
    default: break;
    }
}

void PlanTool::FinishLoop(bool insideAsSector)
{
    // Stays -1 unless DrawSector made a sector; the message then reports an inner loop instead.
    int32_t created = -1;
    const kelvor::edit::Result result = doc_.editor().DrawSector(
        loop_, insideAsSector ? kelvor::edit::DrawMode::NewSectorInside : kelvor::edit::DrawMode::Auto, &created);
    // On a failed commit the loop is kept as drawn, so points can be taken back or added.
    if (!doc_.Commit(result, created >= 0 ? "new sector " + std::to_string(created) : "new inner loop")) return;
    loop_.clear();
    doc_.Select({});
    if (created >= 0) doc_.Select({{Kind::Sector, created}});
}

bool PlanTool::TrySplit(Point a, Point b)
{
    // A line from a point of a sector to another of its points, inside it.
    kelvor::edit::SplitLine split;
    // FindSplitLine only tests the line; if it is no split, or the commit fails, false lets
    // AddPoint keep the click as a loop point.
    if (!kelvor::edit::FindSplitLine(doc_.map(), {a, b}, &split)) return false;
    const bool ok = doc_.Commit(doc_.editor().SplitAlong({a, b}), "split sector " + std::to_string(split.sector));
    if (ok) doc_.Select({});
    return ok;
}

void PlanTool::InsertPoint()
{
    // Needs a hovered wall; the selection plays no part.
    if (hover_.kind != Kind::Wall) {
        doc_.Say("insert: point at a wall");
        return;
    }
    // Where the wall passes nearest the pointer.
    if (doc_.Commit(doc_.editor().InsertPointNear(hover_.index, PointerOnMap()), "point inserted")) doc_.Select({});
}

void PlanTool::DeleteSelection()
{
    std::vector<Ref> targets = doc_.selection();
    // With nothing selected, the hovered record is deleted instead.
    if (targets.empty() && hover_.kind != Kind::None) targets.push_back(hover_);
    if (targets.empty()) {
        doc_.Say("delete: nothing selected");
        return;
    }
    std::vector<int32_t> sectors, sprites;
    for (const Ref &r : targets) {
        if (r.kind == Kind::Sector) sectors.push_back(r.index);
        if (r.kind == Kind::Sprite) sprites.push_back(r.index);
    }
    // One kind at a time: indexes shift after each deletion.
    auto &editor = doc_.editor();
    // Sectors win, then sprites; otherwise only the first target is deleted, and only if it is a
    // point or a wall. The selection is cleared whatever happened.
    if (!sectors.empty())
        doc_.Commit(editor.DeleteSectors(sectors), "deleted " + std::to_string(sectors.size()) + " sector(s)");
    else if (!sprites.empty())
        doc_.Commit(editor.DeleteSprites(sprites), "deleted " + std::to_string(sprites.size()) + " sprite(s)");
    else if (targets.front().kind == Kind::Point)
        doc_.Commit(editor.DeletePoint(targets.front().index), "deleted a point");
    else if (targets.front().kind == Kind::Wall)
        doc_.Commit(editor.DeleteWall(targets.front().index), "deleted a wall");
    doc_.Select({});
}

void PlanTool::ChangeHeight(int32_t delta, bool ceiling)
{
    std::vector<Ref> sectors;
    // Selected sectors come first; the hovered sector is used only when none is selected.
    for (int32_t s : doc_.Selected(Kind::Sector)) sectors.push_back({Kind::Sector, s});
    if (sectors.empty() && hover_.kind == Kind::Sector) sectors.push_back(hover_);
    if (sectors.empty()) {
        doc_.Say("select sectors first");
        return;
    }
    // Each sector moves by delta from its own height, in one edit.
    doc_.Commit(doc_.editor().AdjustSurfaces(kelvor::edit::SurfacesOf(sectors, ceiling), kelvor::edit::Property::Height, delta),
                std::string(ceiling ? "ceiling" : "floor") + (delta < 0 ? " raised by " : " lowered by ") +
                    std::to_string(std::abs(delta) >> 4));
}

void PlanTool::PlaceSprite()
{
    const Point at = Cursor();
    const auto &map = doc_.map();
    const int32_t sector = kelvor::edit::SectorAt(map, at);
    // The sprite stands on the floor of the sector under the cursor, or at z 0 outside every
    // sector.
    SpriteRecord sprite = kelvor::edit::NewSprite(at, sector >= 0 ? map.sectors[sector].floorZ : 0);
    // 1536 of the 2048 angle units per turn: three quarters of a turn.
    sprite.angle = 1536;
    int32_t created = -1;
    const kelvor::edit::Result result = doc_.editor().AddSprite(sprite, &created);
    if (doc_.Commit(result, "sprite " + std::to_string(created))) doc_.Select({{Kind::Sprite, created}});
}

void PlanTool::PlaceStart()
{
    const Point at = Cursor();
    const auto &map = doc_.map();
    const int32_t sector = kelvor::edit::SectorAt(map, at);
    // Outside every sector the start keeps its current z; its angle is always kept.
    const int32_t z = sector >= 0 ? map.sectors[sector].floorZ : map.startZ;
    doc_.Commit(doc_.editor().SetStart(at, z, map.startAngle), "player start moved");
}

// ---- Mouse ------------------------------------------------------------------

void PlanTool::Mouse(const InputEvent &event)
{
    // View-relative position, and its change since the last event, used for panning.
    const int32_t x = event.x - area_.left, y = event.y - area_.top;
    const int32_t dx = x - pointerX_, dy = y - pointerY_;
    pointerX_ = x;
    pointerY_ = y;
    switch (event.kind) {
    // The wheel count is an exponent: 2 clicks zoom by 1.5625, -1 by 0.8.
    case InputEvent::kWheel: camera_.ZoomAt(x, y, std::pow(1.25, event.wheel)); break;
    case InputEvent::kMouseDown: Press(event); break;
    case InputEvent::kMouseUp: Release(event); break;
    case InputEvent::kMouseMove:
        if (panning_) camera_.PanPixels(dx, dy);
        // A drag begins once the pointer moves more than 3 pixels on either axis, and only for a
        // pressed point or sprite; pressing a wall or sector never drags.
        if (leftDown_ && !dragging_ && (std::abs(x - downX_) > 3 || std::abs(y - downY_) > 3))
            dragging_ = pressed_.kind == Kind::Point || pressed_.kind == Kind::Sprite;
        break;
    default: break;
    }
}

void PlanTool::Press(const InputEvent &event)
{
    // Middle and right buttons pan; other buttons than these and the left are ignored.
    if (event.button == 2 || event.button == 3) {
        panning_ = true;
        return;
    }
    if (event.button != 1) return;
    // While drawing, a left click adds a point and records no press, so Release ignores it.
    if (drawing_) {
        AddPoint(event.shift);
        return;
    }
    leftDown_ = true;
    dragging_ = false;
    downX_ = pointerX_;
    downY_ = pointerY_;
    // The press takes what Update last picked, not a fresh pick at the event's position.
    pressed_ = hover_;
}

void PlanTool::AddPoint(bool shift)
{
    const Point at = Cursor();
    // Clicking the first point again with three or more points closes the loop, Shift choosing a
    // new sector inside.
    if (loop_.size() >= 3 && at == loop_.front()) {
        FinishLoop(shift);
        return;
    }
    // A line from a point of a sector to another of its points splits it.
    if (loop_.size() == 1 && hover_.kind == Kind::Point && TrySplit(loop_.front(), at)) {
        loop_.clear();
        return;
    }
    // A second click at the same cursor position adds no duplicate point.
    if (loop_.empty() || !(loop_.back() == at)) loop_.push_back(at);
}

void PlanTool::Release(const InputEvent &event)
{
    if (event.button == 2 || event.button == 3) {
        panning_ = false;
        return;
    }
    // Releases with no left press recorded, such as after a click in drawing mode, do nothing.
    if (event.button != 1 || !leftDown_) return;
    leftDown_ = false;
    if (dragging_) {
        dragging_ = false;
        // The drop point snaps to the grid only, not to nearby points as Cursor does.
        const Point to = snap_ ? kelvor::edit::Snap(PointerOnMap(), gridStep_) : PointerOnMap();
        auto &editor = doc_.editor();
        if (pressed_.kind == Kind::Point)
            doc_.Commit(editor.MovePoint(pressed_.index, to), "point moved");
        else if (Contains(doc_.map(), pressed_))
            doc_.Commit(editor.MoveSprite(pressed_.index, to, doc_.map().sprites[pressed_.index].z), "sprite moved");
        return;
    }
    // A click without a drag: Shift toggles the pressed record, otherwise it becomes the whole
    // selection.
    if (event.shift) {
        doc_.Toggle(pressed_);
    } else {
        doc_.Select({});
        doc_.Add(pressed_);
    }
}

// ---- Drawing ------------------------------------------------------------------

void PlanTool::Draw(const Camera3D &camera3d)
{
    PlanOverlay overlay;
    overlay.hover = hover_;
    overlay.selection = doc_.selection();
    overlay.drawingActive = drawing_;
    overlay.drawing = loop_;
    overlay.cursor = Cursor();
    // The crosshair shows only while drawing.
    overlay.showCursor = drawing_;
    overlay.camera = {camera3d.x, camera3d.y, camera3d.angle};
    // The preview uses the same snapping as Release, so what is shown is where the drop lands.
    if (dragging_) {
        overlay.dragTo = snap_ ? kelvor::edit::Snap(PointerOnMap(), gridStep_) : PointerOnMap();
        if (pressed_.kind == Kind::Point) overlay.dragWall = pressed_.index;
        if (pressed_.kind == Kind::Sprite) overlay.dragSprite = pressed_.index;
    }
    // Any document change since the last draw marks the view's cached map geometry out of date.
    if (doc_.generation() != drawnGeneration_) {
        view_.Invalidate();
        drawnGeneration_ = doc_.generation();
    }
    view_.Draw(doc_.map(), camera_, gridStep_, overlay);
}

}  // namespace kelvor::tools
