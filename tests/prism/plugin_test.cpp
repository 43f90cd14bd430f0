// prism as a plug-in: its prepared context, configuration queries, the output
// window it sets up, shut-down, and a screenshot of a known frame read back
// pixel for pixel (off-screen, and on a real X server under xvfb-run).
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "kelvor.h"
#include "painter_renderer.h"
#include "test_support.h"

namespace {

using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;
using kelvor::test::WriteFile;
namespace fs = std::filesystem;

std::vector<uint8_t> Record(int32_t a, int32_t b, int32_t c, int32_t d)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : {a, b, c, d})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

RendererContext PrismContext()
{
    RendererContext context{};
    void *library = dlopen(KELVOR_PRISM, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    auto get = reinterpret_cast<GetRendererContextFunction>(dlsym(library, "GetRendererContext"));
    EXPECT_NE(get, nullptr);
    if (get) get(&context);
    return context;
}

// Each test gets its own configuration store in a fresh directory.
class PrismTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KELVOR_CONFIG_HOME", (dir_.path() / "config").c_str(), 1); }
    void TearDown() override { KELVOR_GFX_Destroy(); }
    void Store(const std::vector<uint8_t> &bytes)
    {
        fs::path key = dir_.path() / "config" / "Vantrel" / "KELVOR OpenGL Renderer";
        fs::create_directories(key);
        WriteFile(key / "Config", bytes);
    }
    ScopedWorkDir dir_;
};

TEST_F(PrismTest, PreparedContextHasEverySlotAndItsTexts)
{
    RendererContext context = PrismContext();
    void *const slots[] = {
        reinterpret_cast<void *>(context.Initialize),     reinterpret_cast<void *>(context.Configure),
        reinterpret_cast<void *>(context.ShowAbout),      reinterpret_cast<void *>(context.Shutdown),
        reinterpret_cast<void *>(context.DrawView),       reinterpret_cast<void *>(context.SetMap),
        reinterpret_cast<void *>(context.BeginFrame),     reinterpret_cast<void *>(context.DrawDisplayList),
        reinterpret_cast<void *>(context.GetMapAddress),  reinterpret_cast<void *>(context.IsFullScreen),
        reinterpret_cast<void *>(context.GetScreenWidth), reinterpret_cast<void *>(context.GetScreenHeight),
        reinterpret_cast<void *>(context.SetMeshForTile), reinterpret_cast<void *>(context.TakeScreenShot),
    };
    for (void *slot : slots) EXPECT_NE(slot, nullptr);
    EXPECT_STREQ(context.name, "OpenGL Renderer");
    EXPECT_STREQ(context.vendor, "Vantrel");
    EXPECT_STREQ(context.version, "v0.02");
}

TEST_F(PrismTest, QueriesReadTheStoreEachTime)
{
    RendererContext context = PrismContext();
    // First run: defaults, and nothing is left behind.
    EXPECT_EQ(context.GetScreenWidth(), 320);
    EXPECT_EQ(context.GetScreenHeight(), 240);
    EXPECT_EQ(context.IsFullScreen(), 0);
    EXPECT_FALSE(fs::exists(dir_.path() / "config"));

    Store(Record(7, 1, 0, 1));
    EXPECT_EQ(context.GetScreenWidth(), 1024);
    EXPECT_EQ(context.GetScreenHeight(), 960);
    EXPECT_EQ(context.IsFullScreen(), 1);
    Store(Record(12, 0, 0, 1));  // damaged: read as the first resolution
    EXPECT_EQ(context.GetScreenWidth(), 320);
    EXPECT_EQ(context.GetScreenHeight(), 240);
}

TEST_F(PrismTest, ConfigureWithoutATerminalIsCancelAndAboutNamesTheRenderer)
{
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    RendererContext context = PrismContext();
    EXPECT_EQ(context.Configure(), 0);
    EXPECT_FALSE(fs::exists(dir_.path() / "config"));

    testing::internal::CaptureStderr();
    context.ShowAbout();
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("[About] OpenGL Renderer v0.02"), std::string::npos) << shown;
    EXPECT_NE(shown.find("KELVOR"), std::string::npos);
}

