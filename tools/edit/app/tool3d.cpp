#include "tool3d.h"

#include <algorithm>
#include <cmath>

namespace kelvor::tools {

using kelvor::platform::InputEvent;

namespace {

constexpr int32_t kHeightStep = 1024;  // file z units (64 map z units) per height key press
constexpr int32_t kSlopeStep = 256;
constexpr double kTurnStep = 32;       // engine angle units per arrow key press
constexpr double kLookStep = 5;        // degrees

}  // namespace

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

Ref OwnerOf(const SurfaceHit &hit)
{
    switch (hit.surface) {
    case Surface::None: return {};
    case Surface::Sprite: return {Kind::Sprite, hit.index};
    case Surface::Floor:
    case Surface::Ceiling: return {Kind::Sector, hit.index};
    default: return {Kind::Wall, hit.index};
    }
}

std::string Tool3D::Where() const
{
    const std::string surface = SurfaceName(hit_.surface) + (hit_.surface != Surface::None ? " " + std::to_string(hit_.index) : "");
    return std::string(fly_ ? "flying" : "walking") + " | 3D: " + surface;
}

void Tool3D::PlaceAt(double x, double y, double angle)
{
    walk_.Update(doc_.map(), doc_.generation());
    camera_.x = x;
    camera_.y = y;
    camera_.angle = std::fmod(std::fmod(angle, 2048) + 2048, 2048);
    const int32_t sector = kelvor::edit::SectorAt(doc_.map(), {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
    if (sector >= 0) walk_.Stand(&camera_);
}

void Tool3D::PlaceAtStart()
{
    const auto &map = doc_.map();
    PlaceAt(map.startX, map.startY, map.startAngle & 2047);
    const int32_t sector = kelvor::edit::SectorAt(map, {map.startX, map.startY});
    if (sector < 0) camera_.z = (map.startZ >> 4) - CameraWalk::kEyeHeight;
}

void Tool3D::PlaceAtPointer()
{
    if (hit_.surface == Surface::None) {
        doc_.Say("point at a surface");
        return;
    }
    // On a floor: there. Elsewhere: 128 map units back along the ray from
    // what it met (in from a wall), over the floor below.
    const Ray &r = pointerRay_;
    double t = hit_.t;
    if (hit_.surface != Surface::Floor) {
        const double length = std::hypot(r.dx, r.dy);
        t = length > 0 ? std::max(0.0, t - 128 / length) : 0;
    }
    PlaceAt(r.x + r.dx * t, r.y + r.dy * t, camera_.angle);
    doc_.Say("camera at " + std::to_string(std::lround(camera_.x)) + ", " + std::to_string(std::lround(camera_.y)));
}

void Tool3D::Move(double forward, double right, double up)
{
    walk_.Update(doc_.map(), doc_.generation());
    if (fly_) {
        camera_.Move(forward, right, up);
        return;
    }
    // Walking: the move along the floor, clipped as the player's.
    Camera3D moved = camera_;
    moved.Move(forward, right, 0);
    walk_.Walk(&camera_, moved.x - camera_.x, moved.y - camera_.y);
}

void Tool3D::Perform(Action action, bool shift)
{
    const double speed = shift ? 256 : 64;
    switch (action) {
    case Action::Forward: Move(speed, 0, 0); break;
    case Action::Back: Move(-speed, 0, 0); break;
    case Action::StepLeft: Move(0, -speed, 0); break;
    case Action::StepRight: Move(0, speed, 0); break;
    case Action::Rise: fly_ ? Move(0, 0, speed / 4) : doc_.Say("walking: G to fly up and down"); break;
    case Action::Sink: fly_ ? Move(0, 0, -speed / 4) : doc_.Say("walking: G to fly up and down"); break;
    case Action::ToggleFly:
        fly_ = !fly_;
        if (!fly_) walk_.Stand(&camera_);
        doc_.Say(fly_ ? "flying: the camera goes anywhere" : "walking: walls stop the camera");
        break;
    case Action::TurnLeft: camera_.angle = std::fmod(camera_.angle - kTurnStep + 2048, 2048); break;
    case Action::TurnRight: camera_.angle = std::fmod(camera_.angle + kTurnStep, 2048); break;
    case Action::LookUp: camera_.pitch = std::clamp(camera_.pitch - kLookStep, -80.0, 80.0); break;
    case Action::LookDown: camera_.pitch = std::clamp(camera_.pitch + kLookStep, -80.0, 80.0); break;
    case Action::CameraToPointer: PlaceAtPointer(); break;
    default: PerformEdit(action, shift); break;
    }
}

void Tool3D::PerformEdit(Action action, bool shift)
{
    const int32_t step = shift ? 16 : kHeightStep;
    switch (action) {
    case Action::SurfaceUp: Adjust("height", -step); break;
    case Action::SurfaceDown: Adjust("height", step); break;
    case Action::SlopeDown: Adjust("slope", -kSlopeStep); break;
    case Action::SlopeUp: Adjust("slope", kSlopeStep); break;
    case Action::Darker: Adjust("shade", 1); break;
    case Action::Lighter: Adjust("shade", -1); break;
    case Action::PaletteDown: Adjust("palette", -1); break;
    case Action::PaletteUp: Adjust("palette", 1); break;
    case Action::PanTextureLeft: Adjust("panX", -8); break;
    case Action::PanTextureRight: Adjust("panX", 8); break;
    case Action::PanTextureUp: Adjust("panY", -8); break;
    case Action::PanTextureDown: Adjust("panY", 8); break;
    case Action::NarrowerRepeat: Adjust("repeatX", -1); break;
    case Action::WiderRepeat: Adjust("repeatX", 1); break;
    case Action::ShorterRepeat: Adjust("repeatY", -1); break;
    case Action::TallerRepeat: Adjust("repeatY", 1); break;
    default: break;
    }
}

void Tool3D::Adjust(const std::string &field, int32_t delta)
{
    if (hit_.surface == Surface::None) {
        doc_.Say("point at a surface");
        return;
    }
    const auto &map = doc_.map();
    Ref target = OwnerOf(hit_);
    std::string name = field;
    if (hit_.surface == Surface::Floor || hit_.surface == Surface::Ceiling) {
        const std::string prefix = hit_.surface == Surface::Floor ? "floor" : "ceiling";
        if (field == "shade" || field == "palette" || field == "tile") {
            name = prefix + static_cast<char>(field[0] - 'a' + 'A') + field.substr(1);
        } else if (field == "panX" || field == "panY") {
            name = prefix + "Pan" + field.substr(3);
        } else if (field == "height") {
            name = prefix + "Z";
        } else if (field == "slope") {
            name = prefix + "Slope";
        } else {
            doc_.Say(field + " does not apply to a " + SurfaceName(hit_.surface));
            return;
        }
    } else if (hit_.surface != Surface::Sprite) {
        if (!Contains(map, target)) {
            doc_.Say("point at a surface");
            return;
        }
        if (field == "height") {
            // A step moves the neighbour's floor or ceiling; a plain wall its
            // own sector's floor.
            const WallRecord &wall = map.walls[hit_.index];
            const bool upper = hit_.surface == Surface::UpperStep;
            target = {Kind::Sector, hit_.surface == Surface::Wall ? hit_.sector : wall.nextSector};
            name = upper ? "ceilingZ" : "floorZ";
        } else if (field == "slope") {
            doc_.Say("slopes belong to floors and ceilings");
            return;
        }
    }
    int64_t value = 0;
    if (!kelvor::edit::GetField(map, target, name, &value)) {
        doc_.Say(name + " does not apply to a " + SurfaceName(hit_.surface));
        return;
    }
    int64_t next = value + delta;
    if (field == "palette" || field == "repeatX" || field == "repeatY" || field == "panX" || field == "panY")
        next = (next % 256 + 256) % 256;
    if (field == "slope")
        doc_.Commit(doc_.editor().SetSlope({target.index}, hit_.surface == Surface::Ceiling, next), name + " " + std::to_string(next));
    else
        doc_.Commit(doc_.editor().SetField({target}, name, next), name + " " + std::to_string(next));
}

void Tool3D::Mouse(const InputEvent &event)
{
    if (event.kind == InputEvent::kMouseMove && looking_) {
        camera_.angle = std::fmod(camera_.angle + (event.x - lookX_) * 2.0 + 2048, 2048);
        camera_.pitch = std::clamp(camera_.pitch + (event.y - lookY_) * 0.3, -80.0, 80.0);
    }
    lookX_ = event.x;
    lookY_ = event.y;
    if (event.kind == InputEvent::kMouseDown && event.button == 3) looking_ = true;
    if (event.kind == InputEvent::kMouseUp && event.button == 3) looking_ = false;
    if (event.kind == InputEvent::kWheel) Move(event.wheel * 128, 0, 0);
    // A click selects what the surface belongs to (Shift: adds it).
    if (event.kind == InputEvent::kMouseDown && event.button == 1 && hit_.surface != Surface::None) {
        if (!event.shift) doc_.Select({});
        doc_.Add(OwnerOf(hit_));
    }
}

void Tool3D::Draw(const ViewArea &area, int32_t pointerX, int32_t pointerY)
{
    const auto &map = doc_.map();
    view_.Update(map, doc_.generation());
    const int32_t sector =
        kelvor::edit::SectorAt(map, {static_cast<int32_t>(std::lround(camera_.x)), static_cast<int32_t>(std::lround(camera_.y))});
    view_.Draw(camera_, sector, area);
    pointerRay_ = ViewRay(camera_, area.width, area.height, pointerX - area.left, pointerY - area.top);
    hit_ = !area.Holds(pointerX, pointerY) ? SurfaceHit{} : PickSurface(
        map, pointerRay_, [&](int32_t s, bool ceiling, double x, double y) { return view_.Height(s, ceiling, x, y); },
        [&](int32_t tile, int32_t *w, int32_t *h) { art_.TileSize(tile, w, h); },
        [&](int32_t tile, double u, double v) { return art_.Opaque(tile, u, v); });
    view_.DrawHighlight(camera_, hit_, doc_.selection());
}

}  // namespace kelvor::tools
