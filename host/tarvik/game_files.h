// Where the sample game's files come from, and the folder it works in.
//
// The game's data folder holds TARVIK.GRP, TARVIK.RTS and models/. A mod (a
// folder or a GRP archive) goes in front of it through the engine's second
// search directory: the engine looks for every file in the current folder,
// then there, then in the game's archive, so the mod's files win and what it
// lacks comes from the game.
//
// The game runs in a folder of its own, made fresh for each run in the
// temporary folder and removed at the end: the engine writes its music
// scratch file there, never into the installed data or the mod. The mod is
// reached from it as ".mod/" (a link to a mod folder, or the entries of a mod
// archive written out), and the data's folders (models/) are linked into it
// file by file, the mod's first, so model and skin paths, which the renderer
// reads relative to the current folder, find them.
#pragma once

#include <string>

#include "game.h"

namespace tarvik {

// The game's data folder: `given` (--data) when it holds TARVIK.GRP, else
// tarvik-data in programFolder (the build tree), else share/tarvik beside
// programFolder (an installed game). "" when none holds it.
std::string FindGameData(const std::string &given, const std::string &programFolder);

// A folder made for one run in the temporary folder, removed with everything
// in it (links are removed, not followed) when this object ends.
class WorkFolder {
public:
    WorkFolder() = default;
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    ~WorkFolder();
    // False with the reason in *error when no folder can be made.
    bool Make(std::string *error);
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// Sets up the work folder for a run on the data folder and the mod (a folder
// or a GRP archive; "" for none), both as given on the command line (relative
// to the current folder, which the messages name them by). Fills *files with paths
// the game can use from the work folder. Returns 0, or the exit status with
// the message in *error: 2 for a mod that is missing or neither a folder nor a
// GRP archive, 1 when the work folder cannot be filled. Warnings (entries of
// a mod archive that cannot be files) are added to *warnings.
int PrepareGameFiles(const std::string &data, const std::string &mod, const std::string &work, GameFiles *files,
                     std::string *error, std::string *warnings);

}  // namespace tarvik
