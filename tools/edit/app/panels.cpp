/*
 * Draws the editor's fixed side panels and overlays with Dear ImGui and turns their input into
 * edits of the Document. The side column sits right of the view at area.left + area.width,
 * kSideWidth wide; Properties fills its top 62% and Problems the rest, while the status line runs
 * across the bottom and the key table covers the view. Every change goes through document.Commit
 * with an edit built by document.editor(). A number being typed is held in typed_ and committed
 * only once its field stops being the active ImGui item.
 */
#include "panels.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "commands.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace kelvor::tools {

namespace {

// The code places the panels every frame, so the user cannot move, resize or collapse them, and
// nothing goes to ImGui's settings file.
constexpr ImGuiWindowFlags kFixed =
    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// The player start's fields, shown when nothing is selected (z in map z units).
const char *const kStartFields[] = {"start x", "start y", "start z", "start angle"};

// Any name other than start x, y or z reads the angle.
int64_t StartValue(const kelvor::edit::Map &map, const std::string &field)
{
    if (field == "start x") return map.startX;
    if (field == "start y") return map.startY;
    if (field == "start z") return map.startZ;
    return map.startAngle;
}

// Reads the whole current start and replaces one part, since SetStart sets all four. Positions are
// clamped to int32, and the angle is masked to 0..2047, so 2050 becomes 2 and -1 becomes 2047.
void SetStartField(Document &document, const std::string &field, int64_t value)
{
    const auto &map = document.map();
    Point at{map.startX, map.startY};
    int64_t z = map.startZ, angle = map.startAngle;
    if (field == "start x") at.x = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    else if (field == "start y") at.y = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    else if (field == "start z") z = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    else angle = value & 2047;
    document.Commit(document.editor().SetStart(at, static_cast<int32_t>(z), static_cast<int16_t>(angle)), "player start set");
}

// Check boxes for the named bits of a flags field.
void FlagBoxes(Document &document, const std::vector<Ref> &refs, const std::string &field,
               std::initializer_list<std::pair<int64_t, const char *>> flags)
{
    // The value shown comes from the first object only; a tick writes that value with the bit
    // changed to every selected object, so their other bits become the first one's.
    int64_t value = 0;
    if (!kelvor::edit::GetField(document.map(), refs.front(), field, &value)) return;
    for (const auto &[flag, label] : flags) {
        bool on = (value & flag) != 0;
        ImGui::PushID(static_cast<int>(flag));
        if (ImGui::Checkbox(label, &on))
            document.Commit(document.editor().SetField(refs, field, on ? (value | flag) : (value & ~flag)), field + " set");
        ImGui::PopID();
        ImGui::SameLine();
    }
    ImGui::NewLine();
}

void SpriteKind(Document &document, const std::vector<Ref> &refs)
{
    int64_t value = 0;
    if (!kelvor::edit::GetField(document.map(), refs.front(), "flags", &value)) return;
    // The kinds in the order of their values (facing, wall, floor, passable).
    static const char *kKinds[] = {"facing", "wall", "floor", "no collision"};
    // The kind bits divided by the wall value give the list index, so a masked value of 0 is
    // "facing"; writing multiplies the index back and keeps the bits outside the mask.
    int current = static_cast<int>((value & KELVOR_SPRITE_KIND_MASK) / KELVOR_SPRITE_KIND_WALL);
    ImGui::SetNextItemWidth(140);
    if (ImGui::Combo("kind", &current, kKinds, 4))
        document.Commit(document.editor().SetField(refs, "flags", (value & ~int64_t{KELVOR_SPRITE_KIND_MASK}) |
                                                                      (current * KELVOR_SPRITE_KIND_WALL)),
                        "sprite kind set");
}

// The flag boxes that go under a field, if any.
void FlagsOf(Document &document, Kind kind, const std::vector<Ref> &refs, const std::string &field)
{
    if (field == "ceilingFlags" || field == "floorFlags") {
        const bool ceiling = field == "ceilingFlags";
        // The "##c" and "##f" endings keep the ceiling and floor boxes apart while they show the
        // same label.
        FlagBoxes(document, refs, field, {{KELVOR_SECTOR_PARALLAX, ceiling ? "parallax##c" : "parallax##f"},
                                          {KELVOR_SECTOR_SLOPED, ceiling ? "sloped##c" : "sloped##f"}});
    } else if (kind == Kind::Wall && field == "flags") {
        FlagBoxes(document, refs, field,
                  {{KELVOR_WALL_BLOCKING, "blocks"},
                   {KELVOR_WALL_FLIP_X, "mirrored"},
                   {KELVOR_WALL_BLOCKS_SIGHT, "blocks sight"},
                   {KELVOR_WALL_BLOCKS_SHOTS, "blocks shots"},
                   {KELVOR_WALL_FLIP_STEPS, "steps flipped"}});
    } else if (kind == Kind::Sprite && field == "flags") {
        FlagBoxes(document, refs, field,
                  {{KELVOR_SPRITE_FLIP_X, "flip x"},
                   {KELVOR_SPRITE_FLIP_Y, "flip y"},
                   {KELVOR_SPRITE_ONE_SIDED, "one-sided"},
                   {KELVOR_SPRITE_Z_CENTRED, "z is middle"},
                   {KELVOR_SPRITE_HIDDEN, "hidden"}});
        SpriteKind(document, refs);
    }
}

}  // namespace

