// The kelvor-edit window's state, shared by its two parts: editor_app.cpp
// (the frame loop, input, the plan and 3D views, files, test play) and
// editor_panels.cpp (the ImGui panels: properties, problems, tiles, status,
// questions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit_map.h"
#include "editor_app.h"
#include "input_script.h"
#include "plan_view.h"
#include "platform/gui_window.h"
#include "surface_pick.h"
#include "tile_art.h"
#include "view3d.h"

namespace kelvor::tools {

using kelvor::edit::Kind;
using kelvor::edit::Point;
using kelvor::edit::Ref;
using kelvor::platform::InputEvent;
using kelvor::platform::Key;

// True when the map holds the object r names.
bool Contains(const kelvor::edit::Map &map, const Ref &r);
// What the status line calls a surface: "floor", "upper step", ...
std::string SurfaceName(Surface s);

class EditorApp {
public:
    explicit EditorApp(const EditorOptions &options) : options_(options) {}
    int Run();

private:
    // ---- document ----
    void Commit(const kelvor::edit::Result &result, const std::string &done);
    void Changed();
    bool Save(const std::string &path, bool force);
    void TestPlay();
    void RefreshProblems();

    // ---- input ----
    void StepScript();
    void HandleEvent(const InputEvent &event);
    void HandlePlanKey(const InputEvent &event);
    void HandlePlanMouse(const InputEvent &event);
    void Handle3DKey(const InputEvent &event);
    void Handle3DMouse(const InputEvent &event);
    void HandleCommonKey(const InputEvent &event, bool *handled);
    Point MouseMap() const;
    Point Cursor() const;
    void UpdateHover();
    void FinishLoop(bool insideAsSector);
    bool TrySplit(Point a, Point b);
    void DeleteSelection();
    void ChangeHeight(int32_t delta, bool ceiling);
    void Adjust3D(kelvor::edit::Property property, int32_t step);

    // ---- drawing ----
    void DrawFrame();
    void DrawPanels();
    void PropertiesPanel();
    void RecordFields(Kind kind, const std::vector<Ref> &refs);
    void ProblemsPanel();
    void TileBrowser();
    void StatusBar();
    void SaveQuestion();
    void WriteScreenshot(const std::string &file);

    EditorOptions options_;
    kelvor::platform::GuiWindow window_;
    kelvor::edit::Editor editor_;
    std::string path_;
    uint64_t generation_ = 1;
    std::string status_;
    std::vector<kelvor::tools::Problem> problems_;
    uint64_t problemsGeneration_ = 0;
    bool quit_ = false;

    // Plan view.
    bool plan_ = true;
    PlanCamera camera_;
    PlanView planView_;
    int32_t gridStep_ = 64;
    bool snap_ = true;
    bool drawing_ = false;
    std::vector<Point> loop_;
    std::vector<Ref> selection_;
    Ref hover_;
    int32_t mouseX_ = 0, mouseY_ = 0;
    bool leftDown_ = false, dragging_ = false, panning_ = false;
    int32_t downX_ = 0, downY_ = 0;
    Ref pressed_;
    kelvor::edit::Clipboard clipboard_;

    // 3D view.
    View3D view3d_;
    Camera3D camera3d_;
    bool cameraPlaced_ = false;
    SurfaceHit hit_;
    bool looking_ = false;
    TileArt art_;
    bool tileBrowser_ = false;
    SurfaceHit browsing_;               // the tile browser's surface (3D view), or
    std::vector<Ref> tileTargets_;      // the objects and field it was opened for
    std::string tileField_;

    // Panels and questions.
    bool keyTable_ = false;
    bool askSave_ = false;
    std::string askSavePath_;
    bool afterSaveQuit_ = false;
    bool askQuit_ = false;
    bool askName_ = false;
    char nameBuffer_[1024] = {};

    // Scripted input.
    std::vector<ScriptStep> script_;
    size_t scriptAt_ = 0;
    int32_t scriptWait_ = 0;
    std::string screenshot_;
    std::optional<ScriptStep> keyUp_;

    // Test play.
    int64_t playing_ = 0;
    std::string playFile_;
    std::string title_;
};

}  // namespace kelvor::tools
