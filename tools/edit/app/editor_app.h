// The kelvor-edit window: a thin layer over the editing library. The glue
// here runs the frames and hands each key to the command table and each
// mouse event to the view under it; the document, the two views' tools, the
// panels and the questions each keep their own state.
#pragma once

#include <string>

namespace kelvor::tools {

struct EditorOptions {
    std::string mapPath;    // the file opened and saved ("" for a new map named on first save)
    std::string grp;        // the archive whose art the views show, given to the game as its mod
    std::string modDir;     // a mod folder: its files over the game's own data
    std::string searchDir;  // the second search directory for the art
    std::string game;       // the program F5 starts ("" : tarvik next to kelvor-edit)
    std::string script;     // scripted input (see input_script.h)
    int width = 1280;
    int height = 720;
};

// Runs the window until it is closed. Exit status: 0, or 2 when the window,
// the map or the script cannot be opened.
int RunEditor(const EditorOptions &options);

}  // namespace kelvor::tools