ViewArea ViewAreaOf(int32_t windowWidth, int32_t windowHeight)
{
    ViewArea area;
    // The window minus the side column and the status line, never below 1 pixel, even for a window
    // smaller than both.
    area.width = std::max(1, windowWidth - kSideWidth);
    area.height = std::max(1, windowHeight - kStatusHeight);
    area.windowHeight = windowHeight;
    return area;
}

void DrawStatusLine(Document &document, const std::string &where)
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    // Pinned to the bottom of the main viewport, full width and opaque, and it neither takes focus
    // nor joins keyboard navigation.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - kStatusHeight));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, kStatusHeight));
    ImGui::SetNextWindowBgAlpha(1);
    ImGui::Begin("status", nullptr,
                 ImGuiWindowFlags_NoDecoration | kFixed | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    const auto &map = document.map();
    ImGui::Text("%s%s | %zu sectors %zu walls %zu sprites | %s | %s",
                document.path().empty() ? "(new map)" : document.path().c_str(), document.modified() ? " *" : "",
                map.sectors.size(), map.walls.size(), map.sprites.size(), where.c_str(), document.status().c_str());
    ImGui::End();
}

// ---- Properties ------------------------------------------------------------------

void PropertiesPanel::CommitTyped(Document &document)
{
    if (!typed_) return;
    // typed_ is emptied before any return, so each typed value is committed or rejected once.
    const Typed typed = std::move(*typed_);
    typed_.reset();
    const auto &map = document.map();
    int64_t number = 0;
    const char *end = typed.text.data() + typed.text.size();
    const auto [ptr, ec] = std::from_chars(typed.text.data(), end, number);
    // An empty text, or one with anything besides digits and a leading '-', is refused with a
    // message.
    if (ec != std::errc() || ptr != end) {
        document.Say("'" + typed.text + "' is not a whole number: " + typed.field + " unchanged");
        return;
    }
    // A field left showing what it showed keeps its exact value (a height's
    // sixteenths), on every object selected.
    auto shown = [&](int64_t v) { return typed.height ? v >> 4 : v; };
    // With no targets the start field is compared; with targets every one must still show the
    // number. Example: a stored height of 100 shows as 6, so leaving "6" keeps 100 rather than
    // writing 96, and "7" writes 112.
    bool same = !typed.targets.empty() || shown(StartValue(map, typed.field)) == number;
    for (const Ref &r : typed.targets) {
        int64_t old = 0;
        same = same && kelvor::edit::GetField(map, r, typed.field, &old) && shown(old) == number;
    }
    if (same) return;
    // Beyond any field's range either way; the edit refuses it with a reason.
    number = std::clamp<int64_t>(number, -(int64_t{1} << 40), int64_t{1} << 40);
    // The clamp also keeps number * 16 far inside int64.
    const int64_t value = typed.height ? number * 16 : number;
    // No targets means one of the player start's fields.
    if (typed.targets.empty()) SetStartField(document, typed.field, value);
    else document.Commit(document.editor().SetField(typed.targets, typed.field, value), typed.field + " " + typed.text);
}

void PropertiesPanel::NumberField(Document &document, const std::string &field, const std::vector<Ref> &refs, bool height)
{
    const auto &map = document.map();
    // The value is the first object's; mixed is set when any later one differs, and objects
    // without the field are skipped.
    int64_t value = refs.empty() ? StartValue(map, field) : 0;
    bool mixed = false;
    for (const Ref &r : refs) {
        int64_t other = 0;
        if (!kelvor::edit::GetField(map, r, field, &other)) continue;
        mixed = mixed || (&r != &refs.front() && other != value);
        if (&r == &refs.front()) value = other;
    }
    char text[32];
    // The buffer is refilled from the map every frame; what the user types lives in ImGui's own
    // edit state and is copied into typed_ below while the field is active.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(height ? value >> 4 : value));
    ImGui::SetNextItemWidth(110);
    ImGui::InputText(field.c_str(), text, sizeof text, ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll);
    const ImGuiID id = ImGui::GetItemID();
    // On activation the field being left is committed first, then this field's targets are
    // captured, so a later change of selection does not change where the number goes.
    if (ImGui::IsItemActivated()) {
        CommitTyped(document);  // the field left for this one
        typed_ = Typed{id, refs, field, height, text};
    }
    if (typed_ && typed_->id == id && ImGui::IsItemActive()) typed_->text = text;
    // Example: 100 shows as 6 followed by "+4/16 (file 100)".
    if (height && (value & 15) != 0) {
        ImGui::SameLine();
        ImGui::TextDisabled("+%d/16 (file %lld)", static_cast<int>(value & 15), static_cast<long long>(value));
    }
    if (mixed) {
        ImGui::SameLine();
        ImGui::TextDisabled("(mixed)");
    }
}

