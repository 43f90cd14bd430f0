// MD2 model parsing: header, skin paths, texture coordinates, triangles and
// frame 0 (the only frame drawn; the others are checked to lie in the file).
#include <string>

#include "format_parsing.h"
#include "model_formats.h"

namespace kelvor::prism {

namespace {

// The header is seventeen 32-bit fields, so it takes 68 bytes; the static_assert below keeps the
// struct and this size in step.
constexpr int64_t kHeaderSize = 68;
constexpr int64_t kSkinPathSize = 64;
constexpr int64_t kFrameHeaderSize = 40;

// The header's 32-bit fields, in file order.
struct Md2Header {
    int32_t ident, version, skinWidth, skinHeight, frameSize;
    int32_t skinCount, vertexCount, texCoordCount, triangleCount, glCommandCount, frameCount;
    int32_t skinOffset, texCoordOffset, triangleOffset, frameOffset, glCommandOffset, endOffset;
};
static_assert(sizeof(Md2Header) == kHeaderSize);

}  // namespace

// The model is reset on entry, so nothing from an earlier call survives. A failure part way
// through can leave it partly filled, so callers must check the result before using it.
bool ParseMd2(const uint8_t *data, size_t size, Md2Model &model, std::string &error)
{
    model = Md2Model{};
    // Working in signed 64 bits lets a negative offset from the header compare correctly against
    // the size.
    const int64_t fileSize = static_cast<int64_t>(size);
    if (fileSize < kHeaderSize) return Fail(error, "file shorter than its header");

    const Md2Header header = LoadI32Record<Md2Header>(data);
    // Each field is widened before any multiplication, so a product like frameCount × frame stride
    // cannot overflow. For example, 512 × (40 + 2048 × 4) = 4,214,784.
    const int64_t skinWidth = header.skinWidth, skinHeight = header.skinHeight;
    const int64_t skinCount = header.skinCount, vertexCount = header.vertexCount;
    const int64_t texCoordCount = header.texCoordCount, triangleCount = header.triangleCount;
    const int64_t frameCount = header.frameCount, skinOffset = header.skinOffset;
    const int64_t texCoordOffset = header.texCoordOffset, triangleOffset = header.triangleOffset;
    const int64_t frameOffset = header.frameOffset;

    // Negatives are rejected first because the capacity checks below would let any negative count
    // through.
    if (skinCount < 0 || vertexCount < 0 || texCoordCount < 0 || triangleCount < 0 || frameCount < 0)
        return Fail(error, "negative count");
    if (triangleCount > kMd2MaxTriangles) return Fail(error, "more than 4096 triangles");
    if (frameCount > kMd2MaxFrames) return Fail(error, "more than 512 frames");
    if (vertexCount > kMd2MaxVertices) return Fail(error, "more than 2048 vertices");
    // Frame 0 is read below without a further check, so at least one frame must exist.
    if (frameCount == 0) return Fail(error, "no frames");
    // The MD2 loader divides texture coordinates by these two sizes.
    if (skinWidth <= 0 || skinHeight <= 0) return Fail(error, "skin size not positive");

    // Each row gives an offset, an element count, an element size and the message used when that
    // block does not lie within fileSize. A frame's stride is its 40-byte header plus 4 bytes per
    // vertex: with 100 vertices that is 440 bytes.
    if (!BlocksFit({{skinOffset, skinCount, kSkinPathSize, "skins past the end of the file"},
                    {texCoordOffset, texCoordCount, 4, "texture coordinates past the end of the file"},
                    {triangleOffset, triangleCount, 12, "triangles past the end of the file"},
                    {frameOffset, frameCount, kFrameHeaderSize + vertexCount * 4, "frames past the end of the file"}},
                   fileSize, error))
        return false;

    model.skinWidth = static_cast<int32_t>(skinWidth);
    model.skinHeight = static_cast<int32_t>(skinHeight);
    // Each skin path comes from its own 64-byte slot.
    for (int64_t i = 0; i < skinCount; ++i)
        model.skins.push_back(ReadFixedText(data + skinOffset + i * kSkinPathSize, kSkinPathSize));

    model.texCoords.resize(static_cast<size_t>(texCoordCount));
    for (int64_t i = 0; i < texCoordCount; ++i) {
        const uint8_t *p = data + texCoordOffset + i * 4;
        model.texCoords[i] = {LoadI16(p), LoadI16(p + 2)};
    }

    model.triangles.resize(static_cast<size_t>(triangleCount));
    for (int64_t i = 0; i < triangleCount; ++i) {
        const uint8_t *p = data + triangleOffset + i * 12;
        Md2Triangle &tri = model.triangles[i];
        for (int corner = 0; corner < 3; ++corner) {
            // The vertex index is unsigned, so only its upper bound needs a check. The texture
            // index is signed and needs both. Once these pass, the loader can index the vectors
            // without checks.
            tri.vertex[corner] = LoadU16(p + corner * 2);
            tri.texCoord[corner] = LoadI16(p + 6 + corner * 2);
            if (tri.vertex[corner] >= vertexCount) return Fail(error, "triangle names a missing vertex");
            if (tri.texCoord[corner] < 0 || tri.texCoord[corner] >= texCoordCount)
                return Fail(error, "triangle names a missing texture coordinate");
        }
    }

    // Only frame 0 is read. Scale is at bytes 0–11 and translate at 12–23; bytes 24–39 of the
    // frame header are not read.
    const uint8_t *frame = data + frameOffset;
    for (int axis = 0; axis < 3; ++axis) {
        model.scale[axis] = LoadF32(frame + axis * 4);
        model.translate[axis] = LoadF32(frame + 12 + axis * 4);
    }
    model.vertices.resize(static_cast<size_t>(vertexCount));
    for (int64_t v = 0; v < vertexCount; ++v) {
        const uint8_t *p = frame + kFrameHeaderSize + v * 4;
        // Each vertex is three position bytes followed by one byte that is not read. The loader
        // applies scale and translate to these bytes when it draws.
        model.vertices[v] = {p[0], p[1], p[2]};
    }
    return true;
}

}  // namespace kelvor::prism
