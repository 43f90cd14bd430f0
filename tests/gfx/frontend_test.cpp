// The graphics front-end with a recording renderer: binding, the output
// window, requests, drawing order, frame pacing, system commands, input and
// music notices.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "gfx/music_notice.h"
#include "gfx_test_support.h"
#include "kelvor.h"
#include "test_support.h"

using namespace gfx_test;
using kelvor::test::PushKey;
using kelvor::test::PushMotion;
using kelvor::test::PushText;

namespace {

const char *const kRecorder = KELVOR_RECORDING_RENDERER;

// Starts the front-end with the recorder and tears it down at the end.
class FrontEndTest : public ::testing::Test {
protected:
    // The recorder outlives a test when the tests share one process. Every
    // test but the X-server ones expects the off-screen video driver (where
    // no real pointer or window manager sends events), also when the program
    // is run by hand on a desktop.
    void SetUp() override
    {
        Recorder_Clear();
        if (!std::getenv("KELVOR_X11_TEST")) videoDriver_.emplace("SDL_VIDEODRIVER", "offscreen");
    }
    void TearDown() override
    {
        KELVOR_GFX_Destroy();
        KELVOR_SetClock(nullptr);
        KELVOR_SetMessageBoxHandler(nullptr);
        holdActivation.store(false);
        videoDriver_.reset();
    }

    uint32_t Start()
    {
        int32_t id = KELVOR_GFX_Initialize(kRecorder);
        EXPECT_NE(id, 0);
        return static_cast<uint32_t>(id);
    }

    // Starts with the window's activation held back: nothing may be drawn.
    uint32_t StartInactive()
    {
        holdActivation.store(true);
        Recorder_SetBeforeWindowHook(InstallActivationFilter);
        return Start();
    }