void PropertiesPanel::Fields(Document &document, Kind kind, const std::vector<Ref> &refs, TileBrowser &tiles,
                             const ViewArea &area)
{
    // Only the fields the first object has are listed; PushID, together with the section's own ID,
    // keeps equal field names apart across the sector, wall and sprite sections.
    for (const auto &[field, role] : kelvor::edit::RecordFields(kind)) {
        int64_t value = 0;
        if (!kelvor::edit::GetField(document.map(), refs.front(), field, &value)) continue;
        ImGui::PushID(field.c_str());
        NumberField(document, field, refs, role == kelvor::edit::FieldRole::Height);
        if (role == kelvor::edit::FieldRole::Tile) {
            ImGui::SameLine();
            // The browser opens at the right edge of the view for the same objects and field.
            if (ImGui::SmallButton("tiles")) tiles.Open(document, refs, field, area.left + area.width, area);
        }
        ImGui::PopID();
        FlagsOf(document, kind, refs, field);
    }
}

void PropertiesPanel::StartFields(Document &document)
{
    const auto &map = document.map();
    ImGui::TextWrapped("Nothing selected. Click a sector, wall, point or sprite; Shift+click selects more.");
    ImGui::Separator();
    ImGui::Text("map version %d", map.version);
    ImGui::Text("player start (P puts it at the pointer)");
    // No refs makes NumberField read the start; only start z is shown in sixteenths.
    for (const char *field : kStartFields) NumberField(document, field, {}, std::string(field) == "start z");
    ImGui::Text("start sector %d", map.startSector);
}

void PropertiesPanel::Draw(Document &document, TileBrowser &tiles, const ViewArea &area)
{
    // A field left since the last frame (Return, a click elsewhere) is used.
    if (typed_ && ImGui::GetActiveID() != typed_->id) CommitTyped(document);
    // The pending number is committed before any field is drawn, so this frame already shows its
    // result.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(area.left + area.width), 0));
    ImGui::SetNextWindowSize(ImVec2(kSideWidth, area.height * 0.62f));
    ImGui::SetNextWindowBgAlpha(1);
    ImGui::Begin("Properties", nullptr, kFixed);
    std::vector<Ref> sectors, walls, sprites;
    // Any kind besides sector and sprite, such as a point, is shown and edited as the wall of the
    // same index.
    for (const Ref &r : document.selection()) {
        if (r.kind == Kind::Sector) sectors.push_back(r);
        else if (r.kind == Kind::Sprite) sprites.push_back(r);
        else walls.push_back({Kind::Wall, r.index});
    }
    if (document.selection().empty()) StartFields(document);
    auto section = [&](const char *title, Kind kind, const std::vector<Ref> &refs) {
        if (refs.empty()) return;
        // Example: three walls with wall 5 first give the header "wall 5 and 2 more".
        std::string header = std::string(title) + " " + std::to_string(refs.front().index);
        if (refs.size() > 1) header += " and " + std::to_string(refs.size() - 1) + " more";
        if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
        ImGui::PushID(title);
        Fields(document, kind, refs, tiles, area);
        ImGui::PopID();
    };
    section("sector", Kind::Sector, sectors);
    section("wall", Kind::Wall, walls);
    section("sprite", Kind::Sprite, sprites);
    ImGui::End();
}

// ---- Problems ------------------------------------------------------------------

