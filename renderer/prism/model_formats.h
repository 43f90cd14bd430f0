// Model and skin file formats read by prism: MD3 and MD2 models, TGA and PCX
// skins. Parsing is pure: bytes in, checked records out, no OpenGL. Every count,
// offset and size is checked in 64-bit arithmetic against the file's length and
// the loader's capacities before anything is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::prism {

// Capacities of the loaders' working stores.
inline constexpr int64_t kMd3MaxFrames = 256;
inline constexpr int64_t kMd3MaxTags = 1024;
inline constexpr int64_t kMd3MaxSurfaces = 256;
inline constexpr int64_t kMd3MaxSurfaceData = 65536;
inline constexpr int64_t kMd2MaxTriangles = 4096;
inline constexpr int64_t kMd2MaxFrames = 512;
inline constexpr int64_t kMd2MaxVertices = 2048;
// Largest skin side accepted (a PCX of 16 bits per side could otherwise ask
// for gigabytes).
inline constexpr int64_t kMaxSkinSide = 4096;

struct Md3Surface {
    int32_t shaderCount = 0;
    std::string shaderPath;                        // first shader's path
    std::vector<std::array<float, 2>> texCoords;   // s, t per vertex
    std::vector<std::array<int16_t, 3>> vertices;  // x, y, z of frame 0
    std::vector<std::array<int32_t, 3>> triangles; // vertex indices a, b, c
};

struct Md3Model {
    std::vector<Md3Surface> surfaces;
};

struct Md2Triangle {
    uint16_t vertex[3];
    int16_t texCoord[3];
};

struct Md2Model {
    int32_t skinWidth = 0;
    int32_t skinHeight = 0;
    std::vector<std::string> skins;                 // paths as stored
    std::vector<std::array<int16_t, 2>> texCoords;  // s, t
    std::vector<Md2Triangle> triangles;
    std::array<float, 3> scale{};                   // of frame 0
    std::array<float, 3> translate{};               // of frame 0
    std::vector<std::array<uint8_t, 3>> vertices;   // x, y, z of frame 0
};

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // width x height pixels, red, green, blue
};

// Each returns false with a short reason in `error` when the bytes do not
// hold a well-formed file within the capacities.
bool ParseMd3(const uint8_t *data, size_t size, Md3Model &model, std::string &error);
bool ParseMd2(const uint8_t *data, size_t size, Md2Model &model, std::string &error);
bool DecodePcx(const uint8_t *data, size_t size, RgbImage &image, std::string &error);
// Uncompressed true-colour TGA, pixels read as blue, green, red and returned
// as red, green, blue.
bool DecodeTga(const uint8_t *data, size_t size, RgbImage &image, std::string &error);

// The skin file of an MD3 shader: the shader's directory is replaced by the
// models directory ("./MODELS/name.ext"). Empty when the file part is empty,
// "." or "..".
std::string Md3SkinFileName(const std::string &shaderPath);

// An MD2 skin path made usable here: backslashes become slashes. Empty when
// the path is absolute (leading slash or drive letter), empty, or has a ".."
// part, so a model file cannot reach outside the game's directories.
std::string Md2SkinFileName(const std::string &storedPath);

// The extension of a path, dot included, upper-cased; empty when the last
// part of the path has no dot.
std::string UpperExtension(const std::string &path);

}  // namespace kelvor::prism
