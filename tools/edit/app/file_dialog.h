// The file dialog of Open and Save As: a path typed (Tab completes it from
// the folder's names), the folder's sub-folders and map files to click, and
// for saving, a missing folder made only when the box that asks for it is
// ticked.
#pragma once

#include <string>
#include <vector>

namespace kelvor::tools {

// The typed path completed from the names in its folder that begin with its
// last part: as far as they all agree, with a '/' after a single folder.
// Unchanged when nothing matches.
std::string CompletePath(const std::string &typed);

// The entries of a folder the dialog lists: sub-folders (ending in '/'),
// then map files (.map in any case), each sorted; hidden names left out.
std::vector<std::string> FolderEntries(const std::string &folder);

class FileDialog {
public:
    enum class Mode { Open, Save };
    enum class Result { Pending, Chosen, Cancelled };

    // Starts with `path` typed (the current map's, or a folder ending in '/').
    void Start(Mode mode, const std::string &path);
    // Draws the dialog's contents into the current popup. On Chosen, *path
    // is the file and *createFolder whether its missing folder may be made.
    Result Draw(std::string *path, bool *createFolder);

private:
    void List();
    bool Accepted(std::string *path, bool *createFolder, bool entered);

    Mode mode_ = Mode::Open;
    char typed_[1024] = {};
    std::string listed_;  // the folder the entries are of
    std::vector<std::string> entries_;
    bool createFolder_ = false;
    bool focus_ = false;
};

}  // namespace kelvor::tools
