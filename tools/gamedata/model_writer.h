// Writers of model and skin files for tests and sample data: MD3 and MD2
// models, PCX (8-bit, run-length coded, with palette) and uncompressed TGA.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::gamedata {

struct Md3SurfaceData {
    std::string name = "surface";
    std::string shaderPath;                        // empty: no shader
    std::vector<std::array<int16_t, 3>> vertices;  // frame 0, the format's 1/64 units
    std::vector<std::array<float, 2>> texCoords;   // one per vertex
    std::vector<std::array<int32_t, 3>> triangles;
};

struct Md3Data {
    int32_t frameCount = 1;
    int32_t tagsPerFrame = 0;
    std::vector<Md3SurfaceData> surfaces;
};

std::vector<uint8_t> WriteMd3(const Md3Data &desc);

struct Md2TriangleData {
    uint16_t vertex[3];
    int16_t texCoord[3];
};

struct Md2Data {
    int32_t skinWidth = 64;
    int32_t skinHeight = 64;
    std::vector<std::string> skins;                 // at most 63 characters each
    std::vector<std::array<int16_t, 2>> texCoords;  // s, t in skin pixels
    std::vector<Md2TriangleData> triangles;
    std::array<float, 3> scale{1, 1, 1};
    std::array<float, 3> translate{0, 0, 0};
    std::vector<std::array<uint8_t, 3>> vertices;   // every frame repeats these
    int32_t frameCount = 1;
};

std::vector<uint8_t> WriteMd2(const Md2Data &desc);

// `indices` holds width x height palette indices, rows from the top;
// `palette` 256 triples of 8-bit red, green, blue.
std::vector<uint8_t> WritePcx(int32_t width, int32_t height, const std::vector<uint8_t> &indices,
                              const std::array<uint8_t, 768> &palette);

// `rgb` holds width x height pixels of red, green, blue in file row order;
// they are stored as blue, green, red.
std::vector<uint8_t> WriteTga(int32_t width, int32_t height, const std::vector<uint8_t> &rgb);

// Offsets of fields a test may want to corrupt.
inline constexpr size_t kMd3SurfaceCountOffset = 84;
inline constexpr size_t kMd3FirstSurfaceOffset = 108;  // with no frames or tags
inline constexpr size_t kMd2TriangleCountOffset = 32;
inline constexpr size_t kMd2FrameCountOffset = 40;
inline constexpr size_t kMd2TriangleOffsetOffset = 52;

}  // namespace kelvor::gamedata
