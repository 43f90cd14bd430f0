// The tile browser: the archive's tiles as pictures, the current tile
// marked, a filter by number, the tiles chosen last; a click puts the tile on
// what it was opened for. It opens beside that surface, not over it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "document.h"
#include "plan_tool.h"
#include "surface_pick.h"
#include "tile_art.h"

namespace kelvor::tools {

// Whether a tile number matches the filter typed: its digits begin with it
// (an empty filter matches every tile).
bool TileMatches(int32_t tile, const std::string &filter);

class TileBrowser {
public:
    // Opens for `field` of `targets`; `besideX` is the window column of what
    // is being edited, which the browser keeps clear of within `area`.
    void Open(const Document &document, std::vector<Ref> targets, std::string field, int32_t besideX,
              const ViewArea &area);
    void Close() { open_ = false; }
    bool open() const { return open_; }
    // Draws the browser; a tile chosen goes to the targets (one edit).
    void Draw(Document &document, TileArt &art);

private:
    void Choose(Document &document, int32_t tile);
    bool TileButton(TileArt &art, int32_t tile, float cell);

    bool open_ = false;
    bool appearing_ = false;
    std::vector<Ref> targets_;
    std::string field_;
    int32_t current_ = -1;
    float x_ = 0, y_ = 0, width_ = 560, height_ = 460;
    char filter_[16] = {};
    std::deque<int32_t> recent_;
};

}  // namespace kelvor::tools
