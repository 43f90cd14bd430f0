// The editor's commands: one table of the keys, the views where they work,
// the action and the help text. The window finds a key's action in it, and
// the F1 panel, --help and the editor guide print it, so the keys and their
// help cannot part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "key_chord.h"

namespace kelvor::tools {

enum class Action : uint8_t {
    None,  // a mouse row: help only, the views handle the mouse themselves
    // Everywhere.
    SwitchView, ToggleKeys, Undo, Redo, Save, SaveAs, Open, CopySectors, PasteSectors, TestPlay,
    TestPlayFromCamera, CameraToPointer, CameraToStart,
    // Plan view.
    Escape, PanLeft, PanRight, PanUp, PanDown, ZoomIn, ZoomOut, FinerGrid, CoarserGrid, ToggleSnap, FitMap,
    ToggleDraw, CloseLoop, TakeBackPoint, InsertPoint, Delete, Join, PlaceSprite, PlaceStart, FloorUp,
    FloorDown, CeilingUp, CeilingDown,
    // 3D view.
    Forward, Back, StepLeft, StepRight, Rise, Sink, ToggleFly, TurnLeft, TurnRight, LookUp, LookDown,
    SurfaceUp, SurfaceDown, SlopeDown, SlopeUp, Darker, Lighter, PaletteDown, PaletteUp, PanTextureLeft,
    PanTextureRight, PanTextureUp, PanTextureDown, NarrowerRepeat, WiderRepeat, ShorterRepeat, TallerRepeat,
    TileBrowser,
};

// The views a command works in.
enum ViewMask : uint8_t { kPlanView = 1, k3DView = 2, kBothViews = 3 };

struct Command {
    std::array<const char *, 3> keys;  // chords as shown ("Ctrl+Shift+Z", "Page Up"), or a mouse action
    uint8_t views;
    Action action;
    const char *help;
    bool shiftVaries = false;  // works with and without Shift (Shift changes the step)
};

// Every command, in the order of the help: keys first, then the mouse.
const std::vector<Command> &Commands();

// What a key press does in the view; Action::None when no command has it.
// The first row that matches wins.
Action FindAction(const kelvor::platform::InputEvent &key, ViewMask view);

// The table as text: sections "Everywhere", "Plan view", "3D view", a line a
// row ("  Ctrl+Y, Ctrl+Shift+Z   redo"). --help and the F1 panel show it.
std::string KeyTableText();
// The same as Markdown tables, for the editor guide.
std::string KeyTableMarkdown();

// One section of the table, as the panel lays it out: the keys of each row
// joined, and its help.
struct KeySection {
    const char *title;
    std::vector<std::pair<std::string, std::string>> rows;
};
std::vector<KeySection> KeySections();

}  // namespace kelvor::tools