namespace {

// What a problem names, and the box about it (at least 512 units a side).
std::optional<ShowBox> Target(const kelvor::edit::Map &map, const kelvor::tools::Problem &problem, Ref *ref)
{
    const ProblemObject object = ObjectOf(problem);
    // The box starts inverted so the first add sets it; a box still inverted afterwards means no
    // point was found.
    ShowBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    auto add = [&](int32_t x, int32_t y) {
        box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x), std::max(box.maxY, y)};
    };
    if (object == ProblemObject::Sector) *ref = {Kind::Sector, problem.a};
    if (object == ProblemObject::Wall) *ref = {Kind::Wall, problem.a};
    if (object == ProblemObject::Sprite) *ref = {Kind::Sprite, problem.a};
    // A ref outside the map gets no box.
    if (!Contains(map, *ref)) return std::nullopt;
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    if (ref->kind == Kind::Sector) {
        const SectorRecord &s = map.sectors[ref->index];
        // The sector's walls from firstWall, cut to the walls that exist.
        for (int32_t w = std::max<int32_t>(0, s.firstWall); w < std::min(walls, s.firstWall + s.wallCount); ++w)
            add(map.walls[w].x, map.walls[w].y);
    } else if (ref->kind == Kind::Wall) {
        const WallRecord &wall = map.walls[ref->index];
        add(wall.x, wall.y);
        // A wall adds its second end only when nextPoint is a valid index.
        if (wall.nextPoint >= 0 && wall.nextPoint < walls) add(map.walls[wall.nextPoint].x, map.walls[wall.nextPoint].y);
    } else {
        add(map.sprites[ref->index].x, map.sprites[ref->index].y);
    }
    if (box.minX > box.maxX) return std::nullopt;
    // The differences are taken in int64 so they cannot overflow, and the smaller side is grown to
    // 512. A sprite at (1000, 2000) gives 744..1256 by 1744..2256; a wall from (0, 0) to (1000, 0)
    // gets 256 added on every side, giving -256..1256 by -256..256.
    const int64_t grow = std::max<int64_t>(0, 512 - std::min<int64_t>(int64_t{box.maxX} - box.minX, int64_t{box.maxY} - box.minY)) / 2;
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return ShowBox{clamp(box.minX - grow), clamp(box.minY - grow), clamp(box.maxX + grow), clamp(box.maxY + grow)};
}

}  // namespace

std::optional<ShowBox> DrawProblems(Document &document, const ViewArea &area)
{
    const auto &problems = document.Problems();
    const float top = area.height * 0.62f;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(area.left + area.width), top));
    ImGui::SetNextWindowSize(ImVec2(kSideWidth, area.height - top));
    ImGui::SetNextWindowBgAlpha(1);
    // The "###Problems" part keeps the window's ID fixed while the count in its title changes.
    const std::string title = "Problems (" + std::to_string(problems.size()) + ")###Problems";
    ImGui::Begin(title.c_str(), nullptr, kFixed);
    if (problems.empty()) ImGui::TextDisabled("none");
    std::optional<ShowBox> show;
    // At most 500 rows are drawn; the rest are counted on one line.
    const size_t shown = std::min<size_t>(problems.size(), 500);
    for (size_t i = 0; i < shown; ++i) {
        ImGui::PushID(static_cast<int>(i));
        Ref ref;
        const std::optional<ShowBox> box = Target(document.map(), problems[i], &ref);
        // A click selects just that object and hands its box to the caller to show; the result is
        // nullopt when nothing was clicked.
        if (box && ImGui::SmallButton("go to")) {
            document.Select({ref});
            show = box;
        }
        if (box) ImGui::SameLine();
        ImGui::TextWrapped("%s", Describe(problems[i]).c_str());
        ImGui::PopID();
    }
    if (shown < problems.size()) ImGui::TextDisabled("... and %zu more", problems.size() - shown);
    ImGui::End();
    return show;
}

// ---- Keys ------------------------------------------------------------------------

void DrawKeyTable(bool *open, const ViewArea &area)
{
    if (!*open) return;
    // At most 900 wide, centred in the view, 16 pixels below its top and leaving 16 at the bottom.
    const float width = std::min(900.0f, area.width - 32.0f), height = area.height - 32.0f;
    ImGui::SetNextWindowPos(ImVec2(area.left + (area.width - width) / 2, area.top + 16.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    // Closing the window with its X sets *open to false through Begin.
    ImGui::Begin("Keys (F1 hides them)", open, kFixed | ImGuiWindowFlags_NoCollapse);
    for (const KeySection &section : KeySections()) {
        ImGui::TextUnformatted(section.title);
        // ImGui wants EndTable only after a BeginTable that returned true, hence the continue.
        if (!ImGui::BeginTable(section.title, 2, ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp)) continue;
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 190);
        ImGui::TableSetupColumn("what", ImGuiTableColumnFlags_WidthStretch);
        for (const auto &[keys, help] : section.rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextWrapped("%s", keys.c_str());
            ImGui::TableNextColumn();
            ImGui::TextWrapped("%s", help.c_str());
        }
        ImGui::EndTable();
        ImGui::Spacing();
    }
    ImGui::End();
}

}  // namespace kelvor::tools
