// The editor window's glue: it starts the pieces, runs the frames, gives each
// key to the command table and each mouse event to the view it belongs to,
// and lays out the panels.
#include "editor_app.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "document.h"
#include "imgui.h"
#include "input_script.h"
#include "panels.h"
#include "plan_tool.h"
#include "platform/atomic_file.h"
#include "platform/gui_window.h"
#include "platform/process.h"
#include "questions.h"
#include "test_play.h"
#include "tile_art.h"
#include "tile_browser.h"
#include "tool3d.h"

// The PNG encoder of Debian's stb library (declared in its implementation
// part only).
extern "C" unsigned char *stbi_write_png_to_mem(const unsigned char *pixels, int stride, int x, int y, int n,
                                                int *length);

namespace kelvor::tools {

using kelvor::platform::InputEvent;
using kelvor::platform::Key;

namespace {

// What test play starts: the game given, or tarvik; the archive shown goes
// to it as its mod (once tarvik takes --mod).
PlaySetup PlaySetupOf(const EditorOptions &options) { return {options.game, ""}; }

// The member initialisers hand doc_ and art_ to plan_, tool3d_ and questions_. Members are built
// in declaration order, so art_ and doc_ must stay declared before those three.
class EditorApp {
public:
    explicit EditorApp(const EditorOptions &options)
        : options_(options), plan_(doc_), tool3d_(doc_, art_), questions_(doc_)
    {
    }
    // Returns 2 when starting fails. Otherwise it runs frames until quit_ is set, releases the
    // textures, the 3D tool and the window, and returns 0.
    int Run();

private:
    bool Start();
    void Frame();
    void OnEvent(const InputEvent &event);
    void OnKey(const InputEvent &event);
    bool PerformShared(Action action);
    void Perform(Action action, bool shift);
    void SwitchView();
    void Draw();
    void DrawPanels();
    void WriteScreenshot(const std::string &file);

