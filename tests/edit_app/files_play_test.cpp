// The file dialog's completion and listing, and the game's command line for
// test play, without a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_dialog.h"
#include "test_play.h"
#include "test_support.h"
#include "tile_browser.h"

namespace {

using namespace kelvor::tools;

// CompletePath extends the typed text to the longest prefix that all matching names share, so
// several matches can leave it unchanged, e.g. "m" against maps/, maze.map and mine.MAP stays "m".
TEST(FileDialog, TabCompletesAsFarAsTheNamesAgreeAndListsFoldersThenMaps)
{
    kelvor::test::ScopedWorkDir dir;
    std::filesystem::create_directories("maps/deep");
    // Each file is made empty by a temporary stream; other.txt and .hidden.map exist only to be
    // left out of the listings.
    for (const char *file : {"maps/e1.map", "maze.map", "mine.MAP", "other.txt", ".hidden.map"}) std::ofstream{file};
    const struct {
        const char *typed, *completed;
    } cases[] = {
        {"m", "m"},              // maps/, maze.map, mine.MAP
        {"ma", "ma"},            // maps/, maze.map
        {"map", "maps/"},        // one folder: with its '/'
        {"mi", "mine.MAP"},
        {"maps/", "maps/"},      // deep/ and e1.map
        {"maps/e", "maps/e1.map"},
        {"x", "x"},              // nothing matches
        {"nowhere/a", "nowhere/a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CompletePath(c.typed), c.completed);
    }
    // The listing puts folders, with their '/', before map files, counts the upper-case .MAP
    // suffix as a map, and lists nothing for a missing folder.
    EXPECT_EQ(FolderEntries(""), (std::vector<std::string>{"maps/", "maze.map", "mine.MAP"}));
    EXPECT_EQ(FolderEntries("maps/"), (std::vector<std::string>{"deep/", "e1.map"}));
    EXPECT_TRUE(FolderEntries("nowhere/").empty());
}

TEST(TestPlay, TheGameGetsTheArtShownTheMapAndTheCameraPlace)
{
    Camera3D camera;
    camera.x = 100.4;
    camera.y = -200.6;
    camera.z = -512;
    camera.angle = 2047.6;  // rounds to a whole turn: 0
    // Without a camera only --map is passed, and an empty second text adds no --mod.
    EXPECT_EQ(PlayArguments({"", ""}, "/tmp/p.map", std::nullopt), (std::vector<std::string>{"--map", "/tmp/p.map"}));
    EXPECT_EQ(PlayArguments({"", "GAME.GRP"}, "p.map", camera),
              (std::vector<std::string>{"--mod", "GAME.GRP", "--map", "p.map", "--start", "100,-201,-512,0"}));
    // 100.4 and -200.6 round to 100 and -201; 1536 passes through as it is.
    camera.angle = 1536;
    EXPECT_EQ(PlayArguments({"", "mymod"}, "p.map", camera).back(), "100,-201,-512,1536");
}

TEST(TileBrowser, TheFilterMatchesTheNumbersBeginningWithIt)
{
    EXPECT_TRUE(TileMatches(123, ""));
    EXPECT_TRUE(TileMatches(123, "12"));
    EXPECT_TRUE(TileMatches(12, "12"));
    // The filter must match from the first digit: 112 contains "12" but does not begin with it.
    EXPECT_FALSE(TileMatches(112, "12"));
    EXPECT_FALSE(TileMatches(1, "12"));
}

}  // namespace
