// Scripted input for kelvor-edit (--script FILE): lines of synthetic mouse and
// keyboard actions fed to the window one frame at a time, through the same
// event queue as real input, plus a few commands for unattended runs
// (screenshots, waiting, quitting). Used by the window test and for demos.
//
//   move X Y            put the pointer at window pixel (X, Y)
//   click X Y [right]   move there, then press and release a button
//   down [left|right|middle] / up [...]
//   drag X1 Y1 X2 Y2 [right|middle]   press at the first point, move, release
//                       at the second
//   wheel N             turn the wheel N notches (positive zooms in)
//   key [ctrl+][shift+][alt+]NAME   press a key and release it the next frame:
//                       a character or one of escape enter tab backspace
//                       delete insert home end pageup pagedown left right up
//                       down f1 .. f12
//   type TEXT           press the key of each character after "type " in turn
//                       (upper-case letters with Shift)
//   hold [ctrl] [shift] [alt]       modifiers held for the clicks that follow
//   wait N              let N frames pass
//   screenshot FILE     write the window's picture as PNG
//   quit                end the editor (without asking to save)
//
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "key_chord.h"

namespace kelvor::tools {

struct ScriptStep {
    enum Kind { kMove, kButton, kWheel, kKey, kHold, kWait, kScreenshot, kQuit };
    Kind kind = kWait;
    int32_t x = 0, y = 0;
    int32_t button = 1;
    bool down = true;
    KeyChord chord;      // key; hold: the modifiers
    int32_t count = 0;  // wait: frames; wheel: notches
    std::string file;   // screenshot
    int32_t line = 0;
};

// Reads a script into single steps (a click becomes move, wait, down, up).
// False with "FILE:LINE: reason" in *error at the first bad line.
bool ParseInputScript(const std::string &text, const std::string &name, std::vector<ScriptStep> *steps,
                      std::string *error);

// Plays a script into the window, a step a frame.
class ScriptPlayer {
public:
    // Reads the script file; false with the reason.
    bool Load(const std::string &file, std::string *error);
    // Feeds the next step to the window: a key goes up the frame after it
    // went down, so that the panels see it pressed too. Sets *quit for
    // "quit" and *screenshot for "screenshot".
    void Step(kelvor::platform::GuiWindow &window, bool *quit, std::string *screenshot);

private:
    std::vector<ScriptStep> steps_;
    size_t at_ = 0;
    int32_t wait_ = 0;
    std::optional<KeyChord> keyUp_;
};

}  // namespace kelvor::tools