    void Activate(uint32_t id)
    {
        holdActivation.store(false);
        PushWindowEvent(id, SDL_WINDOWEVENT_SHOWN);
        ASSERT_TRUE(WaitUntil([] { return CountFrames() > 0; }));
    }

private:
    std::optional<kelvor::test::ScopedEnv> videoDriver_;
};

MapData *MakeMap(uint8_t seed)
{
    auto *map = static_cast<MapData *>(std::calloc(1, sizeof(MapData)));
    auto *bytes = reinterpret_cast<uint8_t *>(map);
    for (size_t i = 0; i < sizeof(MapData); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed);
    return map;
}

TEST_F(FrontEndTest, BindingFailuresReturnZeroWithoutAThread)
{
    std::string messages;
    static std::string *seen;
    seen = &messages;
    KELVOR_SetMessageBoxHandler([](const char *, const char *text, uint32_t) { *seen += text; });
    for (const char *file : {"no/such/renderer.so", "libm.so.6"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(KELVOR_GFX_Initialize(file), 0);
        std::unique_ptr<MapData, decltype(&std::free)> map(MakeMap(1), &std::free);
        EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 0);
        EXPECT_EQ(KELVOR_GFX_GetMapAddress(), nullptr);
    }
    EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
    EXPECT_EQ(messages, "");
}

// A plug-in that cannot be loaded is refused with the reason in the console
// log; one cut short (which the loader would map and then fault on) never
// reaches the loader.
TEST_F(FrontEndTest, DamagedPluginsAreRefusedWithTheReason)
{
    kelvor::test::ScopedWorkDir dir;
    std::vector<uint8_t> plugin = kelvor::test::ReadFile(kRecorder);
    ASSERT_GT(plugin.size(), 8192u);
    kelvor::test::WriteFile("cut.so", std::vector<uint8_t>(plugin.begin(), plugin.begin() + plugin.size() / 2));
    kelvor::test::WriteFile("headers-only.so", std::vector<uint8_t>(plugin.begin(), plugin.begin() + 64));
    kelvor::test::WriteFile("text.so", std::string(200, '#'));
    std::filesystem::create_directory("folder.so");
    struct Case {
        const char *file;
        const char *reason;
    } cases[] = {
        {"./cut.so", "the file is shorter than its ELF headers say"},
        {"./headers-only.so", "the file is shorter than its ELF headers say"},
        {"./text.so", "invalid ELF header"},
        {"./folder.so", "not a regular file"},
        {"./missing.so", "No such file or directory"},
        {"libm.so.6", "it has no GetRendererContext export"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        KELVOR_CONSOLE_Clear();
        EXPECT_EQ(KELVOR_GFX_Initialize(c.file), 0);
        std::string log = KELVOR_CONSOLE_GetLogText();
        EXPECT_EQ(log.rfind(std::string("Couldn't load the renderer '") + c.file + "': ", 0), 0u) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
}

TEST_F(FrontEndTest, WindowThatCannotBeMadeFailsWithTheMessage)
{
    static std::string messages;
    KELVOR_SetMessageBoxHandler([](const char *title, const char *text, uint32_t flags) {
        messages += std::string(title) + "|" + text + "|" + std::to_string(flags);
    });
    kelvor::test::ScopedEnv driver("SDL_VIDEODRIVER", "no-such-video-driver");
    EXPECT_EQ(KELVOR_GFX_Initialize(kRecorder), 0);
    EXPECT_EQ(messages, "KELVOR|A problem occured when trying to initialize the renderer.|16");

    std::unique_ptr<MapData, decltype(&std::free)> map(MakeMap(1), &std::free);
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 0);
    EXPECT_FALSE(kelvor::engine::gfx::PostMusicNotice(1, 0));
    EXPECT_EQ(KELVOR_GFX_Destroy(), 42);
}

TEST_F(FrontEndTest, OutputWindowFollowsTheRendererChoice)
{
    struct Case {
        int32_t fullScreen;
        bool borderless;
        const char *title;
    };
    for (const Case &c : {Case{0, false, "KELVOR Output Window"}, Case{1, true, ""}}) {
        SCOPED_TRACE(c.fullScreen);
        Recorder_Clear();
        Recorder_SetFullScreen(c.fullScreen);
        uint32_t id = Start();
        SDL_Window *window = SDL_GetWindowFromID(id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Recorder_Window(), window);
        EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0, c.borderless);
        EXPECT_STREQ(SDL_GetWindowTitle(window), c.title);
        auto calls = Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "IsFullScreen");
        EXPECT_EQ(calls[1], "Initialize");
        // Interrupt and termination stay with the host.
        struct sigaction interrupt {};
        ASSERT_EQ(sigaction(SIGINT, nullptr, &interrupt), 0);
        EXPECT_EQ(interrupt.sa_handler, SIG_DFL);
        EXPECT_EQ(KELVOR_GFX_Destroy(), 42);
        calls = Calls();
        EXPECT_EQ(CountOf(calls, "Shutdown on render thread"), 1);
        EXPECT_EQ(calls.back(), "Shutdown on another thread");
    }
}

TEST_F(FrontEndTest, RequestsAreServedBeforeActivationWhileNothingIsDrawn)
{
    uint32_t id = StartInactive();
    std::unique_ptr<MapData, decltype(&std::free)> map(MakeMap(7), &std::free);
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
    EXPECT_EQ(KELVOR_GFX_SetMeshForTile(12, "models/crate.md2", 0.5f), 0);
    EXPECT_EQ(KELVOR_GFX_TakeScreenShot("shot.tga"), 0);
    KELVOR_GFX_SetStatus(7);

    auto calls = Calls();
    std::vector<std::string> expected = {"IsFullScreen", "Initialize", "SetMap",
                                         "SetMeshForTile 12 models/crate.md2 0.50",
                                         "TakeScreenShot shot.tga"};
    EXPECT_EQ(calls, expected);

    Activate(id);
    EXPECT_EQ(CountOf(Calls(), "SetMap"), 1);
}

