// The editor's panels beside and below the views: the properties of the
// selection, the problem list, the status line and the key table. Each owns
// its own state; the views keep the rest of the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "plan_tool.h"
#include "tile_browser.h"

namespace kelvor::tools {

// Where the panels go: a column on the right, the status line at the bottom;
// the views get the rest (ViewAreaOf).
constexpr int32_t kSideWidth = 340;
constexpr int32_t kStatusHeight = 26;
ViewArea ViewAreaOf(int32_t windowWidth, int32_t windowHeight);

// The file, the counts, where the pointer is and what the last action did.
void DrawStatusLine(Document &document, const std::string &where);

// Every field of the selected records. A typed value is used when the field
// is left (Return, Tab, a click elsewhere); Escape leaves it unused.
class PropertiesPanel {
public:
    void Draw(Document &document, TileBrowser &tiles, const ViewArea &area);
    // The value being typed, used now or dropped (the window takes the
    // keyboard back).
    void CommitTyped(Document &document);
    void DropTyped() { typed_.reset(); }

private:
    void Fields(Document &document, Kind kind, const std::vector<Ref> &refs, TileBrowser &tiles, const ViewArea &area);
    void NumberField(Document &document, const std::string &field, const std::vector<Ref> &refs, bool height);
    void StartFields(Document &document);

    // A field being typed into: its panel item, where the value goes, the text.
    struct Typed {
        uint32_t id = 0;
        std::vector<Ref> targets;  // empty: the player start
        std::string field;
        bool height = false;       // typed in map z units, kept in file units
        std::string text;
    };
    std::optional<Typed> typed_;
};

// The map's problems, each with "go to": it selects what the problem names
// and returns the box to show in the plan view.
struct ShowBox {
    int32_t minX, minY, maxX, maxY;
};
std::optional<ShowBox> DrawProblems(Document &document, const ViewArea &area);

// The key table (F1), fitted into the view area.
void DrawKeyTable(bool *open, const ViewArea &area);

}  // namespace kelvor::tools
