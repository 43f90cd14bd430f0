/*
 * Holds every editor command in one table and answers questions from it. Each row gives its
 * chords, a view mask, the action, the help text and whether Shift may vary. FindAction walks the
 * rows in table order and returns the first key row that matches the event in the given view, so
 * row order decides which action a shared chord gets. KeySections sorts the same rows into three
 * sections by view mask, keeping table order, and KeyTableText and KeyTableMarkdown lay those
 * sections out. A row added here therefore appears in the lookup and in every printed table.
 */
#include "commands.h"

namespace kelvor::tools {

using kelvor::platform::InputEvent;

namespace {

// Key rows first, mouse rows (Action::None) last, in each view's order.
const std::vector<Command> kCommands = {
    // Everywhere.
    {{"Tab"}, kBothViews, Action::SwitchView, "switch between the plan view and the 3D view (also from a field being edited)"},
    {{"F1"}, kBothViews, Action::ToggleKeys, "show or hide this table"},
    {{"Ctrl+Z"}, kBothViews, Action::Undo, "undo"},
    {{"Ctrl+Y", "Ctrl+Shift+Z"}, kBothViews, Action::Redo, "redo"},
    {{"Ctrl+S"}, kBothViews, Action::Save, "save (asks first when the map has problems or its folder is missing)"},
    {{"Ctrl+Shift+S"}, kBothViews, Action::SaveAs, "save under another name"},
    {{"Ctrl+O"}, kBothViews, Action::Open, "open another map"},
    {{"Ctrl+C"}, kBothViews, Action::CopySectors, "copy the selected sectors with their sprites"},
    {{"Ctrl+V"}, kPlanView, Action::PasteSectors, "paste the copied sectors at the pointer"},
    {{"F5"}, kBothViews, Action::TestPlay, "test play from the player start, with the art the editor shows"},
    {{"Shift+F5"}, kBothViews, Action::TestPlayFromCamera, "test play from the 3D camera's place and facing"},
    {{"Home"}, kBothViews, Action::CameraToPointer, "put the 3D camera at the pointer"},
    {{"Shift+Home"}, kBothViews, Action::CameraToStart, "put the 3D camera at the player start"},
    // Plan view.
    {{"Escape"}, kPlanView, Action::Escape, "stop drawing; else clear the selection"},
    {{"Left"}, kPlanView, Action::PanLeft, "pan left"},
    {{"Right"}, kPlanView, Action::PanRight, "pan right"},
    {{"Up"}, kPlanView, Action::PanUp, "pan up"},
    {{"Down"}, kPlanView, Action::PanDown, "pan down"},
    {{"=", "+"}, kPlanView, Action::ZoomIn, "zoom in about the pointer"},
    {{"-"}, kPlanView, Action::ZoomOut, "zoom out about the pointer"},
    {{"["}, kPlanView, Action::FinerGrid, "halve the grid step"},
    {{"]"}, kPlanView, Action::CoarserGrid, "double the grid step"},
    {{"G"}, kPlanView, Action::ToggleSnap, "snapping to the grid on or off"},
    {{"F"}, kPlanView, Action::FitMap, "fit the whole map in the view"},
    {{"D"}, kPlanView, Action::ToggleDraw,
     "draw: click the points of a loop, then the first point again; a line from a point of a sector to another splits it"},
    {{"Enter"}, kPlanView, Action::CloseLoop, "close the loop being drawn (Shift: a new sector inside the one around it)", true},
    {{"Backspace"}, kPlanView, Action::TakeBackPoint, "take the last point drawn back"},
    {{"I", "Insert"}, kPlanView, Action::InsertPoint, "insert a point on the highlighted wall at the pointer"},
    {{"Delete"}, kPlanView, Action::Delete, "delete the selection, or what is highlighted"},
    {{"J"}, kPlanView, Action::Join, "join the two selected sectors"},
    {{"S"}, kPlanView, Action::PlaceSprite, "put a sprite at the pointer"},
    {{"P"}, kPlanView, Action::PlaceStart, "put the player start at the pointer"},
    {{"Page Up"}, kPlanView, Action::FloorUp, "raise the floor of the selected sectors by 64 map z units (Shift: 1)", true},
    {{"Page Down"}, kPlanView, Action::FloorDown, "lower the floor of the selected sectors by 64 (Shift: 1)", true},
    {{"Ctrl+Page Up"}, kPlanView, Action::CeilingUp, "raise their ceiling by 64 (Shift: 1)", true},
    {{"Ctrl+Page Down"}, kPlanView, Action::CeilingDown, "lower their ceiling by 64 (Shift: 1)", true},
    // 3D view.
    {{"W"}, k3DView, Action::Forward, "move forward (Shift: faster)", true},
    {{"S"}, k3DView, Action::Back, "move back (Shift: faster)", true},
    {{"A"}, k3DView, Action::StepLeft, "step left (Shift: faster)", true},
    {{"D"}, k3DView, Action::StepRight, "step right (Shift: faster)", true},
    {{"G"}, k3DView, Action::ToggleFly, "walk (stopped by walls, on the floor) or fly (anywhere)"},
    {{"R"}, k3DView, Action::Rise, "fly up (Shift: faster)", true},
    {{"F"}, k3DView, Action::Sink, "fly down (Shift: faster)", true},
    {{"Left"}, k3DView, Action::TurnLeft, "turn left"},
    {{"Right"}, k3DView, Action::TurnRight, "turn right"},
    {{"Up"}, k3DView, Action::LookUp, "look up"},
    {{"Down"}, k3DView, Action::LookDown, "look down"},
    {{"Page Up"}, k3DView, Action::SurfaceUp,
     "raise the surface under the pointer by 64 map z units (Shift: 1); a wall moves its sector's floor, a step the neighbour's",
     true},
    {{"Page Down"}, k3DView, Action::SurfaceDown, "lower it by 64 (Shift: 1)", true},
    {{"["}, k3DView, Action::SlopeDown, "slope the floor or ceiling under the pointer down"},
    {{"]"}, k3DView, Action::SlopeUp, "slope it up"},
    {{"-"}, k3DView, Action::Darker, "shade: darker"},
    {{"=", "+"}, k3DView, Action::Lighter, "shade: lighter"},
    {{","}, k3DView, Action::PaletteDown, "palette number down"},
    {{"."}, k3DView, Action::PaletteUp, "palette number up"},
    {{"Shift+Left"}, k3DView, Action::PanTextureLeft, "pan the texture left"},
    {{"Shift+Right"}, k3DView, Action::PanTextureRight, "pan the texture right"},
    {{"Shift+Up"}, k3DView, Action::PanTextureUp, "pan the texture up"},
    {{"Shift+Down"}, k3DView, Action::PanTextureDown, "pan the texture down"},
    {{"Ctrl+Left"}, k3DView, Action::NarrowerRepeat, "repeat across: less (walls and sprites)"},
    {{"Ctrl+Right"}, k3DView, Action::WiderRepeat, "repeat across: more"},
    {{"Ctrl+Down"}, k3DView, Action::ShorterRepeat, "repeat up the surface: less"},
    {{"Ctrl+Up"}, k3DView, Action::TallerRepeat, "repeat up the surface: more"},
    {{"T"}, k3DView, Action::TileBrowser, "tile browser: the tile clicked goes to the surface under the pointer"},
    // The mouse.
    {{"left click"}, kPlanView, Action::None, "select what is highlighted (Shift: add or remove it); while drawing, a point"},
    {{"left drag"}, kPlanView, Action::None, "move a point (every wall that meets there) or a sprite"},
    {{"right or middle drag"}, kPlanView, Action::None, "pan"},
    {{"wheel"}, kPlanView, Action::None, "zoom about the pointer"},
    {{"left click"}, k3DView, Action::None, "select what the surface under the pointer belongs to (Shift: add it)"},
    {{"right drag"}, k3DView, Action::None, "turn and look up or down"},
    {{"wheel"}, k3DView, Action::None, "move forward or back"},
};

// Joins a row's chord texts with ", ", skipping null slots. A row brace-initialised with fewer
// than three keys has its remaining array slots value-initialised to null. For example {"Ctrl+Y",
// "Ctrl+Shift+Z"} gives "Ctrl+Y, Ctrl+Shift+Z".
std::string KeysOf(const Command &command)
{
    std::string keys;
    // The separator goes in only once some text is already there, so a row with one key gets no
    // comma.
    for (const char *key : command.keys)
        if (key) keys += (keys.empty() ? "" : ", ") + std::string(key);
    return keys;
}

}  // namespace

// The table is a namespace-scope constant, so the reference stays valid for the whole run.
const std::vector<Command> &Commands() { return kCommands; }

// Each chord text is parsed again on every key press. A text that ParseKeyChord rejects is
// skipped, and the rest of the row is still tried. The same letter can serve both views, as "S" is
// PlaceSprite in the plan view and Back in the 3D view; the view mask keeps them apart.
Action FindAction(const InputEvent &key, ViewMask view)
{
    for (const Command &command : kCommands) {
        // Mouse rows are skipped before parsing, so texts such as "left click" never reach
        // ParseKeyChord. The mask test lets a kBothViews (3) row match in either view.
        if (command.action == Action::None || !(command.views & view)) continue;
        for (const char *text : command.keys) {
            KeyChord chord;
            // The row's shiftVaries flag goes to the match, for rows whose help gives a Shift
            // step, such as Page Up.
            if (text && ParseKeyChord(text, &chord) && ChordMatches(chord, key, command.shiftVaries))
                return command.action;
        }
    }
    // Returned also for a chord that only a row of the other view has.
    return Action::None;
}

// Mouse rows land in their view's section like key rows do, and since they come last in the table
// they close each section.
std::vector<KeySection> KeySections()
{
    // Section index 0 is "Everywhere", 1 is "Plan view" and 2 is "3D view".
    std::vector<KeySection> sections = {{"Everywhere", {}}, {"Plan view", {}}, {"3D view", {}}};
    for (const Command &command : kCommands) {
        // A mask of 3 picks section 0 and 1 picks section 1; any other value falls into the 3D
        // section. For example the Tab row (3) goes under "Everywhere" and the "W" row (2) under
        // "3D view".
        KeySection &section = sections[command.views == kBothViews ? 0 : command.views == kPlanView ? 1 : 2];
        section.rows.emplace_back(KeysOf(command), command.help);
    }
    return sections;
}

// Builds each row as two spaces plus the keys, padded so that the help starts at column 24.
std::string KeyTableText()
{
    std::string text;
    for (const KeySection &section : KeySections()) {
        text += std::string(section.title) + "\n";
        for (const auto &[keys, help] : section.rows) {
            std::string line = "  " + keys;
            // For example "  Ctrl+Y, Ctrl+Shift+Z" is 22 characters and gets 2 spaces. A key
            // column of 24 or more gets a single space, so long keys still stay apart from their
            // help.
            line += std::string(line.size() < 24 ? 24 - line.size() : 1, ' ');
            text += line + help + "\n";
        }
    }
    return text;
}

// Produces one table rather than one per section. Each section title becomes a bold row with an
// empty second cell, followed by that section's rows.
std::string KeyTableMarkdown()
{
    std::string text = "| key | what |\n|---|---|\n";
    for (const KeySection &section : KeySections()) {
        text += "| **" + std::string(section.title) + "** | |\n";
        for (const auto &[keys, help] : section.rows) text += "| " + keys + " | " + help + " |\n";
    }
    return text;
}

}  // namespace kelvor::tools