TEST_F(PrismTest, OutputWindowIsSetUpFromTheStoredRecord)
{
    struct Case {
        std::vector<uint8_t> record;
        int width, height;
        bool borderless;  // full screen: borderless, display switched
    };
    const Case cases[] = {
        {{}, 320, 240, false},  // first run: the defaults
        {Record(7, 0, 0, 1), 1024, 960, false},
        {Record(2, 1, 1, 0), 640, 480, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        fs::remove_all(dir_.path() / "config");
        if (!c.record.empty()) Store(c.record);
        int32_t id = KELVOR_GFX_Initialize(KELVOR_PRISM);
        ASSERT_NE(id, 0);
        SDL_Window *window = SDL_GetWindowFromID(static_cast<uint32_t>(id));
        ASSERT_NE(window, nullptr);
        uint32_t flags = SDL_GetWindowFlags(window);
        EXPECT_EQ((flags & SDL_WINDOW_BORDERLESS) != 0, c.borderless);
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN) != 0, c.borderless);
        if (!c.borderless) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        EXPECT_EQ(KELVOR_GFX_GetScreenWidth(), c.width);
        EXPECT_EQ(KELVOR_GFX_GetScreenHeight(), c.height);
        // Shutdown ran on the render thread; the host's call finds nothing
        // left, and so does another.
        EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
        EXPECT_EQ(PrismContext().Shutdown(), 0);
    }
}

TEST_F(PrismTest, WorkingMapKeepsItsAddressAndTakesWholeMaps)
{
    RendererContext context = PrismContext();
    MapData *address = context.GetMapAddress();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->sectorCount + address->wallCount + address->spriteCount, 0);

    ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_PRISM), 0);
    EXPECT_EQ(KELVOR_GFX_GetMapAddress(), address);
    std::unique_ptr<MapData, decltype(&std::free)> map(
        static_cast<MapData *>(std::malloc(sizeof(MapData))), &std::free);
    auto *bytes = reinterpret_cast<uint8_t *>(map.get());
    for (size_t i = 0; i < sizeof(MapData); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    ASSERT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
    EXPECT_EQ(std::memcmp(address, map.get(), sizeof(MapData)), 0);
    std::memset(map.get(), 0, sizeof(MapData));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(address)[sizeof(MapData) - 1], (sizeof(MapData) - 1) % 251);
    EXPECT_EQ(context.GetMapAddress(), address);
}

// Takes screenshots until one is served after a drawn frame, then compares
// the file with the expected picture, pixel by pixel.
void ExpectScreenshot(int32_t status, const char *file)
{
    KELVOR_GFX_SetStatus(status);
    // Each request is served at the start of a pass; two in a row leave at
    // least one whole frame drawn with the new status between them.
    KELVOR_GFX_TakeScreenShot("warm-up.tga");
    KELVOR_GFX_TakeScreenShot("warm-up.tga");
    KELVOR_GFX_TakeScreenShot(file);

    auto tga = ReadFile(file);
    ASSERT_GE(tga.size(), 18u);
    int w = tga[12] | (tga[13] << 8);
    int h = tga[14] | (tga[15] << 8);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[16], 32);
    ASSERT_EQ(tga.size(), 18u + static_cast<size_t>(w) * h * 4);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are stored bottom-up, each pixel blue, green, red, alpha.
            const uint8_t *p = &tga[18 + (static_cast<size_t>(y) * w + x) * 4];
            PainterColour want = status & GFX_VIEW ? PainterPixel(x, y, w, h) : PainterColour{0, 0, 0, 0};
            if (p[0] != want.b || p[1] != want.g || p[2] != want.r || p[3] != want.a) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[2]) << "," << int(p[1])
                                  << "," << int(p[0]) << "," << int(p[3]);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

void ScreenshotsOfKnownFrames()
{
    int32_t id = KELVOR_GFX_Initialize(KELVOR_PAINTER);
    ASSERT_NE(id, 0);
    {
        // A window of the configured size, centred on its display.
        SCOPED_TRACE("placement");
        SDL_Window *window = SDL_GetWindowFromID(static_cast<uint32_t>(id));
        ASSERT_NE(window, nullptr);
        SDL_DisplayMode desktop;
        ASSERT_EQ(SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &desktop), 0);
        int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w + left + right, 320);
        EXPECT_EQ(h + top + bottom, 240);
        EXPECT_EQ(x - left, (desktop.w - 320) / 2);
        EXPECT_EQ(y - top, (desktop.h - 240) / 2);
    }
    {
        SCOPED_TRACE("the painted view");
        ExpectScreenshot(GFX_VIEW, "view.tga");
    }
    {
        // Status 0 draws nothing, but each frame is still cleared.
        SCOPED_TRACE("status 0");
        ExpectScreenshot(0, "clear.tga");
    }
    EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
}

TEST_F(PrismTest, ScreenshotOfAKnownFrame) { ScreenshotsOfKnownFrames(); }

// Run by the xvfb-run test: the same frames through a real X window and GLX.
TEST_F(PrismTest, ScreenshotOfAKnownFrameOnX11)
{
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("KELVOR_X11_TEST") || !driver || std::strcmp(driver, "x11") != 0)
        GTEST_SKIP() << "runs under xvfb-run only";
    ScreenshotsOfKnownFrames();
}

}  // namespace
