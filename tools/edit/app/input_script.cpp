/*
 * Turns script text into a flat list of ScriptStep values and plays them one per frame.
 * ParseInputScript splits each line into words and hands pointer commands to ParsePointer and
 * "type" to ParseTyping, which push several steps each; every other command goes to ParseStep,
 * which fills the one step it is given. ScriptPlayer::Load parses a file into steps_, and each
 * Step call injects steps_[at_] into the window, with wait_ counting frames to skip and keyUp_
 * holding a key to release on the next call.
 */
#include "input_script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kelvor::tools {

namespace {

// True only when the whole text is a decimal int32, so "12x", an empty string and a value out of
// range all fail.
bool ParseInt(const std::string &text, int32_t *value)
{
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end;
}

// No name means the left button; 0 marks a name that is none of the three, which callers report.
int32_t ButtonOf(const std::string &name)
{
    if (name.empty() || name == "left") return 1;
    if (name == "middle") return 2;
    if (name == "right") return 3;
    return 0;
}

// A one-frame pause: Step turns count 1 into wait_ 0, so it takes only the frame it is played in.
ScriptStep Wait(int32_t line)
{
    ScriptStep step;
    step.kind = ScriptStep::kWait;
    step.count = 1;
    step.line = line;
    return step;
}

ScriptStep Button(int32_t button, bool down, int32_t line)
{
    ScriptStep step;
    step.kind = ScriptStep::kButton;
    step.button = button;
    step.down = down;
    step.line = line;
    return step;
}

}  // namespace

namespace {

// The pointer commands: move, click, drag. A click is move, wait, down, up;
// a drag is move, wait, down, move, wait, up. "" when they are well formed,
// else what is wrong.
std::string ParsePointer(const std::vector<std::string> &w, ScriptStep step, std::vector<ScriptStep> *steps)
{
    const std::string &command = w[0];
    // True when words at and at + 1 both exist and are whole numbers.
    auto point = [&](size_t at, int32_t *x, int32_t *y) {
        return w.size() > at + 1 && ParseInt(w[at], x) && ParseInt(w[at + 1], y);
    };
    int32_t x2 = 0, y2 = 0;
    if (command == "drag" && (!point(1, &step.x, &step.y) || !point(3, &x2, &y2))) return "expected drag X1 Y1 X2 Y2";
    if (command != "drag" && !point(1, &step.x, &step.y)) return "expected " + command + " X Y";
    step.kind = ScriptStep::kMove;
    steps->push_back(step);
    if (command == "move") return "";
    // Example: "click 10 20 right" gives move (10, 20), wait, right down, right up; words after
    // the button name are ignored.
    const size_t at = command == "drag" ? 5 : 3;
    const int32_t button = ButtonOf(w.size() > at ? w[at] : "");
    if (button == 0) return "unknown button '" + w[at] + "'";
    steps->push_back(Wait(step.line));
    steps->push_back(Button(button, true, step.line));
    if (command == "drag") {
        step.x = x2;
        step.y = y2;
        steps->push_back(step);
        steps->push_back(Wait(step.line));
    }
    steps->push_back(Button(button, false, step.line));
    return "";
}

// "type TEXT": a key press for each character after "type " (upper-case
// letters with Shift).
std::string ParseTyping(const std::string &line, ScriptStep step, std::vector<ScriptStep> *steps)
{
    // Works on the raw line so spaces in the text are kept; the offset skips "type" and the one
    // character after it, and nothing after "type" makes no steps.
    const size_t at = line.find("type") + 5;
    for (char c : at < line.size() ? line.substr(at) : std::string()) {
        step.kind = ScriptStep::kKey;
        // A space is spelt "space" because ParseKeyChord drops spaces, and characters such as tab
        // fail there. Letters are stored in lower case and Shift is set only for A to Z, so "type
        // Hi" gives h with Shift, then i without.
        if (!ParseKeyChord(c == ' ' ? "space" : std::string(1, c), &step.chord)) return "cannot type '" + std::string(1, c) + "'";
        step.chord.shift = c >= 'A' && c <= 'Z';
        steps->push_back(step);
    }
    return "";
}

// One command's step (after ParsePointer's and ParseTyping's): "" or what is wrong.
std::string ParseStep(const std::vector<std::string> &w, ScriptStep *step)
{
    const std::string &command = w[0];
    if (command == "down" || command == "up") {
        step->kind = ScriptStep::kButton;
        step->down = command == "down";
        step->button = ButtonOf(w.size() > 1 ? w[1] : "");
        return step->button == 0 ? "unknown button '" + w[1] + "'" : "";
    }
    if (command == "wheel") {
        step->kind = ScriptStep::kWheel;
        return w.size() != 2 || !ParseInt(w[1], &step->count) ? "expected wheel N" : "";
    }
    if (command == "key") {
        step->kind = ScriptStep::kKey;
        // Exactly one word after "key", so a chord written with spaces is refused here.
        return w.size() != 2 || !ParseKeyChord(w[1], &step->chord) ? "unknown key '" + (w.size() > 1 ? w[1] : "") + "'" : "";
    }
    if (command == "hold") {
        step->kind = ScriptStep::kHold;
        // A bare "hold" leaves all three false, so playing it sends every modifier as not held.
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "ctrl") step->chord.ctrl = true;
            else if (w[i] == "shift") step->chord.shift = true;
            else if (w[i] == "alt") step->chord.alt = true;
            else return "unknown modifier '" + w[i] + "'";
        }
        return "";
    }
    if (command == "wait") {
        step->kind = ScriptStep::kWait;
        // Negative counts are refused; "wait 0" still takes the frame its step is played in.
        return w.size() != 2 || !ParseInt(w[1], &step->count) || step->count < 0 ? "expected wait N" : "";
    }
    if (command == "screenshot") {
        step->kind = ScriptStep::kScreenshot;
        step->file = w.size() == 2 ? w[1] : "";
        return w.size() != 2 ? "expected screenshot FILE" : "";
    }
    // Also set for an unknown command, whose step is never pushed because the error ends parsing.
    step->kind = ScriptStep::kQuit;
    return command == "quit" ? "" : "unknown command '" + command + "'";
}

}  // namespace

