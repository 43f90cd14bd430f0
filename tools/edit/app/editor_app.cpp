// The editor window: frame loop, input, plan and 3D views, files and test
// play. The panels are in editor_panels.cpp.
#include "editor_app.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "editor_window.h"
#include "imgui.h"
#include "platform/atomic_file.h"
#include "platform/process.h"

// The PNG encoder of Debian's stb library (declared in its implementation
// part only).
extern "C" unsigned char *stbi_write_png_to_mem(const unsigned char *pixels, int stride, int x, int y, int n,
                                                int *length);

namespace kelvor::tools {

const char kKeyTable[] =
    "Everywhere\n"
    "  Tab                 switch between the plan view and the 3D view\n"
    "  Ctrl+Z              undo\n"
    "  Ctrl+Y, Ctrl+Shift+Z  redo\n"
    "  Ctrl+C              copy the selected sectors with their sprites\n"
    "  Ctrl+V              paste them at the pointer (plan view)\n"
    "  Ctrl+S              save (asks first when the map has problems)\n"
    "  F5                  test play: save to a temporary file and start tarvik --map on it\n"
    "  F1                  show or hide this table\n"
    "Plan view\n"
    "  left click          select what is highlighted; Shift+click adds or removes it\n"
    "  left drag           move a point (every wall that meets there) or a sprite\n"
    "  right or middle drag, arrows   pan\n"
    "  wheel, = and -      zoom about the pointer\n"
    "  [ and ]             halve or double the grid step\n"
    "  G                   snapping to the grid on or off\n"
    "  F                   fit the map in the window\n"
    "  D                   draw: click the points of a loop; the first point again\n"
    "                      or Enter closes it (Shift: a new sector inside the one\n"
    "                      around it, not a pillar or hole); a line from a point of\n"
    "                      a sector to another of its points splits the sector;\n"
    "                      Backspace takes the last point back, Escape stops\n"
    "  I, Insert           insert a point on the highlighted wall at the pointer\n"
    "  Delete              delete the selection, or what is highlighted\n"
    "  J                   join the two selected sectors\n"
    "  S                   put a sprite at the pointer\n"
    "  P                   put the player start at the pointer\n"
    "  Page Up, Page Down  raise or lower the floor of the selected sectors by 64\n"
    "                      map z units (Shift: 1; Ctrl: the ceiling)\n"
    "3D view\n"
    "  W, S, A, D          move forward, back, left, right (Shift: faster)\n"
    "  R, F                move up, down\n"
    "  arrows, right drag  turn and look up or down\n"
    "  left click          select what the surface belongs to (Shift: add it)\n"
    "  for the surface under the pointer (floor, ceiling, wall, step, sprite):\n"
    "  Page Up, Page Down  raise or lower it by 64 map z units (Shift: 1); a step\n"
    "                      moves the neighbour's floor or ceiling\n"
    "  [ and ]             slope of a floor or ceiling\n"
    "  - and =             shade: darker, lighter\n"
    "  , and .             palette number down, up\n"
    "  Shift+arrows        panning\n"
    "  Ctrl+arrows         repeat (walls and sprites)\n"
    "  T                   tile browser: the tile clicked goes to the surface\n";


using kelvor::edit::Property;

namespace {

constexpr int32_t kHeightStep = 1024;  // file z units (64 map z units) per height key press
constexpr int32_t kSlopeStep = 256;

}  // namespace

bool Contains(const kelvor::edit::Map &map, const Ref &r)
{
    const size_t count = r.kind == Kind::Sector   ? map.sectors.size()
                         : r.kind == Kind::Sprite ? map.sprites.size()
                                                  : map.walls.size();
    return r.index >= 0 && static_cast<size_t>(r.index) < count;
}

std::string SurfaceName(Surface s)
{
    switch (s) {
    case Surface::Floor: return "floor";
    case Surface::Ceiling: return "ceiling";
    case Surface::Wall: return "wall";
    case Surface::UpperStep: return "upper step";
    case Surface::LowerStep: return "lower step";
    case Surface::Sprite: return "sprite";
    default: return "nothing";
    }
}


// ---- Document ------------------------------------------------------------

void EditorApp::Changed()
{
    ++generation_;
    planView_.Invalidate();
}

void EditorApp::Commit(const kelvor::edit::Result &result, const std::string &done)
{
    if (!result.ok) {
        status_ = result.message.empty() ? "refused" : result.message;
        return;
    }
    status_ = done;
    Changed();
}

void EditorApp::RefreshProblems()
{
    if (problemsGeneration_ == generation_) return;
    problems_ = editor_.Check();
    problemsGeneration_ = generation_;
}

bool EditorApp::Save(const std::string &path, bool force)
{
    if (path.empty()) {
        askName_ = true;  // the file name first, then the save
        return false;
    }
    RefreshProblems();
    if (!problems_.empty() && !force) {
        askSave_ = true;
        askSavePath_ = path;
        return false;
    }
    std::string error;
    if (!kelvor::edit::SaveMap(path, editor_.map(), &error)) {
        status_ = "not saved: " + error;
        return false;
    }
    path_ = path;
    editor_.MarkSaved();
    status_ = "saved " + path;
    return true;
}

void EditorApp::TestPlay()
{
    if (kelvor::platform::ProcessRunning(playing_)) {
        status_ = "the game is still running";
        return;
    }
    const std::string directory = kelvor::platform::ExecutableDirectory();
    const std::string tarvik = (std::filesystem::path(directory) / "tarvik").string();
    // One file per session, written again for each play and removed at the
    // end (the game reads it once, at its start).
    if (playFile_.empty())
        playFile_ = (std::filesystem::temp_directory_path() /
                     ("kelvor-edit-play-" + std::to_string(std::random_device{}()) + ".map"))
                        .string();
    const std::string &file = playFile_;
    std::string error;
    if (!kelvor::edit::SaveMap(file, editor_.map(), &error)) {
        status_ = "test play: " + error;
        return;
    }
    playing_ = kelvor::platform::StartProcess(tarvik, {"--map", file}, &error);
    status_ = playing_ ? "test play: tarvik --map " + file : "test play: " + error;
}

// ---- Input -----------------------------------------------------------------

Point EditorApp::MouseMap() const
{
    double x = 0, y = 0;
    camera_.ToMap(mouseX_, mouseY_, &x, &y);
    return {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
}

Point EditorApp::Cursor() const
{
    // An existing point near the pointer wins over the grid.
    const Point mouse = MouseMap();
    const int32_t radius = static_cast<int32_t>(std::ceil(8 / camera_.scale));
    const Ref near = kelvor::edit::Pick(editor_.map(), mouse, radius, 1u << static_cast<unsigned>(Kind::Point));
    if (near.kind == Kind::Point) return {editor_.map().walls[near.index].x, editor_.map().walls[near.index].y};
    return snap_ ? kelvor::edit::Snap(mouse, gridStep_) : mouse;
}

void EditorApp::UpdateHover()
{
    // What an undo or a deletion took away leaves the selection.
    const auto &map = editor_.map();
    std::erase_if(selection_, [&](const Ref &r) { return !Contains(map, r); });
    if (pressed_.kind != Kind::None && !Contains(map, pressed_)) {
        pressed_ = Ref{};
        dragging_ = false;
    }
    if (!plan_) return;
    const int32_t radius = static_cast<int32_t>(std::ceil(8 / camera_.scale));
    const unsigned kinds = drawing_ ? 1u << static_cast<unsigned>(Kind::Point) : ~0u;
    hover_ = kelvor::edit::Pick(editor_.map(), MouseMap(), radius, kinds);
}

void EditorApp::StepScript()
{
    // A key goes up the frame after it went down, so that the panels see it
    // pressed too.
    if (keyUp_) {
        window_.InjectKey(keyUp_->key, keyUp_->character, keyUp_->ctrl, keyUp_->shift, keyUp_->alt, false);
        keyUp_.reset();
        return;
    }
    if (scriptAt_ >= script_.size()) return;
    if (scriptWait_ > 0) {
        --scriptWait_;
        return;
    }
    const ScriptStep &step = script_[scriptAt_++];
    switch (step.kind) {
    case ScriptStep::kMove: window_.InjectMouseMove(step.x, step.y); break;
    case ScriptStep::kButton: window_.InjectMouseButton(step.button, step.down); break;
    case ScriptStep::kWheel: window_.InjectWheel(static_cast<float>(step.count)); break;
    case ScriptStep::kKey:
        window_.InjectKey(step.key, step.character, step.ctrl, step.shift, step.alt, true);
        keyUp_ = step;
        break;
    case ScriptStep::kHold: window_.InjectModifiers(step.ctrl, step.shift, step.alt); break;
    case ScriptStep::kWait: scriptWait_ = std::max(0, step.count - 1); break;
    case ScriptStep::kScreenshot: screenshot_ = step.file; break;
    case ScriptStep::kQuit: quit_ = true; break;
    }
}

void EditorApp::HandleCommonKey(const InputEvent &event, bool *handled)
{
    *handled = true;
    const bool ctrl = event.ctrl;
    if (event.key == Key::kTab) {
        plan_ = !plan_;
        drawing_ = false;
        loop_.clear();
        if (!plan_ && !cameraPlaced_) {
            const auto &map = editor_.map();
            camera3d_.x = map.startX;
            camera3d_.y = map.startY;
            // Eye height above the floor under the start.
            const int32_t sector = kelvor::edit::SectorAt(map, {map.startX, map.startY});
            const int32_t floor = sector >= 0 ? map.sectors[sector].floorZ : map.startZ;
            camera3d_.z = (floor >> 4) - 512;
            camera3d_.angle = map.startAngle & 2047;
            cameraPlaced_ = true;
        }
        status_ = plan_ ? "plan view" : "3D view";
    } else if (event.key == Key::kF1) {
        keyTable_ = !keyTable_;
    } else if (event.key == Key::kF5) {
        TestPlay();
    } else if (ctrl && event.key == Key::kCharacter && event.character == 'z' && !event.shift) {
        const std::string name = editor_.UndoName();
        Commit(editor_.Undo(), "undone: " + name);
        selection_.clear();
    } else if (ctrl && event.key == Key::kCharacter &&
               (event.character == 'y' || (event.character == 'z' && event.shift))) {
        const std::string name = editor_.RedoName();
        Commit(editor_.Redo(), "redone: " + name);
        selection_.clear();
    } else if (ctrl && event.key == Key::kCharacter && event.character == 's') {
        Save(path_, false);
    } else if (ctrl && event.key == Key::kCharacter && event.character == 'c') {
        std::vector<int32_t> sectors;
        for (const Ref &r : selection_)
            if (r.kind == Kind::Sector) sectors.push_back(r.index);
        if (sectors.empty()) {
            status_ = "copy: select sectors first";
        } else {
            clipboard_ = editor_.Copy(sectors);
            status_ = "copied " + std::to_string(sectors.size()) + " sector(s)";
        }
    } else if (ctrl && event.key == Key::kCharacter && event.character == 'v') {
        if (clipboard_.empty()) {
            status_ = "paste: nothing copied";
        } else if (plan_) {
            // The copied sectors' first point lands on the pointer.
            const WallRecord &first = clipboard_.walls.front();
            const Point at = Cursor();
            int32_t created = -1;
            Commit(editor_.Paste(clipboard_, {at.x - first.x, at.y - first.y}, &created), "pasted");
            selection_.clear();
            for (size_t i = 0; created >= 0 && i < clipboard_.sectors.size(); ++i)
                selection_.push_back({Kind::Sector, created + static_cast<int32_t>(i)});
        }
    } else {
        *handled = false;
    }
}

void EditorApp::HandleEvent(const InputEvent &event)
{
    if (event.kind == InputEvent::kQuit) {
        // Closing the window with unsaved changes asks first.
        if (editor_.Modified()) askQuit_ = true;
        else quit_ = true;
        return;
    }
    if (event.kind == InputEvent::kMouseMove || event.kind == InputEvent::kMouseDown ||
        event.kind == InputEvent::kMouseUp || event.kind == InputEvent::kWheel) {
        const int32_t dx = event.x - mouseX_, dy = event.y - mouseY_;
        mouseX_ = event.x;
        mouseY_ = event.y;
        // A drag that started in a view keeps going over the panels.
        const bool captured = leftDown_ || panning_ || looking_;
        if (event.forPanels && !captured && event.kind != InputEvent::kMouseUp) return;
        if (plan_) {
            if (event.kind == InputEvent::kMouseMove && panning_) camera_.PanPixels(dx, dy);
            HandlePlanMouse(event);
        } else {
            if (event.kind == InputEvent::kMouseMove && looking_) {
                camera3d_.angle = std::fmod(camera3d_.angle + dx * 2.0 + 2048, 2048);
                camera3d_.pitch = std::clamp(camera3d_.pitch + dy * 0.3, -80.0, 80.0);
            }
            Handle3DMouse(event);
        }
        return;
    }
    if (event.kind != InputEvent::kKeyDown || event.forPanels) return;
    if (askSave_ || askQuit_ || askName_) return;  // the question's own keys
    if (tileBrowser_) {
        if (event.key == Key::kEscape) tileBrowser_ = false;
        return;
    }
    bool handled = false;
    HandleCommonKey(event, &handled);
    if (handled) return;
    if (plan_) HandlePlanKey(event);
    else Handle3DKey(event);
}

void EditorApp::FinishLoop(bool insideAsSector)
{
    int32_t created = -1;
    const kelvor::edit::Result result = editor_.DrawSector(
        loop_, insideAsSector ? kelvor::edit::DrawMode::NewSectorInside : kelvor::edit::DrawMode::Auto, &created);
    Commit(result, created >= 0 ? "new sector " + std::to_string(created) : "new inner loop");
    if (result.ok) {
        loop_.clear();
        selection_.clear();
        if (created >= 0) selection_.push_back({Kind::Sector, created});
    }
}

bool EditorApp::TrySplit(Point a, Point b)
{
    // A line from a point of a sector to another of its points, inside it.
    kelvor::edit::SplitLine split;
    if (!kelvor::edit::FindSplitLine(editor_.map(), {a, b}, &split)) return false;
    const kelvor::edit::Result result = editor_.SplitAlong({a, b});
    Commit(result, "split sector " + std::to_string(split.sector));
    if (result.ok) selection_.clear();
    return result.ok;
}

void EditorApp::DeleteSelection()
{
    std::vector<Ref> targets = selection_;
    if (targets.empty() && hover_.kind != Kind::None) targets.push_back(hover_);
    if (targets.empty()) {
        status_ = "delete: nothing selected";
        return;
    }
    std::vector<int32_t> sectors, sprites;
    for (const Ref &r : targets) {
        if (r.kind == Kind::Sector) sectors.push_back(r.index);
        if (r.kind == Kind::Sprite) sprites.push_back(r.index);
    }
    // One kind at a time: indexes shift after each deletion.
    if (!sectors.empty()) {
        Commit(editor_.DeleteSectors(sectors), "deleted " + std::to_string(sectors.size()) + " sector(s)");
    } else if (!sprites.empty()) {
        Commit(editor_.DeleteSprites(sprites), "deleted " + std::to_string(sprites.size()) + " sprite(s)");
    } else if (targets.front().kind == Kind::Point) {
        Commit(editor_.DeletePoint(targets.front().index), "deleted a point");
    } else if (targets.front().kind == Kind::Wall) {
        Commit(editor_.DeleteWall(targets.front().index), "deleted a wall");
    }
    selection_.clear();
}

void EditorApp::ChangeHeight(int32_t delta, bool ceiling)
{
    std::vector<Ref> sectors;
    for (const Ref &r : selection_)
        if (r.kind == Kind::Sector) sectors.push_back(r);
    if (sectors.empty() && hover_.kind == Kind::Sector) sectors.push_back(hover_);
    if (sectors.empty()) {
        status_ = "select sectors first";
        return;
    }
    // Each sector moves by delta from its own height, in one edit.
    Commit(editor_.AdjustSurfaces(kelvor::edit::SurfacesOf(sectors, ceiling), kelvor::edit::Property::Height, delta),
           std::string(ceiling ? "ceiling" : "floor") + (delta < 0 ? " raised by " : " lowered by ") +
               std::to_string(std::abs(delta) >> 4));
}

void EditorApp::HandlePlanKey(const InputEvent &event)
{
    const auto ch = event.key == Key::kCharacter ? event.character : 0;
    if (drawing_) {
        if (event.key == Key::kEscape) {
            drawing_ = false;
            loop_.clear();
            status_ = "drawing stopped";
            return;
        }
        if (event.key == Key::kBackspace) {
            if (!loop_.empty()) loop_.pop_back();
            return;
        }
        if (event.key == Key::kEnter && loop_.size() >= 3) {
            FinishLoop(event.shift);
            return;
        }
    }
    if (event.key == Key::kEscape) {
        selection_.clear();
        return;
    }
    const double panStep = 64;
    switch (event.key) {
    case Key::kLeft: camera_.PanPixels(panStep, 0); return;
    case Key::kRight: camera_.PanPixels(-panStep, 0); return;
    case Key::kUp: camera_.PanPixels(0, panStep); return;
    case Key::kDown: camera_.PanPixels(0, -panStep); return;
    case Key::kDelete: DeleteSelection(); return;
    case Key::kInsert: break;
    case Key::kPageUp: ChangeHeight(-(event.shift ? 16 : kHeightStep), event.ctrl); return;
    case Key::kPageDown: ChangeHeight(event.shift ? 16 : kHeightStep, event.ctrl); return;
    default: break;
    }
    if (event.ctrl) return;
    if (ch == '=' || ch == '+') camera_.ZoomAt(mouseX_, mouseY_, 1.25);
    else if (ch == '-') camera_.ZoomAt(mouseX_, mouseY_, 0.8);
    else if (ch == '[') gridStep_ = std::max(1, gridStep_ / 2), status_ = "grid " + std::to_string(gridStep_);
    else if (ch == ']') gridStep_ = std::min(1 << 16, gridStep_ * 2), status_ = "grid " + std::to_string(gridStep_);
    else if (ch == 'g') snap_ = !snap_, status_ = snap_ ? "snapping on" : "snapping off";
    else if (ch == 'f') {
        const auto &map = editor_.map();
        if (!map.walls.empty()) {
            int32_t minX = map.walls[0].x, maxX = minX, minY = map.walls[0].y, maxY = minY;
            for (const WallRecord &w : map.walls) {
                minX = std::min(minX, w.x), maxX = std::max(maxX, w.x);
                minY = std::min(minY, w.y), maxY = std::max(maxY, w.y);
            }
            camera_.Fit(minX, minY, maxX, maxY);
        }
    } else if (ch == 'd') {
        drawing_ = !drawing_;
        loop_.clear();
        status_ = drawing_ ? "drawing: click the points of a loop" : "drawing stopped";
    } else if (ch == 'i' || event.key == Key::kInsert) {
        if (hover_.kind != Kind::Wall) {
            status_ = "insert: point at a wall";
            return;
        }
        // At the point of the wall nearest the pointer.
        Commit(editor_.InsertPointNear(hover_.index, MouseMap()), "point inserted");
        selection_.clear();
    } else if (ch == 'j') {
        std::vector<int32_t> sectors;
        for (const Ref &r : selection_)
            if (r.kind == Kind::Sector) sectors.push_back(r.index);
        if (sectors.size() != 2) {
            status_ = "join: select two sectors";
            return;
        }
        Commit(editor_.JoinSectors(sectors[0], sectors[1]), "sectors joined");
        selection_.clear();
    } else if (ch == 's') {
        const Point at = Cursor();
        const int32_t sector = kelvor::edit::SectorAt(editor_.map(), at);
        SpriteRecord sprite = kelvor::edit::NewSprite(at, sector >= 0 ? editor_.map().sectors[sector].floorZ : 0);
        sprite.angle = 1536;
        int32_t created = -1;
        const kelvor::edit::Result result = editor_.AddSprite(sprite, &created);
        Commit(result, "sprite " + std::to_string(created));
        if (created >= 0) selection_ = {{Kind::Sprite, created}};
    } else if (ch == 'p') {
        const Point at = Cursor();
        const int32_t sector = kelvor::edit::SectorAt(editor_.map(), at);
        const int32_t z = sector >= 0 ? editor_.map().sectors[sector].floorZ : editor_.map().startZ;
        Commit(editor_.SetStart(at, z, editor_.map().startAngle), "player start moved");
    }
}

void EditorApp::HandlePlanMouse(const InputEvent &event)
{
    switch (event.kind) {
    case InputEvent::kWheel:
        camera_.ZoomAt(event.x, event.y, std::pow(1.25, event.wheel));
        return;
    case InputEvent::kMouseDown:
        if (event.button == 2 || event.button == 3) {
            panning_ = true;
            return;
        }
        if (event.button != 1) return;
        if (drawing_) {
            const Point at = Cursor();
            if (loop_.size() >= 3 && at == loop_.front()) {
                FinishLoop(event.shift);
                return;
            }
            // A line from a point of a sector to another of its points splits it.
            if (loop_.size() == 1 && hover_.kind == Kind::Point && TrySplit(loop_.front(), at)) {
                loop_.clear();
                return;
            }
            if (loop_.empty() || !(loop_.back() == at)) loop_.push_back(at);
            return;
        }
        leftDown_ = true;
        dragging_ = false;
        downX_ = event.x;
        downY_ = event.y;
        pressed_ = hover_;
        return;
    case InputEvent::kMouseMove:
        if (leftDown_ && !dragging_ && (std::abs(event.x - downX_) > 3 || std::abs(event.y - downY_) > 3))
            dragging_ = pressed_.kind == Kind::Point || pressed_.kind == Kind::Sprite;
        return;
    case InputEvent::kMouseUp:
        if (event.button == 2 || event.button == 3) {
            panning_ = false;
            return;
        }
        if (event.button != 1 || !leftDown_) return;
        leftDown_ = false;
        if (dragging_) {
            dragging_ = false;
            const Point to = snap_ ? kelvor::edit::Snap(MouseMap(), gridStep_) : MouseMap();
            if (pressed_.kind == Kind::Point) {
                Commit(editor_.MovePoint(pressed_.index, to), "point moved");
            } else if (pressed_.index < static_cast<int32_t>(editor_.map().sprites.size())) {
                const SpriteRecord &sprite = editor_.map().sprites[pressed_.index];
                Commit(editor_.MoveSprite(pressed_.index, to, sprite.z), "sprite moved");
            }
            return;
        }
        if (event.shift) {
            if (pressed_.kind == Kind::None) return;
            auto found = std::find(selection_.begin(), selection_.end(), pressed_);
            if (found != selection_.end()) selection_.erase(found);
            else selection_.push_back(pressed_);
        } else {
            selection_.clear();
            if (pressed_.kind != Kind::None) selection_.push_back(pressed_);
        }
        return;
    default:
        return;
    }
}

void EditorApp::Adjust3D(kelvor::edit::Property property, int32_t step)
{
    if (hit_.surface == Surface::None) {
        status_ = "point at a surface";
        return;
    }
    const kelvor::edit::SurfaceRef target{hit_.surface, hit_.index, hit_.sector};
    const kelvor::edit::Result result = editor_.AdjustSurfaces({target}, property, step);
    Ref record;
    std::string field;
    int64_t value = 0;
    if (kelvor::edit::PropertyField(editor_.map(), target, property, &record, &field))
        kelvor::edit::GetField(editor_.map(), record, field, &value);
    Commit(result, field + " " + std::to_string(value));
}

void EditorApp::Handle3DKey(const InputEvent &event)
{
    const int32_t ch = event.key == Key::kCharacter ? event.character : 0;
    const double speed = event.shift ? 256 : 64;
    if (ch == 'w') camera3d_.Move(speed, 0, 0);
    else if (ch == 's' && !event.ctrl) camera3d_.Move(-speed, 0, 0);
    else if (ch == 'a') camera3d_.Move(0, -speed, 0);
    else if (ch == 'd') camera3d_.Move(0, speed, 0);
    else if (ch == 'r') camera3d_.Move(0, 0, speed / 4);
    else if (ch == 'f') camera3d_.Move(0, 0, -speed / 4);
    else if (ch == '-') Adjust3D(Property::Shade, 1);
    else if (ch == '=' || ch == '+') Adjust3D(Property::Shade, -1);
    else if (ch == ',') Adjust3D(Property::Palette, -1);
    else if (ch == '.') Adjust3D(Property::Palette, 1);
    else if (ch == '[') Adjust3D(Property::Slope, -kSlopeStep);
    else if (ch == ']') Adjust3D(Property::Slope, kSlopeStep);
    else if (ch == 't') {
        if (hit_.surface == Surface::None) {
            status_ = "point at a surface";
        } else {
            tileBrowser_ = true;
            browsing_ = hit_;
            tileTargets_.clear();
        }
    } else if (event.key == Key::kPageUp) {
        Adjust3D(Property::Height, -(event.shift ? 16 : kHeightStep));
    } else if (event.key == Key::kPageDown) {
        Adjust3D(Property::Height, event.shift ? 16 : kHeightStep);
    } else if (event.key == Key::kLeft || event.key == Key::kRight || event.key == Key::kUp || event.key == Key::kDown) {
        const int32_t sx = event.key == Key::kLeft ? -1 : event.key == Key::kRight ? 1 : 0;
        const int32_t sy = event.key == Key::kUp ? -1 : event.key == Key::kDown ? 1 : 0;
        if (event.shift) {
            if (sx) Adjust3D(Property::PanX, sx * 8);
            if (sy) Adjust3D(Property::PanY, sy * 8);
        } else if (event.ctrl) {
            if (sx) Adjust3D(Property::RepeatX, sx);
            if (sy) Adjust3D(Property::RepeatY, -sy);
        } else {
            camera3d_.angle = std::fmod(camera3d_.angle + sx * 32 + 2048, 2048);
            camera3d_.pitch = std::clamp(camera3d_.pitch + sy * 5, -80.0, 80.0);
        }
    }
}

void EditorApp::Handle3DMouse(const InputEvent &event)
{
    if (event.kind == InputEvent::kMouseDown && event.button == 3) looking_ = true;
    if (event.kind == InputEvent::kMouseUp && event.button == 3) looking_ = false;
    if (event.kind == InputEvent::kWheel) camera3d_.Move(event.wheel * 128, 0, 0);
    // A click selects what the surface belongs to, for the properties panel
    // (Shift: adds it).
    if (event.kind == InputEvent::kMouseDown && event.button == 1 && hit_.surface != Surface::None) {
        const Ref ref = kelvor::edit::RecordOf({hit_.surface, hit_.index, hit_.sector});
        if (!event.shift) selection_.clear();
        if (std::find(selection_.begin(), selection_.end(), ref) == selection_.end()) selection_.push_back(ref);
    }
}

// ---- Drawing ---------------------------------------------------------------

void EditorApp::DrawFrame()
{
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    if (plan_) {
        camera_.width = width;
        camera_.height = height;
        PlanOverlay overlay;
        overlay.hover = hover_;
        overlay.selection = selection_;
        overlay.drawingActive = drawing_;
        overlay.drawing = loop_;
        overlay.cursor = Cursor();
        overlay.showCursor = drawing_;
        if (dragging_ && pressed_.kind == Kind::Point) {
            overlay.dragWall = pressed_.index;
            overlay.dragTo = snap_ ? kelvor::edit::Snap(MouseMap(), gridStep_) : MouseMap();
        } else if (dragging_ && pressed_.kind == Kind::Sprite) {
            overlay.dragSprite = pressed_.index;
            overlay.dragTo = snap_ ? kelvor::edit::Snap(MouseMap(), gridStep_) : MouseMap();
        }
        planView_.Draw(editor_.map(), camera_, gridStep_, overlay);
    } else {
        view3d_.Update(editor_.map(), generation_);
        const int32_t sector = kelvor::edit::SectorAt(
            editor_.map(), {static_cast<int32_t>(std::lround(camera3d_.x)), static_cast<int32_t>(std::lround(camera3d_.y))});
        view3d_.Draw(camera3d_, sector, width, height);
        const Ray ray = ViewRay(camera3d_, width, height, mouseX_, mouseY_);
        hit_ = PickSurface(
            editor_.map(), ray, [&](int32_t s, bool ceiling, double x, double y) { return view3d_.Height(s, ceiling, x, y); },
            [&](int32_t tile, int32_t *w, int32_t *h) { art_.TileSize(tile, w, h); },
            [&](int32_t tile, double u, double v) { return art_.Opaque(tile, u, v); });
        view3d_.DrawHighlight(camera3d_, hit_, selection_);
    }
}

void EditorApp::WriteScreenshot(const std::string &file)
{
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom to top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[(height - 1 - y) * row], row, &flipped[y * row]);
    int size = 0;
    unsigned char *png = stbi_write_png_to_mem(flipped.data(), static_cast<int>(row), width, height, 3, &size);
    std::string error;
    if (!png || !kelvor::platform::WriteFileAtomic(file, png, static_cast<size_t>(size), &error))
        status_ = "screenshot: " + (png ? error : std::string("cannot encode the picture"));
    else
        status_ = "screenshot " + file;
    std::free(png);
}

int EditorApp::Run()
{
    path_ = options_.mapPath;
    if (!path_.empty() && std::filesystem::exists(path_)) {
        kelvor::edit::Map map;
        std::vector<kelvor::tools::Problem> problems;
        std::string error;
        if (!kelvor::edit::OpenMap(path_, &map, &problems, &error)) {
            std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
            return 2;
        }
        editor_.Reset(std::move(map));
        status_ = problems.empty() ? "opened " + path_ : "opened " + path_ + " with " + std::to_string(problems.size()) + " problem(s)";
    } else {
        status_ = path_.empty() ? "new map" : "new map: " + path_;
    }
    if (!options_.script.empty()) {
        std::ifstream in(options_.script, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !ParseInputScript(text.str(), options_.script, &script_, &error)) {
            std::fprintf(stderr, "kelvor-edit: %s\n", error.empty() ? ("cannot read '" + options_.script + "'").c_str() : error.c_str());
            return 2;
        }
    }
    // A mistyped archive name would otherwise show a map of grey checkers.
    std::error_code ec;
    if (!options_.grp.empty() && !std::filesystem::is_regular_file(options_.grp, ec)) {
        std::fprintf(stderr, "kelvor-edit: '%s' is not a readable archive file\n", options_.grp.c_str());
        return 2;
    }
    std::string error;
    if (!window_.Open("kelvor-edit", options_.width, options_.height, &error)) {
        std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
        return 2;
    }
    if ((!options_.grp.empty() || !options_.searchDir.empty()) && !art_.Load(options_.grp, options_.searchDir, &error))
        status_ = error;
    view3d_.Start(&art_);

    camera_.width = options_.width;
    camera_.height = options_.height;
    camera_.scale = 0.25;
    {
        // Start on the map's walls, or about the origin for a new map.
        InputEvent fit;
        fit.kind = InputEvent::kKeyDown;
        fit.key = Key::kCharacter;
        fit.character = 'f';
        HandlePlanKey(fit);
    }

    std::vector<InputEvent> events;
    while (!quit_) {
        StepScript();
        window_.BeginFrame(&events);
        for (const InputEvent &event : events) HandleEvent(event);
        UpdateHover();
        DrawFrame();
        DrawPanels();
        window_.RenderPanels();
        if (!screenshot_.empty()) {
            WriteScreenshot(screenshot_);
            screenshot_.clear();
        }
        window_.Present();
        const std::string title =
            "kelvor-edit - " + (path_.empty() ? std::string("(new map)") : path_) + (editor_.Modified() ? " *" : "");
        if (title != title_) window_.SetTitle(title_ = title);
        if (playing_ && !kelvor::platform::ProcessRunning(playing_)) playing_ = 0;
    }
    if (!playFile_.empty() && !kelvor::platform::ProcessRunning(playing_)) {
        std::error_code ignored;
        std::filesystem::remove(playFile_, ignored);
    }
    art_.ReleaseTextures();
    planView_.ReleasePicture();
    view3d_.Stop();
    window_.Close();
    return 0;
}

int RunEditor(const EditorOptions &options)
{
    EditorApp app(options);
    return app.Run();
}

}  // namespace kelvor::tools
