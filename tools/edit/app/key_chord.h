// A key with its modifiers, as the command table and scripted input write it:
// "Ctrl+Shift+Z", "Page Up", "F5", "[", or in the script's lower case
// "ctrl+shift+z", "pageup".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui_window.h"

namespace kelvor::tools {

struct KeyChord {
    kelvor::platform::Key key = kelvor::platform::Key::kNone;
    int32_t character = 0;  // Key::kCharacter: lower case
    bool ctrl = false, shift = false, alt = false;
};

// Reads a chord: modifiers "ctrl+", "shift+", "alt+" in any order, then a
// character or a key name (escape enter tab backspace delete insert home end
// pageup pagedown left right up down space f1..f12). Case and spaces inside
// the name do not matter. False when it names no key.
bool ParseKeyChord(std::string_view text, KeyChord *chord);

// Whether a key press is the chord; with `anyShift` Shift may be held or not.
bool ChordMatches(const KeyChord &chord, const kelvor::platform::InputEvent &event, bool anyShift);

}  // namespace kelvor::tools
