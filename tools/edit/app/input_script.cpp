#include "input_script.h"

#include <charconv>
#include <sstream>

namespace kelvor::tools {

using kelvor::platform::Key;

namespace {

bool ParseInt(const std::string &text, int32_t *value)
{
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end;
}

int32_t ButtonOf(const std::string &name)
{
    if (name.empty() || name == "left") return 1;
    if (name == "middle") return 2;
    if (name == "right") return 3;
    return 0;
}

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

bool ParseKeyName(const std::string &text, ScriptStep *step)
{
    std::string name = text;
    for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    step->ctrl = step->shift = step->alt = false;
    for (;;) {
        if (name.rfind("ctrl+", 0) == 0) {
            step->ctrl = true;
            name.erase(0, 5);
        } else if (name.rfind("shift+", 0) == 0) {
            step->shift = true;
            name.erase(0, 6);
        } else if (name.rfind("alt+", 0) == 0) {
            step->alt = true;
            name.erase(0, 4);
        } else {
            break;
        }
    }
    static const struct {
        const char *name;
        Key key;
    } kNamed[] = {
        {"escape", Key::kEscape}, {"enter", Key::kEnter},   {"tab", Key::kTab},     {"backspace", Key::kBackspace},
        {"delete", Key::kDelete}, {"insert", Key::kInsert}, {"home", Key::kHome},   {"end", Key::kEnd},
        {"pageup", Key::kPageUp}, {"pagedown", Key::kPageDown}, {"left", Key::kLeft}, {"right", Key::kRight},
        {"up", Key::kUp},         {"down", Key::kDown},
    };
    step->character = 0;
    for (const auto &named : kNamed)
        if (name == named.name) {
            step->key = named.key;
            return true;
        }
    if (name == "space") {
        step->key = Key::kCharacter;
        step->character = ' ';
        return true;
    }
    if (name.size() >= 2 && name[0] == 'f') {
        int32_t n = 0;
        if (ParseInt(name.substr(1), &n) && n >= 1 && n <= 12) {
            step->key = static_cast<Key>(static_cast<int32_t>(Key::kF1) + n - 1);
            return true;
        }
    }
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        step->key = Key::kCharacter;
        step->character = name[0];
        return true;
    }
    return false;
}

bool ParseInputScript(const std::string &text, const std::string &name, std::vector<ScriptStep> *steps,
                      std::string *error)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    auto fail = [&](const std::string &why) {
        if (error) *error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        ScriptStep step;
        step.line = number;
        const std::string &command = w[0];
        auto point = [&](size_t at, int32_t *x, int32_t *y) {
            return w.size() > at + 1 && ParseInt(w[at], x) && ParseInt(w[at + 1], y);
        };
        if (command == "move" || command == "click") {
            if (!point(1, &step.x, &step.y)) return fail("expected " + command + " X Y");
            step.kind = ScriptStep::kMove;
            steps->push_back(step);
            if (command == "click") {
                const int32_t button = ButtonOf(w.size() > 3 ? w[3] : "");
                if (button == 0) return fail("unknown button '" + w[3] + "'");
                steps->push_back(Wait(number));
                steps->push_back(Button(button, true, number));
                steps->push_back(Button(button, false, number));
            }
        } else if (command == "drag") {
            int32_t x2 = 0, y2 = 0;
            if (!point(1, &step.x, &step.y) || !point(3, &x2, &y2)) return fail("expected drag X1 Y1 X2 Y2");
            const int32_t button = ButtonOf(w.size() > 5 ? w[5] : "");
            if (button == 0) return fail("unknown button '" + w[5] + "'");
            step.kind = ScriptStep::kMove;
            steps->push_back(step);
            steps->push_back(Wait(number));
            steps->push_back(Button(button, true, number));
            ScriptStep to = step;
            to.x = x2;
            to.y = y2;
            steps->push_back(to);
            steps->push_back(Wait(number));
            steps->push_back(Button(button, false, number));
        } else if (command == "down" || command == "up") {
            step.kind = ScriptStep::kButton;
            step.down = command == "down";
            step.button = ButtonOf(w.size() > 1 ? w[1] : "");
            if (step.button == 0) return fail("unknown button '" + w[1] + "'");
            steps->push_back(step);
        } else if (command == "wheel") {
            if (w.size() != 2 || !ParseInt(w[1], &step.count)) return fail("expected wheel N");
            step.kind = ScriptStep::kWheel;
            steps->push_back(step);
        } else if (command == "key") {
            if (w.size() != 2 || !ParseKeyName(w[1], &step)) return fail("unknown key '" + (w.size() > 1 ? w[1] : "") + "'");
            step.kind = ScriptStep::kKey;
            steps->push_back(step);
        } else if (command == "hold") {
            step.kind = ScriptStep::kHold;
            for (size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "ctrl") step.ctrl = true;
                else if (w[i] == "shift") step.shift = true;
                else if (w[i] == "alt") step.alt = true;
                else return fail("unknown modifier '" + w[i] + "'");
            }
            steps->push_back(step);
        } else if (command == "wait") {
            if (w.size() != 2 || !ParseInt(w[1], &step.count) || step.count < 0) return fail("expected wait N");
            step.kind = ScriptStep::kWait;
            steps->push_back(step);
        } else if (command == "screenshot") {
            if (w.size() != 2) return fail("expected screenshot FILE");
            step.kind = ScriptStep::kScreenshot;
            step.file = w[1];
            steps->push_back(step);
        } else if (command == "quit") {
            step.kind = ScriptStep::kQuit;
            steps->push_back(step);
        } else {
            return fail("unknown command '" + command + "'");
        }
    }
    return true;
}

}  // namespace kelvor::tools
