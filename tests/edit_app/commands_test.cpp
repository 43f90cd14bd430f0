// The editor's command table without a window: which action each key has in
// each view, that every row can be reached, and the help made from it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "commands.h"
#include "key_chord.h"

namespace {

using kelvor::platform::InputEvent;
using kelvor::platform::Key;
using namespace kelvor::tools;

InputEvent Press(const std::string &chord)
{
    KeyChord k;
    EXPECT_TRUE(ParseKeyChord(chord, &k)) << chord;
    InputEvent event;
    event.kind = InputEvent::kKeyDown;
    event.key = k.key;
    event.character = k.character;
    event.ctrl = k.ctrl;
    event.shift = k.shift;
    event.alt = k.alt;
    return event;
}

TEST(Commands, EachKeyHasItsActionInEachView)
{
    const struct {
        const char *key;
        ViewMask view;
        Action action;
    } cases[] = {
        {"tab", kPlanView, Action::SwitchView},
        {"tab", k3DView, Action::SwitchView},
        {"f1", k3DView, Action::ToggleKeys},
        {"ctrl+z", kPlanView, Action::Undo},
        {"ctrl+y", k3DView, Action::Redo},
        {"ctrl+shift+z", kPlanView, Action::Redo},
        {"ctrl+alt+z", kPlanView, Action::None},
        // The same letter: a plan command, a 3D command, or with Ctrl one for both.
        {"s", kPlanView, Action::PlaceSprite},
        {"s", k3DView, Action::Back},
        {"shift+s", k3DView, Action::Back},
        {"shift+s", kPlanView, Action::None},
        {"ctrl+s", k3DView, Action::Save},
        {"ctrl+shift+s", kPlanView, Action::SaveAs},
        {"ctrl+o", k3DView, Action::Open},
        {"d", kPlanView, Action::ToggleDraw},
        {"d", k3DView, Action::StepRight},
        {"g", kPlanView, Action::ToggleSnap},
        {"g", k3DView, Action::ToggleFly},
        {"f", kPlanView, Action::FitMap},
        {"f", k3DView, Action::Sink},
        {"ctrl+c", k3DView, Action::CopySectors},
        {"ctrl+v", kPlanView, Action::PasteSectors},
        {"ctrl+v", k3DView, Action::None},
        {"f5", kPlanView, Action::TestPlay},
        {"shift+f5", k3DView, Action::TestPlayFromCamera},
        {"home", kPlanView, Action::CameraToPointer},
        {"home", k3DView, Action::CameraToPointer},
        {"shift+home", k3DView, Action::CameraToStart},
        {"escape", kPlanView, Action::Escape},
        {"escape", k3DView, Action::None},
        {"enter", kPlanView, Action::CloseLoop},
        {"shift+enter", kPlanView, Action::CloseLoop},
        {"backspace", kPlanView, Action::TakeBackPoint},
        {"insert", kPlanView, Action::InsertPoint},
        {"i", kPlanView, Action::InsertPoint},
        // Page keys: Shift changes the step, Ctrl the surface (plan).
        {"pageup", kPlanView, Action::FloorUp},
        {"shift+pageup", kPlanView, Action::FloorUp},
        {"ctrl+pagedown", kPlanView, Action::CeilingDown},
        {"ctrl+shift+pageup", kPlanView, Action::CeilingUp},
        {"pagedown", k3DView, Action::SurfaceDown},
        {"ctrl+pagedown", k3DView, Action::None},
        // Arrows: pan the plan; turn, pan the texture, change the repeat in 3D.
        {"left", kPlanView, Action::PanLeft},
        {"shift+left", kPlanView, Action::None},
        {"left", k3DView, Action::TurnLeft},
        {"shift+left", k3DView, Action::PanTextureLeft},
        {"ctrl+left", k3DView, Action::NarrowerRepeat},
        {"ctrl+up", k3DView, Action::TallerRepeat},
        {"up", k3DView, Action::LookUp},
        {"=", kPlanView, Action::ZoomIn},
        {"+", kPlanView, Action::ZoomIn},
        {"=", k3DView, Action::Lighter},
        {"[", k3DView, Action::SlopeDown},
        {"]", kPlanView, Action::CoarserGrid},
        {",", k3DView, Action::PaletteDown},
        {"t", k3DView, Action::TileBrowser},
        {"t", kPlanView, Action::None},
        {"q", kPlanView, Action::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.view == kPlanView ? " in the plan view" : " in the 3D view"));
        EXPECT_EQ(FindAction(Press(c.key), c.view), c.action);
    }
}

// A row whose key an earlier row of the same view has already taken would
// never run: every key of every row reaches its own action.
TEST(Commands, EveryRowsKeysReachItsAction)
{
    for (const Command &command : Commands()) {
        if (command.action == Action::None) continue;
        for (const char *key : command.keys) {
            if (!key) continue;
            SCOPED_TRACE(key);
            KeyChord chord;
            ASSERT_TRUE(ParseKeyChord(key, &chord));
            for (ViewMask view : {kPlanView, k3DView}) {
                if (command.views & view) {
                    EXPECT_EQ(FindAction(Press(key), view), command.action);
                }
            }
        }
    }
}

TEST(Commands, TheHelpListsEveryRowUnderItsViews)
{
    const std::string text = KeyTableText();
    const size_t plan = text.find("Plan view\n"), view3d = text.find("3D view\n");
    ASSERT_EQ(text.rfind("Everywhere\n", 0), 0u);
    ASSERT_NE(plan, std::string::npos);
    ASSERT_LT(plan, view3d);
    for (const char *line : {"  Tab ", "  Ctrl+Y, Ctrl+Shift+Z ", "  Shift+F5 ", "  left drag "}) {
        SCOPED_TRACE(line);
        EXPECT_NE(text.find(line), std::string::npos);
    }
    EXPECT_LT(text.find("  Shift+F5 "), plan) << "a command of both views is listed under Everywhere";
    EXPECT_GT(text.find("  Ctrl+V "), plan);
    EXPECT_LT(text.find("  Ctrl+V "), view3d);
    EXPECT_GT(text.find("  Ctrl+Left "), view3d);
    const std::string markdown = KeyTableMarkdown();
    EXPECT_NE(markdown.find("| Ctrl+Y, Ctrl+Shift+Z | redo |"), std::string::npos);
}

// The editor guide's key table is the command table: when a row changes,
// this prints the table to put between the guide's markers.
TEST(Commands, TheGuideListsTheTableAsItIs)
{
    std::ifstream in(KELVOR_EDITOR_GUIDE);
    const std::string guide{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string begin = "<!-- keys: the command table, as KeyTableMarkdown() makes it -->\n", end = "<!-- /keys -->";
    const size_t from = guide.find(begin), to = guide.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(guide.substr(from + begin.size(), to - from - begin.size()), KeyTableMarkdown());
}

}  // namespace