bool ParseInputScript(const std::string &text, const std::string &name, std::vector<ScriptStep> *steps,
                      std::string *error)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    // Every line is counted, blank and comment lines too, so error numbers match the file's own
    // lines.
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // A comment is any line whose first word starts with '#', so indented comments are skipped
        // as well.
        if (w.empty() || w[0][0] == '#') continue;
        ScriptStep step;
        step.line = number;
        const bool pointer = w[0] == "move" || w[0] == "click" || w[0] == "drag", typing = w[0] == "type";
        const std::string why = pointer  ? ParsePointer(w, step, steps)
                                : typing ? ParseTyping(line, step, steps)
                                         : ParseStep(w, &step);
        if (!why.empty()) {
            if (error) *error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        if (!pointer && !typing) steps->push_back(step);
    }
    return true;
}

bool ScriptPlayer::Load(const std::string &file, std::string *error)
{
    // The whole file is read as bytes; error must not be null on this path, and the parsed steps
    // are appended after any already in steps_.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        *error = "cannot read '" + file + "'";
        return false;
    }
    return ParseInputScript(text.str(), file, &steps_, error);
}

void ScriptPlayer::Step(kelvor::platform::GuiWindow &window, bool *quit, std::string *screenshot)
{
    // A key pressed on the previous call is released first, and the release uses up this frame.
    if (keyUp_) {
        window.InjectKey(keyUp_->key, keyUp_->character, keyUp_->ctrl, keyUp_->shift, keyUp_->alt, false);
        keyUp_.reset();
        return;
    }
    if (at_ >= steps_.size()) return;
    // Example: "wait 3" is played on one frame and sets wait_ to 2, so the next step comes three
    // frames after the wait began.
    if (wait_ > 0) {
        --wait_;
        return;
    }
    const ScriptStep &step = steps_[at_++];
    const KeyChord &k = step.chord;
    switch (step.kind) {
    case ScriptStep::kMove: window.InjectMouseMove(step.x, step.y); break;
    case ScriptStep::kButton: window.InjectMouseButton(step.button, step.down); break;
    case ScriptStep::kWheel: window.InjectWheel(static_cast<float>(step.count)); break;
    case ScriptStep::kKey:
        window.InjectKey(k.key, k.character, k.ctrl, k.shift, k.alt, true);
        // Kept so the next call releases the same chord; each key therefore takes two frames.
        keyUp_ = k;
        break;
    case ScriptStep::kHold: window.InjectModifiers(k.ctrl, k.shift, k.alt); break;
    case ScriptStep::kWait: wait_ = std::max(0, step.count - 1); break;
    // *quit and *screenshot are written only by these steps; other calls leave them as they were.
    case ScriptStep::kScreenshot: *screenshot = step.file; break;
    case ScriptStep::kQuit: *quit = true; break;
    }
}

}  // namespace kelvor::tools
