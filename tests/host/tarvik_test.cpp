// The sample game driven frame by frame: the autopilot through both levels,
// console commands typed in the window and sent from the text console, mouse
// look from synthetic mouse motion, and (under an X server) a screenshot
// showing that the view turned.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "data/content.h"
#include "game.h"
#include "kelvor.h"
#include "sdl_events.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvor::test;  // the synthetic input

// Runs the game in its data folder and gives the folder back afterwards.
class TarvikTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(TARVIK_DATA);
        options_.renderer = KELVOR_HEADLESS_RENDERER;
        options_.headless = true;
        options_.virtualClock = true;
        options_.screenshotFolder = ::testing::TempDir();
    }
    void TearDown() override { fs::current_path(previous_); }

    // Runs with a hook that sees every frame; returns the game's log.
    std::string Run(std::function<void(const tarvik::GameStatus &)> hook)
    {
        options_.onFrame = std::move(hook);
        EXPECT_EQ(tarvik::RunGame(options_), 0);
        return KELVOR_CONSOLE_GetLogText();
    }

    // An incrementator moving 1 a millisecond advances about 16 a frame (and
    // 1 for each reading of the clock, the render thread's among them) even
    // when each frame takes 100 ms of real time.
    void ExpectGameTimeFollowsFrames()
    {
        options_.headless = false;
        options_.virtualClock = true;
        options_.autopilot = true;
        options_.frames = 30;
        int32_t gameTime = 0, atFrame20 = -1;
        std::string log = Run([&](const tarvik::GameStatus &s) {
            if (s.frame == 10) {
                ASSERT_GE(KELVOR_INCREMENTATOR_Add(&gameTime, 1, INT32_MAX, nullptr, 0), 0);
            }
            if (s.frame > 10 && s.frame <= 20) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (s.frame == 20) atFrame20 = gameTime;
        });
        EXPECT_NE(log.find("Ran 30 frames"), std::string::npos) << log;
        EXPECT_GE(atFrame20, 9 * 16);
        EXPECT_LT(atFrame20, 800);  // the wall clock gives over 1,000
    }

    tarvik::GameOptions options_;
    fs::path previous_;
};

// Waits until the render thread has handled every event pushed so far: a key
// the game ignores goes down (or up) last, and its state shows when it has.
void Settle()
{
    bool down = KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_F11) == 0;
    PushKey(SDL_SCANCODE_F11, down);
    ASSERT_TRUE(WaitUntil([down] { return KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_F11) == (down ? 1 : 0); }));
}

TEST_F(TarvikTest, AutopilotTakesTheExitAndTheSecondLevelPlays)
{
    options_.autopilot = true;
    options_.frames = 900;
    int32_t enteredAt = -1;
    int32_t lastX = 0, lastY = 0, walked = 0;  // the way walked on the second level
    std::string log = Run([&](const tarvik::GameStatus &s) {
        if (s.levelsEntered == 2 && enteredAt < 0) enteredAt = s.frame;
        if (enteredAt >= 0 && s.frame > enteredAt) walked += std::abs(s.x - lastX) + std::abs(s.y - lastY);
        lastX = s.x;
        lastY = s.y;
    });
    ASSERT_GE(enteredAt, 0) << log;
    EXPECT_NE(log.find("THE DOOR OPENS"), std::string::npos) << log;
    EXPECT_NE(log.find("is gone."), std::string::npos) << log;
    EXPECT_NE(log.find("Exit reached in E1L1.MAP.\r\nEntering E1L2.MAP."), std::string::npos) << log;
    EXPECT_LT(enteredAt, 600);  // within the default headless run
    // The second level plays: the player goes on moving there.
    EXPECT_GT(walked, 2000);
    EXPECT_NE(log.find("Ran 900 frames"), std::string::npos) << log;
}