TEST_F(FrontEndTest, MapIsCopiedAndTheWorkingMapAddressStaysFixed)
{
    Start();
    MapData *before = KELVOR_GFX_GetMapAddress();
    ASSERT_NE(before, nullptr);
    std::unique_ptr<MapData, decltype(&std::free)> map(MakeMap(3), &std::free);
    ASSERT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
    EXPECT_EQ(KELVOR_GFX_GetMapAddress(), before);
    EXPECT_EQ(std::memcmp(before, map.get(), sizeof(MapData)), 0);

    // The host's record only carried the map across.
    std::memset(map.get(), 0, sizeof(MapData));
    EXPECT_NE(std::memcmp(before, map.get(), sizeof(MapData)), 0);
    EXPECT_EQ(KELVOR_GFX_SetMap(nullptr), 0);
}

TEST_F(FrontEndTest, RequestsFailOnceTheRenderThreadHasEnded)
{
    Start();
    EXPECT_EQ(KELVOR_GFX_Destroy(), 42);
    Recorder_Clear();
    std::unique_ptr<MapData, decltype(&std::free)> map(MakeMap(1), &std::free);
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 0);
    KELVOR_GFX_TakeScreenShot("late.tga");
    KELVOR_GFX_SetMeshForTile(1, "late.md2", 1.0f);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_FALSE(kelvor::engine::gfx::PostMusicNotice(1, 0));

    // A new start after the end works again.
    Start();
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
}

TEST_F(FrontEndTest, StatusChoosesWhatEachFrameDraws)
{
    uint32_t id = StartInactive();
    DisplayList list{};
    list.width = 4;
    KELVOR_GFX_SetDisplayList(4, &list);
    list.width = 2;
    KELVOR_GFX_SetDisplayList(2, &list);
    list.width = 3;
    KELVOR_GFX_SetDisplayList(3, &list);  // no such list: ignored
    KELVOR_GFX_Update(10, -20, 30, 5, 512);

    struct Case {
        int32_t status;
        std::vector<std::string> frame;
    };
    const std::string view = "DrawView 10 -20 30 5 512";
    const Case cases[] = {
        {0, {"BeginFrame"}},
        {1, {"BeginFrame", view}},
        {7, {"BeginFrame", view, "DrawDisplayList 4", "DrawDisplayList 2"}},
        {6, {"BeginFrame", "DrawDisplayList 4", "DrawDisplayList 2"}},
        {2 | 8 | 128, {"BeginFrame", "DrawDisplayList 2"}},
    };
    KELVOR_GFX_SetStatus(0);
    Activate(id);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        KELVOR_GFX_SetStatus(c.status);
        Recorder_Clear();
        ASSERT_TRUE(WaitUntil([] { return CountFrames() >= 3; }));
        // The frame between the second and third BeginFrame began after the
        // status was set.
        auto calls = Calls();
        std::vector<std::string> frame;
        int seen = 0;
        for (const auto &call : calls) {
            if (call == "BeginFrame") ++seen;
            if (seen == 2) frame.push_back(call);
        }
        EXPECT_EQ(frame, c.frame);
    }
}

// The render thread takes the live map's lock the way a renderer's pass copy
// does (here in BeginFrame); while the host holds it, no pass gets through.
std::atomic<int> lockedPasses{0};

TEST_F(FrontEndTest, MapLockHoldsBackTheRenderThreadsCopy)
{
    const uint32_t id = Start();
    lockedPasses.store(0);
    Recorder_SetBeginFrameHook([] {
        KELVOR_GFX_LockMap();
        lockedPasses.fetch_add(1);
        KELVOR_GFX_UnlockMap();
    });
    Activate(id);
    ASSERT_TRUE(WaitUntil([] { return lockedPasses.load() > 0; }));

    KELVOR_GFX_LockMap();
    const int held = lockedPasses.load();
    SDL_Delay(60);  // several frame periods
    EXPECT_EQ(lockedPasses.load(), held);
    KELVOR_GFX_UnlockMap();
    EXPECT_TRUE(WaitUntil([held] { return lockedPasses.load() > held + 1; }));

    KELVOR_GFX_UnlockMap();  // not held: nothing happens
    Recorder_SetBeginFrameHook(nullptr);
}

