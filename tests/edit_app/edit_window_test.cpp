// kelvor-edit's window under a virtual X server, driven by scripted input:
// a room drawn, split corner to corner, one floor raised twice and once
// undone, saved; then the views photographed, the 3D view with a small
// archive's art. The saved file must be the map the editing library makes
// from the same operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art_writer.h"
#include "edit_map.h"
#include "grp_writer.h"
#include "run_command.h"
#include "stb_image.h"
#include "test_support.h"

namespace {

using kelvor::edit::Point;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Picture Load(const std::string &file)
{
    Picture picture;
    int channels = 0;
    uint8_t *pixels = stbi_load(file.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels) picture.rgb.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 3);
    stbi_image_free(pixels);
    return picture;
}

::testing::AssertionResult Near(const uint8_t *pixel, int r, int g, int b, int tolerance)
{
    if (std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2])
                                         << " is not " << r << "," << g << "," << b;
}

// The room the scripts draw, through the library: 2048 units square about
// the origin.
int32_t DrawRoom(kelvor::edit::Editor &editor)
{
    int32_t room = -1;
    EXPECT_TRUE(editor.DrawSector({{-1024, -1024}, {1024, -1024}, {1024, 1024}, {-1024, 1024}},
                                  kelvor::edit::DrawMode::Auto, &room));
    return room;
}

std::vector<uint8_t> Bytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window is 1280 x 720: the views get 940 x 694 on the left, beside the
// panels' column and above the status line. A new map's plan view shows map
// (0, 0) at the view's centre (470, 347), 4 map units to the pixel, on a grid
// of 64: window pixel (470 + x / 4, 347 + y / 4) is map point (x, y). Grid
// lines lie 16 pixels apart, through x = 6 and y = 11 modulo 16; the pixels
// checked lie between them.
const char kScript[] =
    "wait 5\n"
    "key d\n"
    "click 214 91\n"    // (-1024, -1024)
    "click 726 91\n"    // (1024, -1024)
    "click 726 603\n"   // (1024, 1024)
    "click 214 603\n"   // (-1024, 1024)
    "click 214 91\n"    // closes the loop: sector 0
    "click 214 91\n"    // a line from corner to corner splits it
    "click 726 603\n"
    "key escape\n"
    "click 330 487\n"   // selects the south-west half
    "key pagedown\n"    // its floor down by 64 map z units, twice
    "key pagedown\n"
    "key ctrl+z\n"      // and the second change undone
    "move 1000 650\n"   // the pointer over the panels: nothing highlighted
    "wait 2\n"
    "screenshot plan.png\n"
    "key ctrl+s\n"
    "key tab\n"
    "wait 2\n"
    "screenshot view.png\n"
    "key tab\n"         // back to the plan: the south-west half selected
    "click 330 487\n"
    "move 1000 650\n"
    "key tab\n"         // the 3D view again, flying 896 units further west
    "key g\n"
    "key s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\nkey s\n"
    "wait 2\n"
    "screenshot one.png\n"
    "key tab\n"         // the north-east half added to the selection
    "hold shift\n"
    "click 610 227\n"
    "hold\n"
    "move 1000 650\n"
    "key tab\n"
    "wait 2\n"
    "screenshot both.png\n"
    "quit\n";

