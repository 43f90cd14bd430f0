/*
 * Runs the tile picker window. Open records the targets, the field and its current value and
 * places the window on the half of the view away from the edited item. While open, Draw shows the
 * recent tiles and a grid of the tiles whose numbers match the filter; a click, or Enter on a
 * typed number, hands the tile to Choose, which commits one edit and closes. appearing_ is true
 * only for the first Draw after Open, which then forces the window's place and size and scrolls
 * the current tile into view.
 */
#include "tile_browser.h"

#include <algorithm>
#include <charconv>

#include "imgui.h"

namespace kelvor::tools {

namespace {

// The most tiles recent_ keeps, newest first.
constexpr size_t kRecentTiles = 12;

}  // namespace

bool TileMatches(int32_t tile, const std::string &filter)
{
    const std::string digits = std::to_string(tile);
    // Compares only the tile's first filter-length digits: 123 matches "1", "12" and "123" but not
    // "23", and "1234" matches none of 123's digits.
    return digits.compare(0, filter.size(), filter) == 0;
}

void TileBrowser::Open(const Document &document, std::vector<Ref> targets, std::string field, int32_t besideX,
                       const ViewArea &area)
{
    open_ = appearing_ = true;
    targets_ = std::move(targets);
    field_ = std::move(field);
    int64_t current = -1;
    // The value of the first target only; -1 when there are no targets or the field cannot be
    // read.
    current_ = !targets_.empty() && kelvor::edit::GetField(document.map(), targets_.front(), field_, &current)
                   ? static_cast<int32_t>(current)
                   : -1;
    // The half of the view away from what is being edited.
    width_ = std::min(560.0f, area.width * 0.5f - 16);
    height_ = std::min(460.0f, area.height - 32.0f);
    // An item in the right half puts the browser on the left: left 0, width 800, besideX 500 gives
    // x 8.
    const bool left = besideX >= area.left + area.width / 2;
    x_ = left ? area.left + 8.0f : area.left + area.width - width_ - 8;
    y_ = area.top + 24.0f;
}

bool TileBrowser::TileButton(TileArt &art, int32_t tile, float cell)
{
    ImGui::BeginGroup();
    int32_t w = 0, h = 0;
    art.TileSize(tile, &w, &h);
    // The longer side is fitted to the cell, and the 1 keeps a zero-sized tile from dividing by
    // zero: 128 × 64 with cell 64 gives fit 0.5, a 64 × 32 button.
    const float fit = cell / static_cast<float>(std::max({w, h, 1}));
    const uint32_t texture = art.Texture(tile);
    ImGui::PushID(tile);
    // The texture's first row is the tile's bottom row.
    bool clicked = texture ? ImGui::ImageButton(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture)),
                                                ImVec2(w * fit, h * fit), ImVec2(0, 1), ImVec2(1, 0))
                           : ImGui::Button("?", ImVec2(cell, cell));
    if (tile == current_) {
        // The current tile: a frame round it, and in view when the browser opens.
        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), IM_COL32(255, 200, 40, 255), 0, 0, 3);
        // Only on the first frame, so the user's own scrolling is not overridden afterwards.
        if (appearing_) ImGui::SetScrollHereY();
    }
    ImGui::PopID();
    ImGui::Text(tile == current_ ? "%d (now)" : "%d", tile);
    ImGui::EndGroup();
    return clicked;
}

void TileBrowser::Draw(Document &document, TileArt &art)
{
    if (!open_) return;
    ImGui::SetNextWindowPos(ImVec2(x_, y_), appearing_ ? ImGuiCond_Always : ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(width_, height_), appearing_ ? ImGuiCond_Always : ImGuiCond_Appearing);
    const std::string title = "Tiles: " + field_ + (current_ >= 0 ? " (now " + std::to_string(current_) + ")" : "") + "###Tiles";
    ImGui::Begin(title.c_str(), &open_, ImGuiWindowFlags_NoSavedSettings);
    if (!art.loaded()) ImGui::TextWrapped("No art: start the editor with --grp GAME.GRP or --mod DIR to see the tiles.");
    ImGui::SetNextItemWidth(100);
    const bool entered = ImGui::InputText("tile number (Enter uses it)", filter_, sizeof filter_,
                                          ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_EnterReturnsTrue);
    int32_t chosen = -1, typed = -1;
    const std::string filter = filter_;
    // typed stays -1 when the filter is empty or not a number, so Enter on an empty field chooses
    // nothing.
    std::from_chars(filter.data(), filter.data() + filter.size(), typed);
    if (entered && typed >= 0) chosen = typed;
    const float cell = 64;
    // Columns follow the window's width with 12 pixels of spacing per cell, at least one: 380
    // pixels give 5.
    const int columns = std::max(1, static_cast<int>(ImGui::GetContentRegionAvail().x / (cell + 12)));
    if (!recent_.empty()) {
        ImGui::TextDisabled("recent");
        for (size_t i = 0; i < recent_.size(); ++i) {
            if (i % columns != 0) ImGui::SameLine();
            // A recent tile also appears in the grid; this extra ID keeps the two buttons apart.
            ImGui::PushID("recent");
            if (TileButton(art, recent_[i], cell)) chosen = recent_[i];
            ImGui::PopID();
        }
        ImGui::Separator();
    }
    ImGui::BeginChild("grid");
    int shown = 0;
    for (int32_t tile = 0; tile < art.TileLimit(); ++tile) {
        if (!art.HasTile(tile) || !TileMatches(tile, filter)) continue;
        // shown counts only drawn tiles, so rows wrap after each `columns` tiles however sparse
        // the numbers are.
        if (shown++ % columns != 0) ImGui::SameLine();
        if (TileButton(art, tile, cell)) chosen = tile;
    }
    ImGui::EndChild();
    ImGui::End();
    appearing_ = false;
    // A later choice in the frame wins: a grid click over a recent one, either over Enter.
    if (chosen >= 0) Choose(document, chosen);
}

void TileBrowser::Choose(Document &document, int32_t tile)
{
    // The recent list changes only when the edit commits: a repeated tile moves to the front
    // instead of appearing twice, and the oldest drops off past kRecentTiles. The browser closes
    // either way.
    if (document.Commit(document.editor().SetField(targets_, field_, tile), field_ + " " + std::to_string(tile))) {
        std::erase(recent_, tile);
        recent_.push_front(tile);
        if (recent_.size() > kRecentTiles) recent_.pop_back();
    }
    open_ = false;
}

}  // namespace kelvor::tools