TEST_F(FrontEndTest, FramePeriodFollowsThePassTimes)
{
    KELVOR_SetClock(Recorder_Tick);
    static std::vector<int32_t> periods;
    static std::mutex lock;
    Recorder_SetBeginFrameHook([] {
        std::lock_guard<std::mutex> guard(lock);
        periods.push_back(KELVOR_GFX_Update(0, 0, 0, 0, 0));
    });
    // Each BeginFrame moves the clock on by one cost: the pass's duration.
    const uint32_t costs[] = {30, 5, 5, 30, 30, 30, 5, 5, 5, 5};
    Recorder_ScriptPassCosts(costs, 10);
    uint32_t id = StartInactive();
    Activate(id);
    ASSERT_TRUE(WaitUntil([] {
        std::lock_guard<std::mutex> guard(lock);
        return periods.size() >= 11;
    }));
    std::lock_guard<std::mutex> guard(lock);
    // The period each pass ran with: up by 1 after an overrun, back down by 1
    // after an early pass, never below 17.
    std::vector<int32_t> expected = {17, 18, 17, 17, 18, 19, 20, 19, 18, 17, 17};
    EXPECT_EQ(std::vector<int32_t>(periods.begin(), periods.begin() + 11), expected);
    Recorder_SetBeginFrameHook(nullptr);
}

TEST_F(FrontEndTest, CloseRequestGoesToTheSystemCommandHandler)
{
    static std::atomic<uint32_t> command{0};
    static std::atomic<uintptr_t> context{0};
    uint32_t id = Start();
    ASSERT_TRUE(WaitUntil([] { return CountFrames() > 0; }));

    // Without a handler the request changes nothing.
    PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    int frames = CountFrames();
    EXPECT_TRUE(WaitUntil([&] { return CountFrames() > frames + 2; }));

    int marker = 0;
    KELVOR_GFX_SetSystemCommandCallback(
        [](uint32_t code, uintptr_t value) {
            command.store(code);
            context.store(value);
        },
        reinterpret_cast<uintptr_t>(&marker));
    PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(WaitUntil([] { return command.load() != 0; }));
    EXPECT_EQ(command.load(), 0xF060u);
    EXPECT_EQ(context.load(), reinterpret_cast<uintptr_t>(&marker));
    KELVOR_GFX_SetSystemCommandCallback(nullptr, 0);
}

TEST_F(FrontEndTest, RequestsMadeOnTheRenderThreadAreServedAtOnce)
{
    static std::atomic<int32_t> mapResult{-1};
    static std::atomic<int32_t> destroyResult{-1};
    static MapData *map = MakeMap(9);
    uint32_t id = Start();
    // The host's handler runs on the render thread: its requests cannot wait
    // for a later pass of that same thread.
    KELVOR_GFX_SetSystemCommandCallback(
        [](uint32_t, uintptr_t) {
            mapResult.store(KELVOR_GFX_SetMap(map));
            KELVOR_GFX_TakeScreenShot("from-handler.tga");
            destroyResult.store(KELVOR_GFX_Destroy());
        },
        0);
    Recorder_Clear();
    PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(WaitUntil([] { return destroyResult.load() != -1; }));
    EXPECT_EQ(mapResult.load(), 1);
    EXPECT_EQ(destroyResult.load(), 0);
    EXPECT_EQ(std::memcmp(KELVOR_GFX_GetMapAddress(), map, sizeof(MapData)), 0);
    auto calls = Calls();
    EXPECT_EQ(CountOf(calls, "SetMap"), 1);
    EXPECT_EQ(CountOf(calls, "TakeScreenShot from-handler.tga"), 1);
    // The loop ends after that pass; the host's own Destroy then joins it.
    EXPECT_TRUE(WaitUntil([] { return CountOf(Calls(), "Shutdown on render thread") == 1; }));
    EXPECT_EQ(KELVOR_GFX_Destroy(), 42);
    KELVOR_GFX_SetSystemCommandCallback(nullptr, 0);
    std::free(map);
}