TEST(EditorWindow, ScriptedSessionSavesTheExpectedMapAndDrawsBothViews)
{
    kelvor::test::ScopedWorkDir dir;
    std::ofstream("session.txt") << kScript;
    // An archive whose tile 0 (what new sectors and walls show) is plain
    // palette colour 1, pure red; every other colour grey.
    std::vector<uint8_t> rgb(768, 32);
    rgb[3] = 63, rgb[4] = 0, rgb[5] = 0;
    kelvor::gamedata::ArtTile red;
    red.width = red.height = 16;
    red.pixels.assign(16 * 16, 1);
    const std::vector<uint8_t> grp = kelvor::gamedata::WriteGrp(
        {{"PALETTE.DAT", kelvor::gamedata::WritePalette(rgb)}, {"TILES000.ART", kelvor::gamedata::WriteArt(0, {red})}});
    std::ofstream("TEST.GRP", std::ios::binary).write(reinterpret_cast<const char *>(grp.data()), grp.size());
    const std::string command = std::string(KELVOR_EDIT) + " room.map --grp TEST.GRP --script session.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The same edits through the library.
    kelvor::edit::Editor expected;
    const int32_t room = DrawRoom(expected);
    int32_t a = -1, b = -1;
    for (int32_t w = 0; w < static_cast<int32_t>(expected.map().walls.size()); ++w) {
        const WallRecord &wall = expected.map().walls[w];
        if (wall.x == -1024 && wall.y == -1024) a = w;
        if (wall.x == 1024 && wall.y == 1024) b = w;
    }
    ASSERT_TRUE(expected.SplitSector(room, a, b));
    const int32_t half = kelvor::edit::SectorAt(expected.map(), {-560, 560});
    ASSERT_GE(half, 0);
    ASSERT_TRUE(expected.SetField({{kelvor::edit::Kind::Sector, half}}, "floorZ",
                                  expected.map().sectors[half].floorZ + 1024));
    EXPECT_EQ(Bytes("room.map"), kelvor::edit::EncodeMap(expected.map()));

    const Picture plan = Load("plan.png");
    ASSERT_EQ(plan.width, 1280);
    ASSERT_EQ(plan.height, 720);
    EXPECT_TRUE(Near(plan.At(8, 16), 20, 20, 26, 4)) << "background outside the map";
    EXPECT_TRUE(Near(plan.At(610, 207), 40, 70, 110, 4)) << "the north-east sector's fill";
    EXPECT_TRUE(Near(plan.At(400, 91), 235, 235, 235, 4)) << "the one-sided north wall";
    EXPECT_TRUE(Near(plan.At(550, 427), 220, 60, 60, 4)) << "the two-sided diagonal";

    // The 3D view from the player start: walls, floor and ceiling in the
    // archive's red tile at full brightness (shade 0).
    const Picture view = Load("view.png");
    ASSERT_EQ(view.width, 1280);
    for (auto [x, y] : {std::pair{300, 60}, std::pair{300, 360}, std::pair{300, 650}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(Near(view.At(x, y), 252, 0, 0, 8));
    }

    // The selection outlined in the 3D view (orange, over everything): the
    // second half added to it adds its outline.
    auto orange = [](const Picture &picture) {
        size_t count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                count += Near(picture.At(x, y), 255, 150, 30, 12) ? 1 : 0;
        return count;
    };
    const size_t one = orange(Load("one.png")), both = orange(Load("both.png"));
    EXPECT_GT(one, 0u);
    EXPECT_GT(both, one + 1000) << "one sector selected: " << one << " orange pixels; both: " << both;
}

// The properties panel and the keyboard: Escape leaves a field unchanged and
// gives the keys back to the view (P then moves the player start); Tab uses
// the typed value and switches the view, and what is typed next does not
// reach the field; Save As makes a folder that is missing only once its box
// is ticked. The fields lie in the panels' column (x 940 on): ceilingZ on row
// 105, floorZ on row 128; the Save As dialog's "make the folder" box at
// (316, 509).
const char kFieldsScript[] =
    "wait 3\n"
    "key d\n"
    "click 214 91\nclick 726 91\nclick 726 603\nclick 214 603\nclick 214 91\n"  // sector 0, selected
    "click 1000 105\n"  // ceilingZ: typed 9, then Escape
    "key 9\n"
    "key escape\n"
    "move 534 411\n"    // (256, 256)
    "key p\n"
    "click 1000 128\n"  // floorZ: typed -32, then Tab
    "key -\nkey 3\nkey 2\n"
    "key tab\n"
    "key 5\n"           // in the 3D view, not in the field
    "wait 2\n"
    "screenshot view.png\n"
    "key tab\n"
    "key ctrl+shift+s\n"
    "type new/sub/room.map\n"
    "key enter\n"       // refused: the folder is missing and making it not asked for
    "wait 2\n"
    "click 316 509\n"
    "key enter\n"
    "wait 2\n"
    "quit\n";

TEST(EditorWindow, FieldsTabEscapeAndSaveAsToANewFolder)
{
    kelvor::test::ScopedWorkDir dir;
    std::ofstream("session.txt") << kFieldsScript;
    const std::string command = std::string(KELVOR_EDIT) + " --script session.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    kelvor::edit::Editor expected;
    const int32_t room = DrawRoom(expected);
    ASSERT_TRUE(expected.SetStart({256, 256}, 0, 0));
    ASSERT_TRUE(expected.SetField({{kelvor::edit::Kind::Sector, room}}, "floorZ", -32 * 16));
    EXPECT_EQ(Bytes("new/sub/room.map"), kelvor::edit::EncodeMap(expected.map()));
    // The view after Tab is the 3D view: no plan background in its corner.
    const Picture view = Load("view.png");
    ASSERT_EQ(view.width, 1280);
    EXPECT_FALSE(Near(view.At(8, 16), 20, 20, 26, 4));
}

// A map named in a folder that does not exist: Ctrl+S asks whether to make
// it (after whether to save a map with problems: an empty map's start lies
// in no sector); cancelled, or refused in Save As, nothing is made; Return
// makes it.
TEST(EditorWindow, AMissingFolderIsMadeOnlyWhenAskedFor)
{
    kelvor::test::ScopedWorkDir dir;
    std::ofstream("cancel.txt") << "wait 3\nkey ctrl+s\nwait 2\nkey enter\nwait 2\nkey escape\n"
                                   "key ctrl+shift+s\nwait 2\nkey enter\nwait 2\nkey escape\nwait 2\nquit\n";
    std::ofstream("make.txt") << "wait 3\nkey ctrl+s\nwait 2\nkey enter\nwait 2\nkey enter\nwait 2\nquit\n";
    const std::string edit = std::string(KELVOR_EDIT) + " nope/new.map --script ";
    ASSERT_EQ(std::system((edit + "cancel.txt").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists("nope"));
    ASSERT_EQ(std::system((edit + "make.txt").c_str()), 0);
    EXPECT_EQ(Bytes("nope/new.map"), kelvor::edit::EncodeMap(kelvor::edit::Map{}));
}

// Starts that cannot work say why and exit 2 at once, before any window:
// no display at all, a display that does not answer (SDL would otherwise
// fall back to drawing nowhere and wait for input for ever), a mistyped
// archive, a damaged map for --check and --resave.
TEST(EditorWindow, UnusableStartsSayWhyAndExit2)
{
    kelvor::test::ScopedWorkDir dir;
    kelvor::test::WriteFile("cut.map", std::vector<uint8_t>(100, 0x11));
    const std::string edit = std::string("timeout 60 ") + KELVOR_EDIT;
    const std::string noSdlDriver = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ";
    const struct {
        const char *name;
        std::string command;
        const char *message;
    } cases[] = {
        {"no display", noSdlDriver + "-u DISPLAY " + edit + " new.map", "no display to open the window on"},
        {"a display nobody serves", noSdlDriver + "DISPLAY=:65000 " + edit + " new.map", "cannot reach the display ':65000'"},
        {"a missing archive", edit + " new.map --grp missing.grp", "'missing.grp' is not a readable archive file"},
        {"--check on a short file", edit + " --check cut.map", "kelvor-edit: 'cut.map' is shorter than its counts require"},
        {"--resave of a short file", edit + " --resave cut.map out.map", "kelvor-edit: 'cut.map' is shorter"},
        {"--check on a folder", edit + " --check .", "kelvor-edit: '.' is a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const kelvor::test::CommandRun run = kelvor::test::RunCommand(c.command + " 2>&1");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists("new.map"));
    EXPECT_FALSE(std::filesystem::exists("out.map"));
}

}  // namespace
