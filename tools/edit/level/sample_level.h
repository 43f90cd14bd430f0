// The sample game's second level, made with the editing library's own
// operations (as a level designer would in kelvor-edit), so that it can be
// made again whenever the library changes.
#pragma once

#include <string>

#include "edit_map.h"

namespace kelvor::edit {

// Builds the level in a fresh editor: a hall with a window onto a sky-lit,
// sloping yard, stairs up to a higher hall with a pillar and a raised
// platform, and sprites of each kind (facing, wall-aligned, floor-aligned,
// and the game's enemy). False with the failing step in *error.
bool MakeSampleLevel(Editor *editor, std::string *error);

}  // namespace kelvor::edit