// The same commands typed into the game's console and sent from the engine's
// text console (whose callback runs on the console thread).
TEST_F(TarvikTest, ConsoleCommandsRunOnTheGameThreadFromEitherConsole)
{
    const char *commands[] = {"where", "map e1l2", "quit"};
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed in the window" : "text console");
        options_.frames = 2000;
        options_.textConsole = !typed;
        int savedInput = -1;
        if (!typed) {
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            std::string lines = std::string(commands[0]) + "\n" + commands[1] + "\n" + commands[2] + "\n";
            ASSERT_EQ(::write(pipe[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
            ::close(pipe[1]);
            savedInput = ::dup(STDIN_FILENO);
            ::dup2(pipe[0], STDIN_FILENO);
            ::close(pipe[0]);
        }
        size_t next = 0;
        std::string seenLine;
        bool seenOpen = false;
        int32_t lastFrame = 0;
        std::string log = Run([&](const tarvik::GameStatus &s) {
            lastFrame = s.frame;
            if (!typed || s.frame < 2 || next >= std::size(commands)) return;
            if (s.frame == 2) {
                PushKey(SDL_SCANCODE_GRAVE, true);
                PushText("`");
                PushKey(SDL_SCANCODE_GRAVE, false);
                PushText("wh");
                Settle();
            } else if (s.frame == 3) {
                seenLine = s.typedLine;
                seenOpen = s.consoleOpen;
                PushText("ere");
                PushKey(SDL_SCANCODE_RETURN, true);
                ++next;
                Settle();
            } else {
                PushText(commands[next++]);
                PushKey(SDL_SCANCODE_RETURN, true);
                Settle();
            }
        });
        if (!typed) {
            ::dup2(savedInput, STDIN_FILENO);
            ::close(savedInput);
        } else {
            EXPECT_TRUE(seenOpen);
            EXPECT_EQ(seenLine, "wh");  // the line being typed, as the HUD shows it
        }
        EXPECT_NE(log.find("E1L1.MAP: x 1024 y 2048 z -512 sector 0 angle 0 pitch 0"), std::string::npos) << log;
        EXPECT_NE(log.find("Entering E1L2.MAP."), std::string::npos) << log;
        EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;
        EXPECT_LT(lastFrame, 100);  // quit ended the game
    }
}

TEST_F(TarvikTest, MouseTurnsAndPitchesTheViewWithoutTheFirstJump)
{
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "normal");
        options_.frames = 8;
        options_.invertMouse = inverted;
        int32_t angleBefore = 0, angleAfter = 0, pitchAfter = 0;
        Run([&](const tarvik::GameStatus &s) {
            if (s.frame == 2) {
                angleBefore = s.angle;
                // The first reading carries the pointer's jump into the window.
                PushMotion(700, 500, 700, 500);
                PushMotion(732, 492, 32, -8);
                PushMotion(740, 484, 8, -8);
                Settle();
            }
            if (s.frame == 4) {
                angleAfter = s.angle;
                pitchAfter = s.pitch;
            }
        });
        EXPECT_EQ((angleAfter - angleBefore) & 2047, 80);  // 40 pixels right, 2 units each
        EXPECT_EQ(pitchAfter, inverted ? 4 : -4);         // 16 pixels up, a degree per 4
    }
}

TEST_F(TarvikTest, F12SavesNumberedScreenshotsInTheFolderStartedFrom)
{
    fs::path folder = fs::path(::testing::TempDir()) / "tarvik-shots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "tarvik-0001.tga") << "keep";
    options_.screenshotFolder = folder.string();
    options_.frames = 6;
    Run([](const tarvik::GameStatus &s) {
        if (s.frame != 2) return;
        for (int i = 0; i < 2; ++i) {
            PushKey(SDL_SCANCODE_F12, true);
            PushKey(SDL_SCANCODE_F12, false);
        }
        Settle();
    });
    std::ifstream kept(folder / "tarvik-0001.tga");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_TRUE(fs::is_regular_file(folder / "tarvik-0002.tga"));
    EXPECT_TRUE(fs::is_regular_file(folder / "tarvik-0003.tga"));
    EXPECT_FALSE(fs::exists(folder / "tarvik-0004.tga"));
    EXPECT_FALSE(fs::exists(fs::path(TARVIK_DATA) / "tarvik-0001.tga"));
    fs::remove_all(folder);
}

TEST_F(TarvikTest, AnyMapFilePlaysFromItsStartPosition)
{
    fs::path map = fs::path(::testing::TempDir()) / "given.map";
    {
        // The second level copied out of the archive under another name.
        uint8_t *data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(KELVOR_Initialize("TARVIK.GRP", "TARVIK.RTS"), 1);
        ASSERT_EQ(KELVOR_GRPMANAGER_GetFileData("E1L2.MAP", &data, &size), 1);
        std::ofstream(map, std::ios::binary).write(reinterpret_cast<const char *>(data), size);
        std::free(data);
    }
    auto expected = std::make_unique<MapData>();
    ASSERT_EQ(KELVOR_MAP_Load(map.c_str(), expected.get()), 1);
    options_.map = map.string();
    options_.frames = 5;
    tarvik::GameStatus first;
    std::string log = Run([&](const tarvik::GameStatus &s) {
        if (s.frame == 0) first = s;
    });
    EXPECT_EQ(first.level, map.string());
    EXPECT_EQ(first.x, expected->startX);
    EXPECT_EQ(first.y, expected->startY);
    EXPECT_EQ(first.sector, expected->startSector);
    EXPECT_NE(log.find("Ran 5 frames"), std::string::npos) << log;
}

// Game time on the virtual clock follows the frames, not the wall clock, in a
// run with a window as in a headless one.
TEST_F(TarvikTest, VirtualClockKeepsGameTimeInAWindowedRun)
{
    ExpectGameTimeFollowsFrames();
}

