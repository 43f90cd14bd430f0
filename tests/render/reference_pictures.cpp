/*
 * Reads the finished frame back as top-down RGB, counts differing pixels, and either stores each
 * drawn picture as a PNG or loads the stored one and holds the drawing to it. Which of the two
 * happens is settled again on every call by the environment variable. ForgetTheSky swaps in a
 * one-sector triangle map, draws one frame, then puts back the map and the current sector.
 */
#include "reference_pictures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fake_engine.h"
#include "prism.h"

namespace render_test {

namespace {

const char *WriteFolder()
{
    const char *folder = std::getenv("KELVOR_WRITE_REFERENCE_PICTURES");
    // An empty value counts as unset, so the tests compare.
    return folder && *folder ? folder : nullptr;
}

}  // namespace

Picture ReadFrame(int32_t width, int32_t height)
{
    // The size_t casts keep width * height * 3 from overflowing int.
    Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Waits for all drawing to finish before reading the back buffer.
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows come back bottom first, so picture row y takes buffer row height - 1 - y: with height
    // 240, row 0 takes row 239.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's rows go up from the bottom.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(&picture.rgb[(static_cast<size_t>(y) * width + x) * 3],
                        &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4], 3);
    return picture;
}

int64_t DifferingPixels(const Picture &a, const Picture &b)
{
    // Sizes that differ count as every pixel of `a`, which always fails the 0.1% limit.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return int64_t{a.width} * a.height;
    int64_t count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0) ++count;
    return count;
}

bool WritingReferencePictures() { return WriteFolder() != nullptr; }

int64_t CheckReferencePicture(const std::string &name, const Picture &drawn, const std::string &what)
{
    if (const char *folder = WriteFolder()) {
        std::filesystem::create_directories(folder);
        const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
        EXPECT_NE(stbi_write_png(path.c_str(), drawn.width, drawn.height, 3, drawn.rgb.data(), drawn.width * 3), 0)
            << "cannot write " << path;
        return 0;
    }
    const std::string path = std::string(REFERENCE_PICTURES) + "/" + name + ".png";
    int width = 0, height = 0, channels = 0;
    // The last argument forces three channels, whatever the file holds.
    stbi_uc *pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels) {
        ADD_FAILURE() << "no reference picture " << path << " (" << what << ")";
        return int64_t{drawn.width} * drawn.height;
    }
    Picture stored{width, height, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(width) * height * 3)};
    stbi_image_free(pixels);
    const int64_t differing = DifferingPixels(stored, drawn);
    // Integer division: 320 * 240 / 1000 allows 76 pixels.
    EXPECT_LE(differing, int64_t{drawn.width} * drawn.height / 1000)
        << what << ": " << differing << " pixels differ from " << path;
    return differing;
}

void ForgetTheSky()
{
    MapData &m = fake_engine::Map();
    auto saved = std::make_unique<MapData>(m);
    const int32_t current = fake_engine::Engine().currentSector;
    // Zeroing leaves the ceiling at tile 0 and clears every other record.
    std::memset(&m, 0, sizeof m);
    m.sectorCount = 1;
    m.wallCount = 3;
    m.sectors[0].wallCount = 3;
    m.sectors[0].ceilingZ = -100;
    m.sectors[0].ceilingFlags = 1;
    const int32_t points[3][2] = {{0, 0}, {100, 0}, {0, 100}};
    for (int w = 0; w < 3; ++w) {
        m.walls[w].x = points[w][0];
        m.walls[w].y = points[w][1];
        // Walls 0, 1 and 2 lead to one another in a closed loop.
        m.walls[w].nextPoint = static_cast<int16_t>((w + 1) % 3);
        m.walls[w].nextWall = m.walls[w].nextSector = -1;
    }
    fake_engine::Engine().currentSector = 0;
    // The map must be prepared before DrawView draws it.
    kelvor::prism::PrepareMap();
    fake_engine::BeginFrame();
    kelvor::prism::DrawView(10, -10, 10, 0, 0);
    fake_engine::Engine().currentSector = current;
    m = *saved;
}

}  // namespace render_test