TEST_F(FrontEndTest, KeysAndMouseOfTheOutputWindowReachTheHost)
{
    uint32_t id = Start();
    PushKey(SDL_SCANCODE_A, true, id, SDLK_a);
    PushKey(SDL_SCANCODE_LEFT, true, id, SDLK_LEFT);
    PushKey(SDL_SCANCODE_A, false, id, SDLK_a);
    PushMotion(40, 30, 4, -3, id);
    PushMotion(40, 30, 6, -2, id);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 41;
    button.button.y = 31;
    SDL_PushEvent(&button);

    ASSERT_TRUE(WaitUntil([] { return KELVOR_INPUT_GetMouseState(nullptr, nullptr) != 0; }));
    struct KeyEvent {
        int32_t scancode, keycode, pressed;
        bool operator==(const KeyEvent &) const = default;
    };
    std::vector<KeyEvent> events;
    KeyEvent event{};
    while (KELVOR_INPUT_GetKeyEvent(&event.scancode, &event.keycode, &event.pressed)) events.push_back(event);
    std::vector<KeyEvent> expected = {{SDL_SCANCODE_A, SDLK_a, 1},
                                      {SDL_SCANCODE_LEFT, SDLK_LEFT, 1},
                                      {SDL_SCANCODE_A, SDLK_a, 0}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_A), 0);
    EXPECT_EQ(KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_LEFT), 1);
    EXPECT_EQ(KELVOR_INPUT_IsKeyDown(-1), 0);
    EXPECT_EQ(KELVOR_INPUT_IsKeyDown(100000), 0);

    int32_t x = 0, y = 0, dx = 0, dy = 0, wheel = 0;
    EXPECT_EQ(KELVOR_INPUT_GetMouseState(&x, &y), 4u);  // right button
    EXPECT_EQ(x, 41);
    EXPECT_EQ(y, 31);
    KELVOR_INPUT_GetMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -5);
    KELVOR_INPUT_GetMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST_F(FrontEndTest, KeyQueueKeepsTheOldestEventsWhenFull)
{
    uint32_t id = Start();
    for (int i = 0; i < 300; ++i) PushKey(static_cast<SDL_Scancode>(4 + i % 26), i % 2 == 0, id);
    PushKey(SDL_SCANCODE_F12, true, id);
    ASSERT_TRUE(WaitUntil([] { return KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_F12) == 1; }));
    int32_t scancode = 0, pressed = 0, n = 0;
    while (KELVOR_INPUT_GetKeyEvent(&scancode, nullptr, &pressed)) {
        EXPECT_EQ(scancode, 4 + n % 26);
        ++n;
    }
    EXPECT_EQ(n, 256);
}

// Pushes a key press and waits until the render thread has taken it, so every
// event pushed before it has been handled too.
void Settle(uint32_t id)
{
    PushKey(SDL_SCANCODE_F11, true, id);
    ASSERT_TRUE(WaitUntil([] { return KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_F11) == 1; }));
    PushKey(SDL_SCANCODE_F11, false, id);
    ASSERT_TRUE(WaitUntil([] { return KELVOR_INPUT_IsKeyDown(SDL_SCANCODE_F11) == 0; }));
}

std::pair<int32_t, int32_t> TakeMotion()
{
    int32_t dx = 0, dy = 0;
    KELVOR_INPUT_GetMouseMotion(&dx, &dy, nullptr);
    return {dx, dy};
}

