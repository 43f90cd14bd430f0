// MD3 model parsing: the header, frames and tags (skipped), and each
// surface's triangles, texture coordinates, frame-0 vertices and first
// shader, read one after another from offset 108 as the loader lays them out.
#include <string>

#include "format_parsing.h"
#include "model_formats.h"

namespace kelvor::prism {

namespace {

constexpr int64_t kHeaderSize = 108;
constexpr int64_t kFrameSize = 56;
constexpr int64_t kTagSize = 112;
constexpr int64_t kSurfaceHeaderSize = 108;
constexpr int64_t kShaderSize = 68;

// The 32-bit fields of a surface header from its flags (offset 68) on.
struct SurfaceFields {
    int32_t flags, frameCount, shaderCount, vertexCount, triangleCount;
    int32_t triangleOffset, shaderOffset, texCoordOffset, vertexOffset, end;
};
static_assert(68 + sizeof(SurfaceFields) == kSurfaceHeaderSize);

// All offsets are relative to the surface's start and are checked against surfaceSize, not the
// file. This keeps a surface from reading into its neighbour.
bool ParseSurface(const uint8_t *surface, int64_t surfaceSize, Md3Surface &out, std::string &error)
{
    const SurfaceFields fields = LoadI32Record<SurfaceFields>(surface + 68);
    const int64_t shaderCount = fields.shaderCount, vertexCount = fields.vertexCount;
    const int64_t triangleCount = fields.triangleCount;

    if (shaderCount < 0 || vertexCount < 0 || triangleCount < 0)
        return Fail(error, "negative surface count");
    // Triangles are three int32 (12 bytes) and texture coordinates two floats (8 bytes). A vertex
    // record is 8 bytes. The shader is checked as a single 68-byte record right after the header,
    // and only when shaderCount is non-zero.
    if (!BlocksFit({{fields.triangleOffset, triangleCount, 12, "surface triangles outside the surface"},
                    {fields.texCoordOffset, vertexCount, 8, "surface texture coordinates outside the surface"},
                    {fields.vertexOffset, vertexCount, 8, "surface vertices outside the surface"},
                    {kSurfaceHeaderSize, shaderCount != 0 ? 1 : 0, kShaderSize, "surface shader outside the surface"}},
                   surfaceSize, error))
        return false;

    out.shaderCount = static_cast<int32_t>(shaderCount);
    // The path is the first 64 bytes of the shader record.
    if (shaderCount != 0) out.shaderPath = ReadFixedText(surface + kSurfaceHeaderSize, 64);

    out.texCoords.resize(static_cast<size_t>(vertexCount));
    out.vertices.resize(static_cast<size_t>(vertexCount));
    // Texture coordinates and vertices share vertexCount, so one loop fills both.
    for (int64_t v = 0; v < vertexCount; ++v) {
        const uint8_t *tc = surface + fields.texCoordOffset + v * 8;
        out.texCoords[v] = {LoadF32(tc), LoadF32(tc + 4)};
        const uint8_t *xyz = surface + fields.vertexOffset + v * 8;
        // Three int16 per vertex; the last 2 bytes of each 8-byte record are not read.
        out.vertices[v] = {LoadI16(xyz), LoadI16(xyz + 2), LoadI16(xyz + 4)};
    }
    out.triangles.resize(static_cast<size_t>(triangleCount));
    for (int64_t t = 0; t < triangleCount; ++t) {
        const uint8_t *tri = surface + fields.triangleOffset + t * 12;
        for (int corner = 0; corner < 3; ++corner) {
            // Indices are checked to lie in 0..vertexCount−1, so drawing can index without checks.
            // A failure leaves the surface partly filled.
            int32_t index = LoadI32(tri + corner * 4);
            if (index < 0 || index >= vertexCount) return Fail(error, "triangle names a missing vertex");
            out.triangles[t][corner] = index;
        }
    }
    return true;
}

}  // namespace

bool ParseMd3(const uint8_t *data, size_t size, Md3Model &model, std::string &error)
{
    model = Md3Model{};
    const int64_t fileSize = static_cast<int64_t>(size);
    if (fileSize < kHeaderSize) return Fail(error, "file shorter than its header");

    // The counts are read from header bytes 76, 80 and 84; the rest of the header is not read.
    // Frames, tags and surfaces are taken to follow each other from byte 108.
    const int64_t frameCount = LoadI32(data + 76);
    const int64_t tagsPerFrame = LoadI32(data + 80);
    const int64_t surfaceCount = LoadI32(data + 84);
    if (frameCount < 0 || tagsPerFrame < 0 || surfaceCount < 0) return Fail(error, "negative count");
    if (frameCount > kMd3MaxFrames) return Fail(error, "more than 256 frames");
    // frameCount is capped first, so the product is at most 256 × 2^31, about 5.5e11. That fits
    // easily in 64 bits.
    if (tagsPerFrame * frameCount > kMd3MaxTags) return Fail(error, "more than 1024 tags");
    if (surfaceCount > kMd3MaxSurfaces) return Fail(error, "more than 256 surfaces");

    // A cursor that moves past each block in turn.
    int64_t at = kHeaderSize;
    if (!RangeFits(at, frameCount, kFrameSize, fileSize)) return Fail(error, "frames past the end of the file");
    at += frameCount * kFrameSize;
    if (!RangeFits(at, tagsPerFrame * frameCount, kTagSize, fileSize))
        return Fail(error, "tags past the end of the file");
    at += tagsPerFrame * frameCount * kTagSize;

    model.surfaces.resize(static_cast<size_t>(surfaceCount));
    for (int64_t s = 0; s < surfaceCount; ++s) {
        if (!RangeFits(at, 1, kSurfaceHeaderSize, fileSize))
            return Fail(error, "surface header past the end of the file");
        // The surface's last field, its size in bytes counted from its own start.
        int64_t end = LoadI32(data + at + 104);
        // Since a surface is at least its 108-byte header, the cursor always advances and the loop
        // cannot stall.
        if (end < kSurfaceHeaderSize) return Fail(error, "surface smaller than its header");
        // Caps the data after the header. For example, an end of 108 + 65536 is the largest size
        // accepted.
        if (end - kSurfaceHeaderSize > kMd3MaxSurfaceData) return Fail(error, "surface over 65536 bytes");
        if (!RangeFits(at, 1, end, fileSize)) return Fail(error, "surface past the end of the file");
        if (!ParseSurface(data + at, end, model.surfaces[s], error)) return false;
        // The next surface begins directly after this one.
        at += end;
    }
    return true;
}

}  // namespace kelvor::prism
