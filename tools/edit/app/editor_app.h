// The kelvor-edit window: plan view, 3D view, panels, and the key table. A
// thin layer over the editing library: every change of the map is one of its
// operations, so it can be undone.
#pragma once

#include <string>

namespace kelvor::tools {

struct EditorOptions {
    std::string mapPath;    // the file opened and saved ("" for a new map named on first save)
    std::string grp;        // the archive whose art the 3D view and the tile browser show
    std::string searchDir;  // the second search directory for the art
    std::string script;     // scripted input (see input_script.h)
    int width = 1280;
    int height = 720;
};

// The key table, as --help and the guide print it.
extern const char kKeyTable[];

// Runs the window until it is closed. Exit status: 0, or 2 when the window,
// the map or the script cannot be opened.
int RunEditor(const EditorOptions &options);

}  // namespace kelvor::tools
