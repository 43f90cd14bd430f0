/*
 * Holds the map being edited as the window sees it. The editing library's editor supplies the map
 * and its undo history, and the document adds the file path, the selection, the status text, a
 * clipboard and a cached problem list. Open and every Commit that applies bump a generation
 * counter. Problems compares that counter with the one stored at its last check before running the
 * check again, and views can rebuild on it the same way. Commit also calls Tidy, which drops
 * selected references that the edit left pointing past the end of their lists.
 */
#include "document.h"

#include <algorithm>
#include <filesystem>

namespace kelvor::tools {

// Sectors and sprites are counted against their own lists. Kind::None counts as 0, so it is never
// contained, and every other kind, Point included, is counted against the walls. A negative index
// is never contained.
bool Contains(const kelvor::edit::Map &map, const Ref &r)
{
    const size_t count = r.kind == Kind::Sector   ? map.sectors.size()
                         : r.kind == Kind::Sprite ? map.sprites.size()
                         : r.kind == Kind::None   ? 0
                                                  : map.walls.size();
    return r.index >= 0 && static_cast<size_t>(r.index) < count;
}

// An empty path, or one that exists() reports missing or cannot check, starts a new map with that
// name. When OpenMap fails it returns before any member changes, so the open map, path and
// selection are kept.
bool Document::Open(const std::string &path, std::string *error)
{
    std::error_code ec;
    kelvor::edit::Map map;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        status_ = path.empty() ? "new map" : "new map: " + path;
    } else {
        std::vector<kelvor::tools::Problem> problems;
        if (!kelvor::edit::OpenMap(path, &map, &problems, error)) return false;
        status_ = "opened " + path;
        // Problems found on opening only appear as a count here. The bumped generation makes
        // Problems() check the map again.
        if (!problems.empty()) status_ += " with " + std::to_string(problems.size()) + " problem(s)";
    }
    editor_.Reset(std::move(map));
    path_ = path;
    selection_.clear();
    // generation_ starts at 1 and problemsGeneration_ at 0, so even the first Problems() call runs
    // the check.
    ++generation_;
    return true;
}

// A refused result leaves the generation unchanged, so the views and the cached problems stay as
// they were. An empty refusal message shows as "refused".
bool Document::Commit(const kelvor::edit::Result &result, const std::string &done)
{
    if (!result.ok) {
        status_ = result.message.empty() ? "refused" : result.message;
        return false;
    }
    status_ = done;
    ++generation_;
    Tidy();
    return true;
}

// The name is read before the undo runs. The selection is cleared only when the undo applied.
void Document::Undo()
{
    const std::string name = editor_.UndoName();
    if (Commit(editor_.Undo(), "undone: " + name)) selection_.clear();
}

void Document::Redo()
{
    const std::string name = editor_.RedoName();
    if (Commit(editor_.Redo(), "redone: " + name)) selection_.clear();
}

// Checks run in order: a name, then problems, then the folder, and the first one lacking consent
// is returned. For example an unnamed new map with problems first gets NeedsName; once a name is
// given it gets HasProblems unless consent.problems is set.
SaveOutcome Document::Save(const std::string &given, SaveConsent consent)
{
    const std::string path = given.empty() ? path_ : given;
    if (path.empty()) return SaveOutcome::NeedsName;
    if (!Problems().empty() && !consent.problems) return SaveOutcome::HasProblems;
    // A bare file name has an empty parent, so no folder is checked or made for it.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        if (!consent.createFolder) return SaveOutcome::NoFolder;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            status_ = "not saved: cannot make the folder '" + folder.string() + "': " + ec.message();
            return SaveOutcome::Failed;
        }
    }
    std::string error;
    // A failed write leaves path_ alone, so a failed Save As keeps the previous name.
    if (!kelvor::edit::SaveMap(path, editor_.map(), &error)) {
        status_ = "not saved: " + error;
        return SaveOutcome::Failed;
    }
    path_ = path;
    editor_.MarkSaved();
    status_ = "saved " + path;
    return SaveOutcome::Saved;
}

// The editor's check runs at most once per generation, however often the panels ask.
const std::vector<kelvor::tools::Problem> &Document::Problems()
{
    if (problemsGeneration_ != generation_) {
        problems_ = editor_.Check();
        problemsGeneration_ = generation_;
    }
    return problems_;
}

// A reference already in the selection is removed, whatever its kind. A Kind::None reference is
// never added.
void Document::Toggle(const Ref &ref)
{
    const auto found = std::find(selection_.begin(), selection_.end(), ref);
    if (found != selection_.end()) selection_.erase(found);
    else if (ref.kind != Kind::None) selection_.push_back(ref);
}

// Never adds a duplicate or a Kind::None reference.
void Document::Add(const Ref &ref)
{
    if (ref.kind != Kind::None && std::find(selection_.begin(), selection_.end(), ref) == selection_.end())
        selection_.push_back(ref);
}

// Point references are returned with the walls, so Selected(Kind::Wall) holds the indexes of both,
// in selection order.
std::vector<int32_t> Document::Selected(Kind kind) const
{
    std::vector<int32_t> indexes;
    for (const Ref &r : selection_)
        if (r.kind == kind || (kind == Kind::Wall && r.kind == Kind::Point)) indexes.push_back(r.index);
    return indexes;
}

void Document::Tidy()
{
    const auto &map = editor_.map();
    std::erase_if(selection_, [&](const Ref &r) { return !Contains(map, r); });
}

// The clipboard is replaced only when sectors are selected, so an empty selection keeps the
// earlier copy.
void Document::CopySectors()
{
    const std::vector<int32_t> sectors = Selected(Kind::Sector);
    if (sectors.empty()) {
        status_ = "copy: select sectors first";
        return;
    }
    clipboard_ = editor_.Copy(sectors);
    status_ = "copied " + std::to_string(sectors.size()) + " sector(s)";
}

// The copy is shifted so that its first wall point lands at `at`. For example a first point at
// (1024, 512) pasted at (2048, 0) gives an offset of (1024, -512).
void Document::PasteSectors(Point at)
{
    if (clipboard_.empty()) {
        status_ = "paste: nothing copied";
        return;
    }
    const WallRecord &first = clipboard_.walls.front();
    int32_t created = -1;
    const Point offset{at.x - first.x, at.y - first.y};
    if (!Commit(editor_.Paste(clipboard_, offset, &created), "pasted")) return;
    selection_.clear();
    // The pasted sectors are taken to be numbered consecutively from `created`. If `created` stays
    // -1, the selection is left empty.
    for (size_t i = 0; created >= 0 && i < clipboard_.sectors.size(); ++i)
        selection_.push_back({Kind::Sector, created + static_cast<int32_t>(i)});
}

}  // namespace kelvor::tools
