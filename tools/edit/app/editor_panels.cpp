/*
 * Draws the editor's ImGui panels each frame: the status line, the properties panel, the problems
 * list, the tile browser, the key table and the save and quit questions. Each panel reads the map
 * from editor_ and sends every change through Commit with an editor_ call, so the document itself
 * is never written here. The panels share EditorApp state with the input code: selection_, plan_,
 * camera_, the tile browser's targets and the ask flags that other code raises and the questions
 * clear. DrawPanels fixes the order, so ProblemsPanel refreshes problems_ before SaveQuestion
 * prints how many there are.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "editor_window.h"
#include "imgui.h"

namespace kelvor::tools {

void EditorApp::StatusBar()
{
    // A 26-pixel strip pinned to the bottom edge of the main viewport, with no title, no moving
    // and no saved layout.
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + viewport->Size.y - 26));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, 26));
    ImGui::Begin("status", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    const auto &map = editor_.map();
    std::string where;
    // The plan view shows the snapped cursor and grid step. The 3D view shows the surface under
    // the pointer, with its index only when some surface was hit.
    if (plan_) {
        const Point p = Cursor();
        where = "x " + std::to_string(p.x) + "  y " + std::to_string(p.y) + "  grid " + std::to_string(gridStep_) +
                (snap_ ? "" : " (free)");
    } else {
        where = "3D: " + SurfaceName(hit_.surface) + (hit_.surface != Surface::None ? " " + std::to_string(hit_.index) : "");
    }
    // An unnamed map shows as "(new map)", and " *" marks unsaved changes.
    ImGui::Text("%s%s | %zu sectors %zu walls %zu sprites | %s | %s", path_.empty() ? "(new map)" : path_.c_str(),
                editor_.Modified() ? " *" : "", map.sectors.size(), map.walls.size(), map.sprites.size(), where.c_str(),
                status_.c_str());
    ImGui::End();
}

// Shows one editable row per field of the kind. Each row shows the first ref's value and is marked
// mixed when any other ref holds a different value. Refs whose field cannot be read are left out
// of that test.
void EditorApp::RecordFields(Kind kind, const std::vector<Ref> &refs)
{
    const auto &map = editor_.map();
    // Checkboxes for the bits of one field, read from the first ref only. Ticking a box writes
    // that record's whole value, with the bit changed, to every ref, so the first record's other
    // bits go to all of them.
    auto flagBoxes = [&](const std::string &field, std::initializer_list<std::pair<int64_t, const char *>> flags) {
        int64_t value = 0;
        if (!kelvor::edit::GetField(map, refs.front(), field, &value)) return;
        for (const auto &[flag, label] : flags) {
            bool on = (value & flag) != 0;
            // The flag value keeps each checkbox's ID apart within the row.
            ImGui::PushID(static_cast<int>(flag));
            if (ImGui::Checkbox(label, &on)) {
                const int64_t next = on ? (value | flag) : (value & ~flag);
                Commit(editor_.SetField(refs, field, next), field + " set");
            }
            ImGui::PopID();
            ImGui::SameLine();
        }
        ImGui::NewLine();
    };
    for (const auto &[field, role] : kelvor::edit::RecordFields(kind)) {
        int64_t value = 0;
        // A field the first record cannot give is skipped entirely.
        if (!kelvor::edit::GetField(map, refs.front(), field, &value)) continue;
        bool mixed = false;
        for (const Ref &r : refs) {
            int64_t other = 0;
            if (kelvor::edit::GetField(map, r, field, &other) && other != value) mixed = true;
        }
        const bool isHeight = role == kelvor::edit::FieldRole::Height;
        ImGui::PushID(field.c_str());
        ImGui::SetNextItemWidth(110);
        // Heights in map z units; the exact file value stays until edited.
        long long shown = isHeight ? (value >> 4) : value;
        if (ImGui::InputScalar(field.c_str(), ImGuiDataType_S64, &shown, nullptr, nullptr, nullptr,
                               ImGuiInputTextFlags_EnterReturnsTrue)) {
            // Entering a height writes it times 16, so any sixteenths are lost. Entering 62 stores
            // 992.
            const int64_t next = isHeight ? int64_t{shown} * 16 : int64_t{shown};
            // With mixed values, Enter commits even an unchanged number, and that makes every ref
            // equal.
            if (next != value || mixed) Commit(editor_.SetField(refs, field, next), field + " set");
        }
        if (isHeight && (value & 15) != 0) {
            ImGui::SameLine();
            ImGui::TextDisabled("+%d/16 (file %lld)", static_cast<int>(value & 15), static_cast<long long>(value));
        }
        if (mixed) {
            ImGui::SameLine();
            ImGui::TextDisabled("(mixed)");
        }
        if (role == kelvor::edit::FieldRole::Tile) {
            ImGui::SameLine();
            // The browser remembers these refs and this field, so its chosen tile goes back into
            // this field.
            if (ImGui::SmallButton("tiles")) {
                tileBrowser_ = true;
                tileTargets_ = refs;
                tileField_ = field;
            }
        }
        // The ID is popped before the flag boxes. That is why the ceiling and floor labels carry
        // "##c" and "##f": the two share flag values and would otherwise clash.
        ImGui::PopID();
        if (field == "ceilingFlags")
            flagBoxes(field, {{KELVOR_SECTOR_PARALLAX, "parallax##c"}, {KELVOR_SECTOR_SLOPED, "sloped##c"}});
        if (field == "floorFlags")
            flagBoxes(field, {{KELVOR_SECTOR_PARALLAX, "parallax##f"}, {KELVOR_SECTOR_SLOPED, "sloped##f"}});
        // This covers walls and also points, which PropertiesPanel turns into wall refs.
        if (kind != Kind::Sector && kind != Kind::Sprite && field == "flags")
            flagBoxes(field, {{KELVOR_WALL_BLOCKING, "blocks"},
                              {KELVOR_WALL_FLIP_X, "mirrored"},
                              {KELVOR_WALL_BLOCKS_SIGHT, "blocks sight"},
                              {KELVOR_WALL_BLOCKS_SHOTS, "blocks shots"},
                              {KELVOR_WALL_FLIP_STEPS, "steps flipped"}});
        if (kind == Kind::Sprite && field == "flags") {
            flagBoxes(field, {{KELVOR_SPRITE_FLIP_X, "flip x"},
                              {KELVOR_SPRITE_FLIP_Y, "flip y"},
                              {KELVOR_SPRITE_ONE_SIDED, "one-sided"},
                              {KELVOR_SPRITE_Z_CENTRED, "z is middle"},
                              {KELVOR_SPRITE_HIDDEN, "hidden"}});
            // The kinds in the order of their values (facing, wall, floor, passable).
            static const char *kKinds[] = {"facing", "wall", "floor", "no collision"};
            // The combo index is the masked kind bits divided by the wall kind's value. Writing it
            // back clears the mask and multiplies again, so kKinds must follow the kinds' values
            // in order.
            int current = static_cast<int>((value & KELVOR_SPRITE_KIND_MASK) / KELVOR_SPRITE_KIND_WALL);
            ImGui::SetNextItemWidth(140);
            if (ImGui::Combo("kind", &current, kKinds, 4))
                Commit(editor_.SetField(refs, field, (value & ~int64_t{KELVOR_SPRITE_KIND_MASK}) | (current * KELVOR_SPRITE_KIND_WALL)),
                       "sprite kind set");
        }
    }
}

void EditorApp::PropertiesPanel()
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    // Opens by default as a 330-pixel column on the right, 62% of the height tall. ProblemsPanel
    // takes the space below it.
    ImGui::SetNextWindowPos(ImVec2(viewport->Size.x - 330, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, viewport->Size.y * 0.62f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Properties");
    // The selection is split by kind. A point counts as the wall of the same index, so points and
    // walls edit the same records.
    std::vector<Ref> sectors, walls, sprites;
    for (const Ref &r : selection_) {
        if (r.kind == Kind::Sector) sectors.push_back(r);
        else if (r.kind == Kind::Sprite) sprites.push_back(r);
        else if (r.kind == Kind::Wall || r.kind == Kind::Point) walls.push_back({Kind::Wall, r.index});
    }
    if (selection_.empty()) {
        const auto &map = editor_.map();
        ImGui::TextWrapped("Nothing selected. Click a sector, wall, point or sprite; Shift+click selects more.");
        ImGui::Separator();
        ImGui::Text("map version %d", map.version);
        ImGui::Text("player start (P puts it at the pointer)");
        // The start's point, height (map z units) and angle; its sector
        // follows the point.
        int values[4] = {map.startX, map.startY, map.startZ >> 4, map.startAngle};
        const char *labels[4] = {"start x", "start y", "start z", "start angle"};
        for (int i = 0; i < 4; ++i) {
            ImGui::SetNextItemWidth(110);
            if (ImGui::InputInt(labels[i], &values[i], 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) {
                // Every edit sends all four values. Start z is rebuilt from the field only when
                // that field was edited, so editing x, y or the angle keeps the exact file z,
                // sixteenths included.
                const int32_t z = i == 2 ? values[2] * 16 : map.startZ;
                Commit(editor_.SetStart({values[0], values[1]}, z, static_cast<int16_t>(values[3])), "player start set");
            }
            if (i == 2 && (map.startZ & 15) != 0) {
                ImGui::SameLine();
                ImGui::TextDisabled("+%d/16 (file %d)", map.startZ & 15, map.startZ);
            }
        }
        ImGui::Text("start sector %d", map.startSector);
    }
    auto section = [&](const char *title, Kind kind, const std::vector<Ref> &refs) {
        if (refs.empty()) return;
        // For example, "wall 12 and 3 more" when four walls are selected, counting from the first
        // one.
        std::string header = std::string(title) + " " + std::to_string(refs.front().index);
        if (refs.size() > 1) header += " and " + std::to_string(refs.size() - 1) + " more";
        if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            // The title's ID keeps same-named fields, such as "flags" on walls and sprites, apart
            // between sections.
            ImGui::PushID(title);
            RecordFields(kind, refs);
            ImGui::PopID();
        }
    };
    section("sector", Kind::Sector, sectors);
    section("wall", Kind::Wall, walls);
    section("sprite", Kind::Sprite, sprites);
    ImGui::End();
}

void EditorApp::ProblemsPanel()
{
    RefreshProblems();
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Size.x - 330, viewport->Size.y * 0.62f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(330, viewport->Size.y * 0.38f - 28), ImGuiCond_FirstUseEver);
    // "###Problems" keeps the window's ID fixed while the count in its title changes.
    const std::string title = "Problems (" + std::to_string(problems_.size()) + ")###Problems";
    ImGui::Begin(title.c_str());
    if (problems_.empty()) ImGui::TextDisabled("none");
    // At most 500 rows are drawn each frame, and a count of the rest follows them.
    const size_t shown = std::min<size_t>(problems_.size(), 500);
    for (size_t i = 0; i < shown; ++i) {
        const auto &problem = problems_[i];
        ImGui::PushID(static_cast<int>(i));
        const ProblemObject object = ObjectOf(problem);
        // Map-wide problems have no object, so they get no button.
        if (object != ProblemObject::Map && ImGui::SmallButton("go to")) {
            // Select what the problem names and bring it into view.
            const auto &map = editor_.map();
            Ref ref;
            int32_t x = 0, y = 0;
            bool place = false;
            // An index outside the map selects nothing and moves nothing. A sector is brought into
            // view at its first wall's point, and only when that wall exists.
            if (object == ProblemObject::Sector && problem.a >= 0 && problem.a < static_cast<int32_t>(map.sectors.size())) {
                ref = {Kind::Sector, problem.a};
                const int32_t w = map.sectors[problem.a].firstWall;
                if (w >= 0 && w < static_cast<int32_t>(map.walls.size())) x = map.walls[w].x, y = map.walls[w].y, place = true;
            } else if (object == ProblemObject::Wall && problem.a >= 0 && problem.a < static_cast<int32_t>(map.walls.size())) {
                ref = {Kind::Wall, problem.a};
                x = map.walls[problem.a].x, y = map.walls[problem.a].y, place = true;
            } else if (object == ProblemObject::Sprite && problem.a >= 0 &&
                       problem.a < static_cast<int32_t>(map.sprites.size())) {
                ref = {Kind::Sprite, problem.a};
                x = map.sprites[problem.a].x, y = map.sprites[problem.a].y, place = true;
            }
            // The selection is replaced, not added to.
            if (ref.kind != Kind::None) selection_ = {ref};
            if (place) {
                // Going to a problem always switches to the plan view, centred on the object.
                plan_ = true;
                camera_.centerX = x;
                camera_.centerY = y;
            }
        }
        if (object != ProblemObject::Map) ImGui::SameLine();
        ImGui::TextWrapped("%s", Describe(problem).c_str());
        ImGui::PopID();
    }
    if (shown < problems_.size()) ImGui::TextDisabled("... and %zu more", problems_.size() - shown);
    ImGui::End();
}

void EditorApp::TileBrowser()
{
    if (!tileBrowser_) return;
    ImGui::SetNextWindowSize(ImVec2(560, 460), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(80, 60), ImGuiCond_FirstUseEver);
    ImGui::Begin("Tiles", &tileBrowser_);
    if (!art_.loaded()) {
        ImGui::TextWrapped("No art: start the editor with --grp GAME.GRP to see the tiles. Tile number:");
    }
    // Static, so the typed number stays between openings and across frames.
    static int typed = 0;
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("tile", &typed);
    ImGui::SameLine();
    int32_t chosen = -1;
    if (ImGui::Button("use")) chosen = typed;
    const float cell = 72;
    // The 72-pixel cells plus an 8-pixel gap each decide the column count, with at least one
    // column.
    const int columns = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().x / (cell + 8)));
    ImGui::BeginChild("grid");
    int shown = 0;
    for (int32_t tile = 0; tile < art_.TileLimit(); ++tile) {
        if (!art_.HasTile(tile)) continue;
        // Every cell but the first of a row follows the previous cell on the same line.
        if (shown++ % columns != 0) ImGui::SameLine();
        ImGui::BeginGroup();
        const uint32_t texture = art_.Texture(tile);
        int32_t w = 0, h = 0;
        art_.TileSize(tile, &w, &h);
        // Scales the tile's longer side to the cell and keeps its proportions.
        const float fit = cell / static_cast<float>(std::max(w, h));
        ImGui::PushID(tile);
        // The texture's first row is the tile's bottom row.
        if (ImGui::ImageButton(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture)),
                               ImVec2(w * fit, h * fit), ImVec2(0, 1), ImVec2(1, 0)))
            chosen = tile;
        ImGui::PopID();
        ImGui::Text("%d", tile);
        ImGui::EndGroup();
    }
    ImGui::EndChild();
    ImGui::End();
    // The choice is applied after End, from either the "use" button or a clicked tile. Choosing a
    // tile also closes the browser.
    if (chosen >= 0) {
        // The tile goes to what the browser was opened for: the selection's
        // tile field (properties panel) or the surface under the pointer.
        if (tileTargets_.empty())
            Commit(editor_.SetSurfaces({{browsing_.surface, browsing_.index, browsing_.sector}},
                                       kelvor::edit::Property::Tile, chosen),
                   "tile " + std::to_string(chosen));
        else
            Commit(editor_.SetField(tileTargets_, tileField_, chosen), tileField_ + " " + std::to_string(chosen));
        tileBrowser_ = false;
    }
}

namespace {

// A Cancel button after the question's other buttons, also pressed by Escape.
bool Cancelled()
{
    ImGui::SameLine();
    // Escape counts as Cancel in whichever question is open.
    return ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
}

// Ends a question's popup; `close` closes it and clears *asking.
void EndQuestion(bool close, bool *asking)
{
    // Only call this after BeginPopupModal returned true, because EndPopup always runs.
    if (close) {
        *asking = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

void EditorApp::SaveQuestion()
{
    // The popup is opened on every frame while the flag is set. It closes through EndQuestion or
    // when the flag is cleared elsewhere.
    if (askSave_) ImGui::OpenPopup("Save with problems?");
    if (ImGui::BeginPopupModal("Save with problems?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("The map has %zu problem(s); the game may not play it as drawn.", problems_.size());
        ImGui::Text("Save it to '%s' anyway?", askSavePath_.c_str());
        bool close = false;
        // Enter also accepts. Save is called with true, which saves despite the problems.
        if (ImGui::Button("Save anyway") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
            close = true;
            if (Save(askSavePath_, true) && afterSaveQuit_) quit_ = true;
        }
        // A flag cleared from outside closes the popup as not saved.
        if (Cancelled() || !askSave_) {
            close = true;
            status_ = "not saved";
        }
        // Any close ends a pending save-then-quit, whether the save happened or not.
        if (close) afterSaveQuit_ = false;
        EndQuestion(close, &askSave_);
    }

    if (askName_) ImGui::OpenPopup("Save as");
    if (ImGui::BeginPopupModal("Save as", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("File name for the new map:");
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        const bool entered =
            ImGui::InputText("##name", nameBuffer_, sizeof nameBuffer_, ImGuiInputTextFlags_EnterReturnsTrue);
        bool close = false;
        // An empty name can neither be saved nor close the popup.
        if ((ImGui::Button("Save") || entered) && nameBuffer_[0] != 0) {
            close = true;
            // Saving with false may raise the problems question, which then carries afterSaveQuit_
            // forward.
            if (Save(nameBuffer_, false) && afterSaveQuit_) quit_ = true;
        }
        if (Cancelled()) {
            close = true;
            afterSaveQuit_ = false;
            status_ = "not saved";
        }
        EndQuestion(close, &askName_);
    }

    if (askQuit_) ImGui::OpenPopup("Unsaved changes");
    if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("The map has changes that are not saved.");
        bool close = false;
        if (ImGui::Button("Save and quit")) {
            close = true;
            // Set before saving, so that a save that first asks a question (a name, or whether to
            // save despite problems) quits once that question saves.
            afterSaveQuit_ = true;
            if (Save(path_, false)) quit_ = true;
            else if (!askSave_ && !askName_) afterSaveQuit_ = false;  // the save failed: stay
        }
        ImGui::SameLine();
        if (ImGui::Button("Quit without saving")) {
            close = true;
            quit_ = true;
        }
        if (Cancelled()) close = true;
        EndQuestion(close, &askQuit_);
    }
}

void EditorApp::DrawPanels()
{
    // ProblemsPanel refreshes problems_ before SaveQuestion shows their count. The status bar
    // comes last.
    PropertiesPanel();
    ProblemsPanel();
    TileBrowser();
    if (keyTable_) {
        ImGui::SetNextWindowSize(ImVec2(620, 560), ImGuiCond_FirstUseEver);
        ImGui::Begin("Keys", &keyTable_);
        ImGui::TextUnformatted(kKeyTable);
        ImGui::End();
    }
    SaveQuestion();
    StatusBar();
}

}  // namespace kelvor::tools