TEST(TarvikCommandLine, RefusesWhatItDoesNotKnow)
{
    using Action = tarvik::CommandLine::Action;
    struct Case {
        std::vector<std::string> args;
        Action action;
    };
    const Case cases[] = {
        {{"--frames", "abc"}, Action::kRefuse},   {{"--frames", "-5"}, Action::kRefuse},
        {{"--frames", "12x"}, Action::kRefuse},   {{"--frames", "99999999999"}, Action::kRefuse},
        {{"--frames"}, Action::kRefuse},          {{"--fast"}, Action::kRefuse},
        {{"level.map"}, Action::kRefuse},         {{"--map", ""}, Action::kRefuse},
        {{"--help"}, Action::kHelp},              {{"/setup"}, Action::kSetup},
        {{"--frames", "300", "--map", "A.MAP", "--invert-mouse"}, Action::kPlay},
        {{"--virtual-clock", "--frames", "100000"}, Action::kPlay},
        {{"--start", "1,2,3"}, Action::kRefuse},  {{"--start", "1,2,3,2048"}, Action::kRefuse},
        {{"--start", "1,2,3,4,5"}, Action::kRefuse}, {{"--start", "1,,3,4"}, Action::kRefuse},
        {{"--start", "3000000000,0,0,0"}, Action::kRefuse}, {{"--start", "-5,6,-512,2047"}, Action::kPlay},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        tarvik::CommandLine line = tarvik::ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << line.error;
        if (c.action == Action::kRefuse) {
            EXPECT_FALSE(line.error.empty());
        }
    }
    tarvik::CommandLine line = tarvik::ParseCommandLine({"--frames", "300", "--map", "A.MAP", "--invert-mouse"});
    EXPECT_EQ(line.options.frames, 300);
    EXPECT_EQ(line.options.map, "A.MAP");
    EXPECT_TRUE(line.options.invertMouse);
    EXPECT_FALSE(line.options.virtualClock);
    EXPECT_TRUE(tarvik::ParseCommandLine({"--virtual-clock"}).options.virtualClock);
    EXPECT_TRUE(tarvik::ParseCommandLine({"--headless"}).options.virtualClock);
    const std::optional<tarvik::StartPlace> start = tarvik::ParseCommandLine({"--start", "-5,6,-512,2047"}).options.start;
    ASSERT_TRUE(start);
    EXPECT_EQ(start->x, -5);
    EXPECT_EQ(start->y, 6);
    EXPECT_EQ(start->z, -512);
    EXPECT_EQ(start->angle, 2047);
}

// --start puts the player there on the first level only; a place in no
// sector leaves the map's own start.
TEST_F(TarvikTest, StartsTheFirstLevelWhereAsked)
{
    const struct {
        tarvik::StartPlace place;
        int32_t x, y, angle;
    } cases[] = {
        {{2048, 1024, -512, 512}, 2048, 1024, 512},
        {{-90000, -90000, 0, 512}, 1024, 2048, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place.x);
        options_.start = c.place;
        options_.frames = 2;
        int32_t x = 0, y = 0, angle = -1;
        Run([&](const tarvik::GameStatus &s) {
            if (s.frame != 0) return;
            x = s.x;
            y = s.y;
            angle = s.angle;
        });
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(angle, c.angle);
    }
}

// Under an X server with prism: the window holds the mouse, and motion turns
// the view a quarter round, which the screenshots show.
TEST_F(TarvikTest, X11MouseMotionTurnsTheDrawnView)
{
    if (!std::getenv("KELVOR_X11_TEST")) GTEST_SKIP() << "needs an X server (run through xvfb-run)";
    options_.renderer = KELVOR_PRISM;
    options_.headless = false;
    options_.virtualClock = false;
    options_.frames = 40;
    fs::path before = fs::path(::testing::TempDir()) / "tarvik-before.tga";
    fs::path after = fs::path(::testing::TempDir()) / "tarvik-after.tga";
    int32_t angleBefore = 0, angleAfter = 0;
    std::string log = Run([&](const tarvik::GameStatus &s) {
        if (s.frame == 10) {
            angleBefore = s.angle;
            KELVOR_GFX_TakeScreenShot(before.c_str());
            PushMotion(0, 0, 900, 300);  // dropped: the jump as the grab is taken
            PushMotion(0, 0, 256, 0);
            Settle();
        }
        if (s.frame == 30) {
            angleAfter = s.angle;
            KELVOR_GFX_TakeScreenShot(after.c_str());
        }
    });
    EXPECT_NE(log.find("Mouse look on."), std::string::npos) << log;
    EXPECT_EQ((angleAfter - angleBefore) & 2047, 512);
    auto read = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<char> a = read(before), b = read(after);
    ASSERT_GT(a.size(), 18u);
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 18; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_GT(differing, (a.size() - 18) / 4);  // most of the picture changed
}

// The same with prism drawing in a window: long runs (memory over 100,000
// frames) need it.
TEST_F(TarvikTest, X11VirtualClockKeepsGameTimeWithPrism)
{
    if (!std::getenv("KELVOR_X11_TEST")) GTEST_SKIP() << "needs an X server (run through xvfb-run)";
    options_.renderer = KELVOR_PRISM;
    ExpectGameTimeFollowsFrames();
}

}  // namespace
