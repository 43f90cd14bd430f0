/*
 * Turns the argument list into a CommandLine. A /setup anywhere wins before any other check.
 * Otherwise the options are parsed against a fixed table, and a parse error, a stray positional
 * argument, an empty value or a bad number each produce kRefuse with a message. --help is honoured
 * only after those checks. --start goes through ParseStartPlace, which splits the text on commas
 * and checks the range of each part.
 */
#include "command_line.h"

#include <cstdint>

#include "common/args.h"

namespace tarvik {

const char kUsage[] =
    "usage: tarvik [options]\n"
    "       tarvik /setup\n"
    "\n"
    "Plays the sample game: two levels joined by exits. Its data (TARVIK.GRP,\n"
    "TARVIK.RTS, models/) is built with the game and found in tarvik-data next to\n"
    "the program, or in share/tarvik beside the program's folder once installed.\n"
    "The game works in a folder of its own in the temporary folder, removed at the\n"
    "end; screenshots go to the folder it was started from.\n"
    "\n"
    "  /setup              open the renderer's configuration dialog and exit\n"
    "  --headless          no window: the autopilot plays with the headless renderer\n"
    "  --autopilot         let the autopilot play in the window too\n"
    "  --virtual-clock     game time runs 16 ms a frame and frames follow each other\n"
    "                      without waiting, with any renderer (long test runs;\n"
    "                      always on with --headless)\n"
    "  --frames N          stop after N frames (default: 600 headless, else until closed)\n"
    "  --mod PATH          play a mod: its files (a folder or a GRP archive) win over\n"
    "                      the game's, which give what it lacks; its GAME.CON, when it\n"
    "                      has one, replaces the game's scripts\n"
    "  --map NAME          play this map from its start instead of the first level: a\n"
    "                      path, else a game file (the mod's first, then the game's)\n"
    "  --start X,Y,Z,ANGLE start the first level there instead of at its map's start:\n"
    "                      map units, the eye's height in map z units (the player then\n"
    "                      stands on the floor under it), the facing in engine units\n"
    "                      (0 to 2047, 0 along +x, 512 along +y)\n"
    "  --invert-mouse      moving the mouse forward looks down\n"
    "  --renderer FILE     renderer plug-in to load (default: prism, or the headless one)\n"
    "  --data DIR          the game's data folder\n"
    "  --screenshot FILE   save a TGA screenshot at the end\n"
    "  --console           the text console on the terminal: log out, commands in\n"
    "  --help              this text\n"
    "\n"
    "Keys: arrows or W A S D walk and turn, the mouse turns and looks up and down,\n"
    "E or Space uses, F or Ctrl fires, ` opens the console (Enter runs a command,\n"
    "Escape closes it), F12 saves tarvik-0001.tga, ... in the folder started from,\n"
    "Escape quits. Console commands: help, where, map NAME, god, noclip, quit.\n";

// Reads four comma-separated parts from left to right. The fourth part takes everything after the
// third comma, so "1,2,3,4,5" hands "4,5" to ParseWholeNumber as the angle.
std::optional<StartPlace> ParseStartPlace(const std::string &text)
{
    int64_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', at) : text.size();
        // Too few commas ends here: "1,2,3" has no third comma and gives nullopt.
        if (comma == std::string::npos) return std::nullopt;
        // X, Y and Z may be any 32-bit value; the angle only 0 to 2047, as the usage text says.
        const int64_t limit = i < 3 ? INT32_MAX : 2047;
        if (!kelvor::common::ParseWholeNumber(std::string_view(text).substr(at, comma - at), i < 3 ? INT32_MIN : 0, limit,
                                              &values[i]))
            return std::nullopt;
        at = comma + 1;
    }
    // The range checks above keep every value within int32_t, so the narrowing casts lose nothing.
    return StartPlace{static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), static_cast<int32_t>(values[2]),
                      static_cast<int32_t>(values[3])};
}

CommandLine ParseCommandLine(const std::vector<std::string> &args)
{
    CommandLine line;
    // /setup is looked for before any other parsing, so "--bogus /setup" still gives kSetup.
    for (const std::string &arg : args)
        if (arg == "/setup") {
            line.action = CommandLine::Action::kSetup;
            return line;
        }
    // Entries marked true take a value.
    const std::vector<kelvor::common::OptionSpec> specs = {
        {"--help"}, {"-h"}, {"--headless"}, {"--autopilot"}, {"--console"}, {"--invert-mouse"},
        {"--virtual-clock"},
        {"--frames", true}, {"--map", true}, {"--mod", true}, {"--renderer", true}, {"--data", true},
        {"--screenshot", true}, {"--start", true},
    };
    kelvor::common::ParsedArgs parsed;
    // Stores the reason and returns a copy of line marked kRefuse. When called as
    // refuse(line.error), the message is first copied into the parameter and then moved back.
    auto refuse = [&line](std::string error) {
        line.action = CommandLine::Action::kRefuse;
        line.error = std::move(error);
        return line;
    };
    if (!kelvor::common::ParseArgs(args, specs, &parsed, &line.error)) return refuse(line.error);
    if (!parsed.positional.empty()) return refuse("unexpected argument '" + parsed.positional.front() + "'");
    // Checked only after the options parsed and no positional argument was found, so an unknown
    // option next to --help is still refused.
    if (parsed.Has("--help") || parsed.Has("-h")) {
        line.action = CommandLine::Action::kHelp;
        return line;
    }
    int64_t frames = 0;
    // An absent --frames leaves 0; framesGiven tells an explicit "--frames 0" apart from no option
    // at all.
    if (!parsed.Number("--frames", 0, INT32_MAX, 0, &frames, &line.error)) return refuse(line.error);
    GameOptions &o = line.options;
    o.frames = static_cast<int32_t>(frames);
    line.framesGiven = parsed.Has("--frames");
    o.headless = parsed.Has("--headless");
    // Headless always implies the virtual clock.
    o.virtualClock = o.headless || parsed.Has("--virtual-clock");
    o.autopilot = parsed.Has("--autopilot");
    o.textConsole = parsed.Has("--console");
    o.invertMouse = parsed.Has("--invert-mouse");
    // An option given with an empty value is refused. --start is not in this list: an empty
    // --start reaches ParseStartPlace, finds no comma there and is refused with its own message.
    for (const char *option : {"--map", "--mod", "--renderer", "--data", "--screenshot"}) {
        auto value = parsed.Value(option);
        if (value && value->empty()) return refuse(std::string(option) + " needs a value");
    }
    o.map = parsed.Value("--map").value_or("");
    if (auto start = parsed.Value("--start")) {
        o.start = ParseStartPlace(*start);
        if (!o.start) return refuse("--start needs X,Y,Z,ANGLE: four whole numbers, ANGLE 0 to 2047, not '" + *start + "'");
    }
    o.renderer = parsed.Value("--renderer").value_or("");
    o.screenshot = parsed.Value("--screenshot").value_or("");
    line.dataDirectory = parsed.Value("--data").value_or("");
    line.mod = parsed.Value("--mod").value_or("");
    return line;
}

}  // namespace tarvik