    EditorOptions options_;
    kelvor::platform::GuiWindow window_;
    TileArt art_;
    Document doc_;
    PlanTool plan_;
    Tool3D tool3d_;
    // Decides which view gets the mouse, the view-specific commands and the drawing.
    bool planShown_ = true;
    // Recomputed from the window's client size at the start of each frame.
    ViewArea area_;
    // The window pointer position, read at the start of Draw and used by the views and by the tile
    // browser's placement.
    int32_t pointerX_ = 0, pointerY_ = 0;
    Questions questions_;
    PropertiesPanel properties_;
    TileBrowser tiles_;
    bool keyTable_ = false;
    TestPlay play_;
    ScriptPlayer script_;
    // Refilled by BeginFrame on each frame.
    std::vector<InputEvent> events_;
    // Set by the script player or by the quit question's outcome.
    bool quit_ = false;
    // The last title given to the window, so that SetTitle runs only when the title changes.
    std::string title_;
};

// ---- Input ---------------------------------------------------------------------

void EditorApp::OnEvent(const InputEvent &event)
{
    // A close request goes through the questions, which can still keep the editor open.
    if (event.kind == InputEvent::kQuit) {
        questions_.Quit();  // asks first when there are unsaved changes
        return;
    }
    if (event.kind == InputEvent::kKeyDown) {
        // Key presses the panels own, and all key presses while a question is asked, never reach
        // the command table.
        if (!event.forPanels && !questions_.asking()) OnKey(event);
        return;
    }
    if (event.kind == InputEvent::kKeyUp) return;
    // A drag that began in a view goes on over the panels.
    const bool dragging = planShown_ ? plan_.Dragging() : tool3d_.Dragging();
    // Mouse events over the panels are dropped unless a view drag is under way or the event is a
    // button release. This way a button released over a panel still ends the view's drag.
    if (event.forPanels && !dragging && event.kind != InputEvent::kMouseUp) return;
    if (planShown_) plan_.Mouse(event);
    else tool3d_.Mouse(event);
}

// When a text field is active, Escape drops the typed value and stops there. Any other key that
// arrives commits the value and leaves the field first, then is looked up as a command.
void EditorApp::OnKey(const InputEvent &event)
{
    // Tab and Escape reach the views also from a field being typed into:
    // Tab uses the typed value and switches the view, Escape drops it and
    // gives the keyboard back to the view.
    if (window_.TextFieldActive()) {
        if (event.key == Key::kEscape) {
            properties_.DropTyped();
            window_.LeaveTextField();
            doc_.Say("field left unchanged");
            return;
        }
        properties_.CommitTyped(doc_);
        window_.LeaveTextField();
    }
    // With the tile browser open, Escape only closes it and never reaches the plan view's Escape.
    if (event.key == Key::kEscape && tiles_.open()) {
        tiles_.Close();
        return;
    }
    // Only the shown view's mask is used, so a chord of the other view does nothing.
    const Action action = FindAction(event, planShown_ ? kPlanView : k3DView);
    if (action != Action::None) Perform(action, event.shift);
}

// Shared commands are tried first. Anything PerformShared leaves goes to the shown view with the
// Shift state.
void EditorApp::Perform(Action action, bool shift)
{
    if (PerformShared(action)) return;
    if (planShown_) plan_.Perform(action, shift);
    else tool3d_.Perform(action, shift);
}

// plan_.Leave runs on every switch, in either direction.
void EditorApp::SwitchView()
{
    planShown_ = !planShown_;
    plan_.Leave();
    doc_.Say(planShown_ ? "plan view" : "3D view");
}

// The commands that work the same in both views.
bool EditorApp::PerformShared(Action action)
{
    // Each handled case returns true. Returning false passes the action on to the shown view.
    switch (action) {
    case Action::SwitchView: SwitchView(); return true;
    case Action::ToggleKeys: keyTable_ = !keyTable_; return true;
    case Action::Undo: doc_.Undo(); return true;
    case Action::Redo: doc_.Redo(); return true;
    case Action::Save: questions_.Save(); return true;
    case Action::SaveAs: questions_.SaveAs(); return true;
    case Action::Open: questions_.Open(); return true;
    case Action::CopySectors: doc_.CopySectors(); return true;
    // No camera means the start comes from the map's player start.
    case Action::TestPlay: play_.Start(doc_, PlaySetupOf(options_), std::nullopt); return true;
    case Action::TestPlayFromCamera: {
        const Camera3D &camera = tool3d_.camera();
        // The camera's position is rounded to whole map units. A negative sector means it stands
        // outside every sector, and test play is not started.
        if (kelvor::edit::SectorAt(doc_.map(), {static_cast<int32_t>(std::lround(camera.x)),
                                                 static_cast<int32_t>(std::lround(camera.y))}) < 0)
            doc_.Say("the 3D camera is in no sector: put it in the map first (Home, Shift+Home)");
        else
            play_.Start(doc_, PlaySetupOf(options_), camera);
        return true;
    }
    case Action::CameraToStart:
        tool3d_.PlaceAtStart();
        doc_.Say("camera at the player start");
        return true;
    case Action::CameraToPointer:
        // Only the plan view has a pointer on the map here. In the 3D view, false passes the
        // action on to the 3D tool.
        if (!planShown_) return false;
        tool3d_.PlaceAt(plan_.PointerOnMap().x, plan_.PointerOnMap().y, tool3d_.camera().angle);
        doc_.Say("camera at " + std::to_string(plan_.PointerOnMap().x) + ", " + std::to_string(plan_.PointerOnMap().y));
        return true;
    case Action::TileBrowser: {
        const SurfaceHit &hit = tool3d_.hit();
        Ref record;
        std::string field;
        // PropertyField finds the record and the field that hold the tile of the surface under the
        // pointer. The browser opens on that field, next to the pointer.
        if (kelvor::edit::PropertyField(doc_.map(), {hit.surface, hit.index, hit.sector}, kelvor::edit::Property::Tile,
                                        &record, &field))
            tiles_.Open(doc_, {record}, field, pointerX_, area_);
        else
            doc_.Say("point at a surface");
        return true;
    }
    default: return false;
    }
}

// ---- Frames ----------------------------------------------------------------------

void EditorApp::Frame()
{
    // The script player runs first and may set quit_ or name a screenshot file for this frame.
    std::string screenshot;
    script_.Step(window_, &quit_, &screenshot);
    // While a question is asked its keys are its own.
    window_.KeepKeysFromPanels(questions_.asking() ? std::vector<Key>{} : std::vector<Key>{Key::kTab, Key::kEscape});
    window_.BeginFrame(&events_);
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    area_ = ViewAreaOf(width, height);
    plan_.SetArea(area_);
    for (const InputEvent &event : events_) OnEvent(event);
    Draw();
    // Taken after Draw and before Present, while the frame just drawn is still in the back buffer.
    if (!screenshot.empty()) WriteScreenshot(screenshot);
    window_.Present();
    const std::string title =
        "kelvor-edit - " + (doc_.path().empty() ? std::string("(new map)") : doc_.path()) + (doc_.modified() ? " *" : "");
    // The assignment inside the call records the new title.
    if (title != title_) window_.SetTitle(title_ = title);
}

void EditorApp::Draw()
{
    window_.Pointer(&pointerX_, &pointerY_);
    if (planShown_) {
        plan_.Update(pointerX_, pointerY_);
        // The plan view is drawn with the 3D camera passed in.
        plan_.Draw(tool3d_.camera());
    } else {
        tool3d_.Draw(area_, pointerX_, pointerY_);
    }
    DrawPanels();
    window_.RenderPanels();
}

void EditorApp::DrawPanels()
{
    properties_.Draw(doc_, tiles_, area_);
    // DrawProblems returns a box when a problem is chosen. The editor then switches to the plan
    // view if needed and shows that box.
    if (const std::optional<ShowBox> box = DrawProblems(doc_, area_)) {
        if (!planShown_) SwitchView();
        plan_.Show(box->minX, box->minY, box->maxX, box->maxY);
    }
    tiles_.Draw(doc_, art_);
    DrawKeyTable(&keyTable_, area_);
    switch (questions_.Draw()) {
    case Questions::Outcome::Quit: quit_ = true; break;
    // A newly opened map drops the browser and any typed value, fits the plan view and puts the
    // camera at the new start.
    case Questions::Outcome::Opened:
        tiles_.Close();
        properties_.DropTyped();
        plan_.FitMap();
        tool3d_.PlaceAtStart();
        break;
    default: break;
    }
    DrawStatusLine(doc_, planShown_ ? plan_.Where() : tool3d_.Where());
}

void EditorApp::WriteScreenshot(const std::string &file)
{
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    // A pack alignment of 1 keeps each row at exactly width × 3 bytes, with no padding, which the
    // flip and the stride below rely on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom to top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = static_cast<size_t>(width) * 3;
    // Output row y takes source row height-1-y, so with a height of 600, row 0 comes from row 599.
    for (int y = 0; y < height; ++y) std::copy_n(&pixels[(height - 1 - y) * row], row, &flipped[y * row]);
    int size = 0;
    unsigned char *png = stbi_write_png_to_mem(flipped.data(), static_cast<int>(row), width, height, 3, &size);
    std::string error;
    // Both failures end up in the status line, and the editor keeps running.
    if (!png || !kelvor::platform::WriteFileAtomic(file, png, static_cast<size_t>(size), &error))
        doc_.Say("screenshot: " + (png ? error : std::string("cannot encode the picture")));
    else
        doc_.Say("screenshot " + file);
    std::free(png);
}

// The map and the script load before the window opens, so a bad file exits with its message and no
// window. An art load failure is not fatal: the message goes to the status line.
bool EditorApp::Start()
{
    std::string error;
    if (!doc_.Open(options_.mapPath, &error) || (!options_.script.empty() && !script_.Load(options_.script, &error))) {
        std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
        return false;
    }
    // A mistyped archive name would otherwise show a map of grey checkers.
    std::error_code ec;
    // Only checks that the named archive is a regular file. The error code keeps a failed check
    // from throwing.
    if (!options_.grp.empty() && !std::filesystem::is_regular_file(options_.grp, ec)) {
        std::fprintf(stderr, "kelvor-edit: '%s' is not a readable archive file\n", options_.grp.c_str());
        return false;
    }
    if (!window_.Open("kelvor-edit", options_.width, options_.height, &error)) {
        std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
        return false;
    }
    if ((!options_.grp.empty() || !options_.searchDir.empty()) && !art_.Load(options_.grp, options_.searchDir, &error))
        doc_.Say(error);
    // Once the window is open, the view area is set before FitMap, so the first fit uses the real
    // client size.
    tool3d_.Start();
    int width = 0, height = 0;
    window_.ClientSize(&width, &height);
    area_ = ViewAreaOf(width, height);
    plan_.SetArea(area_);
    plan_.FitMap();
    tool3d_.PlaceAtStart();
    return true;
}

// Quitting happens only between frames, so the frame in progress always finishes.
int EditorApp::Run()
{
    if (!Start()) return 2;
    while (!quit_) Frame();
    // Textures and the plan picture are released before the window closes.
    art_.ReleaseTextures();
    plan_.ReleasePicture();
    tool3d_.Stop();
    window_.Close();
    return 0;
}

}  // namespace

// Builds the app on the stack, so its members are torn down when Run returns.
int RunEditor(const EditorOptions &options)
{
    EditorApp app(options);
    return app.Run();
}

}  // namespace kelvor::tools
