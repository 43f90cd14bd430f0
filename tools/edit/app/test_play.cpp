/*
 * Builds the game's command line and runs a test play. Start refuses while the last game still
 * runs, saves the map to one temporary file kept for this TestPlay, starts the game on it with
 * PlayArguments and puts the command or the error on the status line. The destructor removes that
 * file once no game it started is running.
 */
#include "test_play.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "platform/process.h"

namespace kelvor::tools {

std::vector<std::string> PlayArguments(const PlaySetup &setup, const std::string &file,
                                       const std::optional<Camera3D> &from)
{
    std::vector<std::string> arguments;
    if (!setup.mod.empty()) arguments.insert(arguments.end(), {"--mod", setup.mod});
    arguments.insert(arguments.end(), {"--map", file});
    if (from) {
        // Each coordinate is rounded to the nearest whole unit, halves away from zero, so 10.5
        // becomes "11".
        auto whole = [](double v) { return std::to_string(std::lround(v)); };
        // The remainder keeps the sign of a negative heading, so it is wrapped twice: -32 gives
        // -32, then 2016.
        const long angle = ((std::lround(from->angle) % 2048) + 2048) % 2048;
        arguments.insert(arguments.end(), {"--start", whole(from->x) + "," + whole(from->y) + "," + whole(from->z) + "," +
                                                          std::to_string(angle)});
    }
    return arguments;
}

TestPlay::~TestPlay()
{
    // The game reads the file once, as it starts; a game still running has
    // it read already unless it has only just started.
    if (file_.empty() || kelvor::platform::ProcessRunning(process_)) return;
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

void TestPlay::Start(Document &document, const PlaySetup &setup, const std::optional<Camera3D> &from)
{
    // process_ holds only one game, so a second start is refused rather than losing the handle the
    // destructor checks.
    if (kelvor::platform::ProcessRunning(process_)) {
        document.Say("the game is still running");
        return;
    }
    const std::string game = !setup.game.empty()
                                 ? setup.game
                                 : (std::filesystem::path(kelvor::platform::ExecutableDirectory()) / "tarvik").string();
    // The name is chosen once, with a random number to keep sessions apart; each later play
    // overwrites the same file.
    if (file_.empty())
        file_ = (std::filesystem::temp_directory_path() /
                 ("kelvor-edit-play-" + std::to_string(std::random_device{}()) + ".map"))
                    .string();
    std::string error;
    if (!kelvor::edit::SaveMap(file_, document.map(), &error)) {
        document.Say("test play: " + error);
        return;
    }
    const std::vector<std::string> arguments = PlayArguments(setup, file_, from);
    // A zero handle means the start failed, and the status line then gives the error instead of
    // the command.
    process_ = kelvor::platform::StartProcess(game, arguments, &error);
    std::string line = std::filesystem::path(game).filename().string();
    for (const std::string &a : arguments) line += " " + a;
    document.Say(process_ ? "test play: " + line : "test play: " + error);
}

}  // namespace kelvor::tools
