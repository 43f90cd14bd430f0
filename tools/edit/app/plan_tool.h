// The plan view as a tool: its camera over the map, the grid, drawing loops,
// picking and dragging with the mouse, and the plan view's commands. It
// edits the document through the editing library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "document.h"
#include "plan_view.h"
#include "surface_pick.h"
#include "view_area.h"

namespace kelvor::tools {

class PlanTool {
public:
    explicit PlanTool(Document &document) : doc_(document) {}

    void SetArea(const ViewArea &area);
    // Shows the whole map, or the area about the origin for an empty one.
    void FitMap();
    // Shows the box, whole, in the view.
    void Show(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);

    void Perform(Action action, bool shift);
    // Mouse events over the view (and, while a drag that began in the view
    // goes on, over the panels), in window pixels.
    void Mouse(const kelvor::platform::InputEvent &event);
    bool Dragging() const { return leftDown_ || panning_; }
    // The pointer, once a frame: what a click would pick.
    void Update(int32_t pointerX, int32_t pointerY);
    // Draws the view with the 3D camera's place and facing.
    void Draw(const Camera3D &camera3d);
    // Leaving the view stops drawing.
    void Leave();
    void ReleasePicture() { view_.ReleasePicture(); }

    // The pointer in map units, and snapped (to a point near it, else the grid).
    Point PointerOnMap() const;
    Point Cursor() const;
    const Ref &hover() const { return hover_; }
    // For the status line: where the pointer is and the grid.
    std::string Where() const;

private:
    void PerformEdit(Action action, bool shift);
    void Press(const kelvor::platform::InputEvent &event);
    void Release(const kelvor::platform::InputEvent &event);
    void AddPoint(bool shift);
    void FinishLoop(bool insideAsSector);
    bool TrySplit(Point a, Point b);
    void InsertPoint();
    void DeleteSelection();
    void ChangeHeight(int32_t delta, bool ceiling);
    void PlaceSprite();
    void PlaceStart();
    int32_t PickRadius() const;

    Document &doc_;
    ViewArea area_;
    PlanCamera camera_;
    PlanView view_;
    int32_t gridStep_ = 64;
    bool snap_ = true;
    bool drawing_ = false;
    std::vector<Point> loop_;
    Ref hover_;
    int32_t pointerX_ = 0, pointerY_ = 0;  // in the view's pixels
    bool leftDown_ = false, dragging_ = false, panning_ = false;
    int32_t downX_ = 0, downY_ = 0;
    Ref pressed_;
    uint64_t drawnGeneration_ = 0;
};

}  // namespace kelvor::tools
