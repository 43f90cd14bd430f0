// The map being edited as the window holds it: the editing library's map
// with its undo history, the file it belongs to, the selection, the problem
// list and the line of text that says what the last action did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit_map.h"

namespace kelvor::tools {

using kelvor::edit::Kind;
using kelvor::edit::Point;
using kelvor::edit::Ref;

// True when the map holds the object r names.
bool Contains(const kelvor::edit::Map &map, const Ref &r);

// What the user agreed to for one save.
struct SaveConsent {
    bool problems = false;      // save although the map has problems
    bool createFolder = false;  // make the file's missing folder
};

enum class SaveOutcome { Saved, Failed, NeedsName, HasProblems, NoFolder };

class Document {
public:
    // Opens the map at `path`; a file that does not exist is a new map to be
    // saved there ("" for a new map without a name). False, with the reason,
    // for a file that cannot be read; the document stays as it was then.
    bool Open(const std::string &path, std::string *error);

    const kelvor::edit::Map &map() const { return editor_.map(); }
    kelvor::edit::Editor &editor() { return editor_; }
    const std::string &path() const { return path_; }
    bool modified() const { return editor_.Modified(); }
    // Changes with every edit, undo and redo (the views rebuild on it).
    uint64_t generation() const { return generation_; }

    // Applies an edit's outcome: the status line says `done`, or why the
    // edit was refused. Returns whether it applied.
    bool Commit(const kelvor::edit::Result &result, const std::string &done);
    void Say(std::string text) { status_ = std::move(text); }
    const std::string &status() const { return status_; }
    void Undo();
    void Redo();

    // Saves to `path` (the document's own when empty) once the consent given
    // covers what the save needs; else says what to ask.
    SaveOutcome Save(const std::string &path, SaveConsent consent);
    // The map's problems, checked again after each change.
    const std::vector<kelvor::tools::Problem> &Problems();

    // The selection; what an edit took away leaves it (Tidy).
    const std::vector<Ref> &selection() const { return selection_; }
    void Select(std::vector<Ref> refs) { selection_ = std::move(refs); }
    void Toggle(const Ref &ref);
    void Add(const Ref &ref);
    std::vector<int32_t> Selected(Kind kind) const;
    void Tidy();

    // Copy of the selected sectors with their sprites, and pasting them with
    // the first copied point at `at` (the pasted sectors selected).
    void CopySectors();
    void PasteSectors(Point at);

private:
    kelvor::edit::Editor editor_;
    std::string path_;
    std::string status_;
    uint64_t generation_ = 1;
    std::vector<Ref> selection_;
    kelvor::edit::Clipboard clipboard_;
    std::vector<kelvor::tools::Problem> problems_;
    uint64_t problemsGeneration_ = 0;
};

}  // namespace kelvor::tools
