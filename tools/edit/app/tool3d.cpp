/*
 * Drives the 3D view. Draw renders from the camera, casts the ray under the pointer and keeps what
 * it met in hit_, which Mouse, Adjust and PlaceAtPointer act on until the next Draw. When walking,
 * movement goes through walk_, which clips it and stands the camera on floors; when flying, it
 * goes straight to Camera3D::Move. Key Actions for the camera are handled in Perform and the rest
 * in PerformEdit, which turns them into steps of a surface property committed to the document,
 * with the field's new value on the status line.
 */
#include "tool3d.h"

#include <algorithm>
#include <cmath>

namespace kelvor::tools {

using kelvor::edit::Property;
using kelvor::platform::InputEvent;

namespace {

constexpr int32_t kHeightStep = 1024;  // file z units (64 map z units) per height key press
constexpr int32_t kSlopeStep = 256;
constexpr double kTurnStep = 32;       // engine angle units per arrow key press
constexpr double kLookStep = 5;        // degrees

}  // namespace

// The record a click on the hit surface selects.
Ref OwnerOf(const SurfaceHit &hit) { return kelvor::edit::RecordOf({hit.surface, hit.index, hit.sector}); }

std::string Tool3D::Where() const
{
    const std::string surface = std::string(kelvor::edit::SurfaceName(hit_.surface)) + (hit_.surface != Surface::None ? " " + std::to_string(hit_.index) : "");
    return std::string(fly_ ? "flying" : "walking") + " | 3D: " + surface;
}

void Tool3D::PlaceAt(double x, double y, double angle)
{
    walk_.Update(doc_.map(), doc_.generation());
    camera_.x = x;
    camera_.y = y;
    // The heading is wrapped into 0 to 2048 also when negative: -32 gives 2016.
    camera_.angle = std::fmod(std::fmod(angle, 2048) + 2048, 2048);
    const int32_t sector = kelvor::edit::SectorAt(doc_.map(), {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
    // Outside every sector the camera is not stood on a floor and keeps its z.
    if (sector >= 0) walk_.Stand(&camera_);
}

void Tool3D::PlaceAtStart()
{
    const auto &map = doc_.map();
    PlaceAt(map.startX, map.startY, map.startAngle & 2047);
    const int32_t sector = kelvor::edit::SectorAt(map, {map.startX, map.startY});
    // Outside every sector the eye height comes from the start's z: >> 4 turns file z units into
    // map z units, and since z grows downward the eye height is subtracted, e.g. startZ 8192 gives
    // 512 less kEyeHeight.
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
        // t counts ray lengths, so 128 map units across the floor is 128 / length: length 2 and t
        // 300 give 236. It stops at 0 so the camera never lands behind itself.
        t = length > 0 ? std::max(0.0, t - 128 / length) : 0;
    }
    // The heading stays as it was.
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
    // Only the change across the floor goes to Walk; up and down come from the floor when walking.
    walk_.Walk(&camera_, moved.x - camera_.x, moved.y - camera_.y);
}

void Tool3D::Perform(Action action, bool shift)
{
    // 64 map units a press, 256 with Shift; rising and sinking go a quarter of that.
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
        // Switching to walking puts the camera back on the floor at once.
        if (!fly_) walk_.Stand(&camera_);
        doc_.Say(fly_ ? "flying: the camera goes anywhere" : "walking: walls stop the camera");
        break;
    // Adding 2048 keeps the argument positive before fmod: angle 16 turns left to 2032.
    case Action::TurnLeft: camera_.angle = std::fmod(camera_.angle - kTurnStep + 2048, 2048); break;
    case Action::TurnRight: camera_.angle = std::fmod(camera_.angle + kTurnStep, 2048); break;
    // Pitch stays within 80 degrees either way; looking up lowers it, as positive looks down.
    case Action::LookUp: camera_.pitch = std::clamp(camera_.pitch - kLookStep, -80.0, 80.0); break;
    case Action::LookDown: camera_.pitch = std::clamp(camera_.pitch + kLookStep, -80.0, 80.0); break;
    case Action::CameraToPointer: PlaceAtPointer(); break;
    default: PerformEdit(action, shift); break;
    }
}

void Tool3D::PerformEdit(Action action, bool shift)
{
    // Shift gives a fine step of 16 file z units, one map z unit. Up is negative because z grows
    // downward.
    const int32_t step = shift ? 16 : kHeightStep;
    switch (action) {
    case Action::SurfaceUp: Adjust(Property::Height, -step); break;
    case Action::SurfaceDown: Adjust(Property::Height, step); break;
    case Action::SlopeDown: Adjust(Property::Slope, -kSlopeStep); break;
    case Action::SlopeUp: Adjust(Property::Slope, kSlopeStep); break;
    case Action::Darker: Adjust(Property::Shade, 1); break;
    case Action::Lighter: Adjust(Property::Shade, -1); break;
    case Action::PaletteDown: Adjust(Property::Palette, -1); break;
    case Action::PaletteUp: Adjust(Property::Palette, 1); break;
    case Action::PanTextureLeft: Adjust(Property::PanX, -8); break;
    case Action::PanTextureRight: Adjust(Property::PanX, 8); break;
    case Action::PanTextureUp: Adjust(Property::PanY, -8); break;
    case Action::PanTextureDown: Adjust(Property::PanY, 8); break;
    case Action::NarrowerRepeat: Adjust(Property::RepeatX, -1); break;
    case Action::WiderRepeat: Adjust(Property::RepeatX, 1); break;
    case Action::ShorterRepeat: Adjust(Property::RepeatY, -1); break;
    case Action::TallerRepeat: Adjust(Property::RepeatY, 1); break;
    default: break;
    }
}

void Tool3D::Adjust(Property property, int32_t step)
{
    if (hit_.surface == Surface::None) {
        doc_.Say("point at a surface");
        return;
    }
    // The target is the surface under the pointer at the last Draw.
    const kelvor::edit::SurfaceRef target{hit_.surface, hit_.index, hit_.sector};
    const kelvor::edit::Result result = doc_.editor().AdjustSurfaces({target}, property, step);
    // The status line gives the field and its new value.
    Ref record;
    std::string field;
    int64_t value = 0;
    // The field and its value are read back for the message; if the surface has no such field it
    // reads as an empty name and 0.
    if (kelvor::edit::PropertyField(doc_.map(), target, property, &record, &field))
        kelvor::edit::GetField(doc_.map(), record, field, &value);
    doc_.Commit(result, field + " " + std::to_string(value));
}

void Tool3D::Mouse(const InputEvent &event)
{
    if (event.kind == InputEvent::kMouseMove && looking_) {
        // While the right button is held, each pixel turns 2 angle units and tilts 0.3 degrees: 10
        // pixels right turn 20 units.
        camera_.angle = std::fmod(camera_.angle + (event.x - lookX_) * 2.0 + 2048, 2048);
        camera_.pitch = std::clamp(camera_.pitch + (event.y - lookY_) * 0.3, -80.0, 80.0);
    }
    // The position is recorded on every event, so the first move after pressing the button does
    // not jump.
    lookX_ = event.x;
    lookY_ = event.y;
    if (event.kind == InputEvent::kMouseDown && event.button == 3) looking_ = true;
    if (event.kind == InputEvent::kMouseUp && event.button == 3) looking_ = false;
    // Each wheel notch moves 128 map units forward, clipped as any walk.
    if (event.kind == InputEvent::kWheel) Move(event.wheel * 128, 0, 0);
    // A click selects what the surface belongs to (Shift: adds it).
    if (event.kind == InputEvent::kMouseDown && event.button == 1 && hit_.surface != Surface::None) {
        // Without Shift the click replaces the selection.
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
    // Pointer coordinates are made relative to the view before the ray is built.
    pointerRay_ = ViewRay(camera_, area.width, area.height, pointerX - area.left, pointerY - area.top);
    // Outside the view nothing is hit, so edit keys there only say to point at a surface.
    hit_ = !area.Holds(pointerX, pointerY) ? SurfaceHit{} : PickSurface(
        map, pointerRay_, [&](int32_t s, bool ceiling, double x, double y) { return view_.Height(s, ceiling, x, y); },
        [&](int32_t tile, int32_t *w, int32_t *h) { art_.TileSize(tile, w, h); },
        [&](int32_t tile, double u, double v) { return art_.Opaque(tile, u, v); });
    view_.DrawHighlight(camera_, hit_, doc_.selection());
}

}  // namespace kelvor::tools