TEST_F(FrontEndTest, RelativeMouseWithoutAGrabReportsDeltasWithoutTheFirstJump)
{
    EXPECT_EQ(KELVOR_INPUT_SetRelativeMouse(1), 0);  // no window
    uint32_t id = Start();
    PushMotion(20, 20, 5, 5, id);
    Settle(id);
    // The off-screen driver cannot grab: 0, and deltas from positions. The
    // first reading's relative amount carries the pointer's jump from the
    // screen's corner into the window; it must not count.
    EXPECT_EQ(KELVOR_INPUT_SetRelativeMouse(1), 0);
    PushMotion(600, 500, 600, 500, id);
    PushMotion(612, 495, 12, -5, id);
    PushMotion(615, 497, 3, 2, id);
    Settle(id);
    EXPECT_EQ(TakeMotion(), std::make_pair(15, -3));

    // Taking the focus again starts afresh: the pointer comes back elsewhere.
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(100, 100, -515, -397, id);
    PushMotion(104, 101, 4, 1, id);
    Settle(id);
    EXPECT_EQ(TakeMotion(), std::make_pair(4, 1));

    // Cleared input keeps the mode and does not jump either.
    KELVOR_INPUT_Clear();
    PushMotion(300, 300, 196, 199, id);
    PushMotion(290, 300, -10, 0, id);
    Settle(id);
    EXPECT_EQ(TakeMotion(), std::make_pair(-10, 0));

    EXPECT_EQ(KELVOR_INPUT_SetRelativeMouse(0), 0);
    PushMotion(297, 301, 7, 1, id);
    Settle(id);
    EXPECT_EQ(TakeMotion(), std::make_pair(7, 1));
}

// Under a real X server the window holds the mouse, lets it go without the
// focus and takes it again with it.
TEST_F(FrontEndTest, X11RelativeMouseGrabFollowsTheFocus)
{
    if (!std::getenv("KELVOR_X11_TEST")) GTEST_SKIP() << "needs an X server (run through xvfb-run)";
    uint32_t id = Start();
    ASSERT_EQ(KELVOR_INPUT_SetRelativeMouse(1), 1);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    Settle(id);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    Settle(id);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
    // The first reading after the grab is dropped; later ones add up.
    PushMotion(0, 0, 300, 200, id);
    PushMotion(0, 0, 5, -2, id);
    PushMotion(0, 0, 1, 1, id);
    Settle(id);
    EXPECT_EQ(TakeMotion(), std::make_pair(6, -1));
    EXPECT_EQ(KELVOR_INPUT_SetRelativeMouse(0), 0);
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}

TEST_F(FrontEndTest, TypedTextReachesTheHostInWholeCharacters)
{
    uint32_t id = Start();
    for (const char *piece : {"h\xC3\xA9", "llo"}) PushText(piece, id);
    Settle(id);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KELVOR_INPUT_GetText(nullptr, 8), 0);
    EXPECT_EQ(KELVOR_INPUT_GetText(buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
    // Three bytes hold "h" and the terminator: the two-byte letter waits.
    EXPECT_EQ(KELVOR_INPUT_GetText(buffer, 3), 1);
    EXPECT_STREQ(buffer, "h");
    EXPECT_EQ(KELVOR_INPUT_GetText(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "\xC3\xA9llo");
    EXPECT_EQ(KELVOR_INPUT_GetText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(FrontEndTest, MusicNoticesReachTheHandlerOnTheRenderThread)
{
    static std::mutex lock;
    static std::vector<std::pair<int32_t, int32_t>> notices;
    static std::thread::id where;
    EXPECT_FALSE(kelvor::engine::gfx::PostMusicNotice(1, 5));  // no window yet
    kelvor::engine::gfx::SetMusicNoticeHandler([](int32_t code, int32_t device) {
        std::lock_guard<std::mutex> guard(lock);
        notices.push_back({code, device});
        where = std::this_thread::get_id();
    });
    Start();
    EXPECT_TRUE(kelvor::engine::gfx::PostMusicNotice(1, 5));
    EXPECT_TRUE(kelvor::engine::gfx::PostMusicNotice(2, 6));
    ASSERT_TRUE(WaitUntil([] {
        std::lock_guard<std::mutex> guard(lock);
        return notices.size() == 2;
    }));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(notices, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {2, 6}}));
    EXPECT_NE(where, std::this_thread::get_id());
    kelvor::engine::gfx::SetMusicNoticeHandler(nullptr);
}

}  // namespace
