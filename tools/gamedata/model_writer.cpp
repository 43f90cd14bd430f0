// Writers of MD3, MD2, PCX and TGA files in the layouts prism reads.
#include "model_writer.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace kelvor::gamedata {

namespace {

// Little-endian byte sink with helpers for the fixed-width fields of these formats; data holds
// everything written so far.
class Bytes {
public:
    std::vector<uint8_t> data;

    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v) { kelvor::common::PutU16(data, v); }
    void I16(int16_t v) { kelvor::common::PutI16(data, v); }
    void I32(int32_t v) { kelvor::common::PutI32(data, v); }
    void F32(float v) { kelvor::common::PutF32(data, v); }
    // Writes exactly field bytes and copies at most field - 1 characters, so the field always ends
    // in zero. A 16-byte field for "frame" gets five letters and eleven zeros; a 4-byte field
    // keeps only three letters.
    void Text(const std::string &text, size_t field)
    {
        for (size_t i = 0; i < field; ++i) U8(i < text.size() && i + 1 < field ? static_cast<uint8_t>(text[i]) : 0);
    }
    void Magic(const char (&id)[5])
    {
        // Copies the four characters and drops the literal's terminating zero.
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(id[i]));
    }
    void Zeros(size_t count) { data.insert(data.end(), count, 0); }
    // Overwrites four bytes already written, for a field whose value is known only later.
    void PatchI32(size_t at, int32_t v) { kelvor::common::PokeU32(data, at, static_cast<uint32_t>(v)); }
    int32_t Size() const { return static_cast<int32_t>(data.size()); }
};

std::vector<uint8_t> Md3Surface(const Md3SurfaceData &surface)
{
    const int32_t shaderCount = surface.shaderPath.empty() ? 0 : 1;
    const int32_t vertexCount = static_cast<int32_t>(surface.vertices.size());
    const int32_t triangleCount = static_cast<int32_t>(surface.triangles.size());
    // The surface header is 108 bytes: the 4-byte magic, a 64-byte name and ten 32-bit fields.
    const int32_t shaderOffset = 108;
    // Each section follows the one before, with offsets counted from the surface's own start. A
    // shader takes 68 bytes (a 64-byte path and an index), a triangle 12, a texture coordinate 8
    // and a vertex 8. One shader, two triangles and four vertices give offsets 176, 200 and 232,
    // ending at 264.
    const int32_t triangleOffset = shaderOffset + 68 * shaderCount;
    const int32_t texCoordOffset = triangleOffset + 12 * triangleCount;
    const int32_t vertexOffset = texCoordOffset + 8 * vertexCount;
    const int32_t end = vertexOffset + 8 * vertexCount;

    Bytes b;
    b.Magic("IDP3");
    b.Text(surface.name, 64);
    b.I32(0);  // flags
    b.I32(1);  // frames
    b.I32(shaderCount);
    b.I32(vertexCount);
    b.I32(triangleCount);
    b.I32(triangleOffset);
    b.I32(shaderOffset);
    b.I32(texCoordOffset);
    b.I32(vertexOffset);
    b.I32(end);
    if (shaderCount) {
        b.Text(surface.shaderPath, 64);
        b.I32(0);
    }
    for (const auto &t : surface.triangles)
        for (int32_t index : t) b.I32(index);
    for (int32_t v = 0; v < vertexCount; ++v) {
        // Vertices without a texture coordinate get (0, 0), so the section always holds one pair
        // per vertex.
        std::array<float, 2> tc = v < static_cast<int32_t>(surface.texCoords.size()) ? surface.texCoords[v]
                                                                                     : std::array<float, 2>{0, 0};
        b.F32(tc[0]);
        b.F32(tc[1]);
    }
    // Each vertex is three 16-bit coordinates and a zero normal, the 8 bytes the offsets assume.
    for (const auto &v : surface.vertices) {
        b.I16(v[0]);
        b.I16(v[1]);
        b.I16(v[2]);
        b.I16(0);  // normal
    }
    return b.data;
}

}  // namespace

std::vector<uint8_t> WriteMd3(const Md3Data &desc)
{
    Bytes b;
    b.Magic("IDP3");
    // The header is 108 bytes: magic, version 15, a 64-byte name and nine 32-bit fields, so the
    // frames start right after it.
    b.I32(15);
    b.Text("model", 64);
    b.I32(0);
    b.I32(desc.frameCount);
    b.I32(desc.tagsPerFrame);
    b.I32(static_cast<int32_t>(desc.surfaces.size()));
    b.I32(0);  // skins
    const int32_t frameOffset = 108;
    const int32_t tagOffset = frameOffset + 56 * desc.frameCount;
    // Frames are 56 bytes and tags 112 bytes, with one set of tags per frame; all of them are
    // written as zeros.
    const int32_t surfaceOffset = tagOffset + 112 * desc.tagsPerFrame * desc.frameCount;
    b.I32(frameOffset);
    b.I32(tagOffset);
    b.I32(surfaceOffset);
    // The end offset is written as 0 here and patched once the surfaces' size is known.
    const size_t endField = b.data.size();
    b.I32(0);
    for (int32_t f = 0; f < desc.frameCount; ++f) {
        b.Zeros(52);
        // The 52 zero bytes plus the 4-byte name field make each frame 56 bytes, matching
        // tagOffset.
        b.Text("frame", 4);
    }
    b.Zeros(static_cast<size_t>(112) * desc.tagsPerFrame * desc.frameCount);
    for (const auto &surface : desc.surfaces) {
        std::vector<uint8_t> bytes = Md3Surface(surface);
        b.data.insert(b.data.end(), bytes.begin(), bytes.end());
    }
    b.PatchI32(endField, b.Size());
    return b.data;
}

std::vector<uint8_t> WriteMd2(const Md2Data &desc)
{
    const int32_t skinCount = static_cast<int32_t>(desc.skins.size());
    const int32_t vertexCount = static_cast<int32_t>(desc.vertices.size());
    const int32_t texCoordCount = static_cast<int32_t>(desc.texCoords.size());
    const int32_t triangleCount = static_cast<int32_t>(desc.triangles.size());
    // A frame holds its scale and translation (three floats each), a 16-byte name and 4 bytes per
    // vertex; three vertices give 52 bytes.
    const int32_t frameSize = 40 + 4 * vertexCount;
    // The header is seventeen 32-bit fields, 68 bytes, so the skins follow it directly.
    const int32_t skinOffset = 68;
    const int32_t texCoordOffset = skinOffset + 64 * skinCount;
    // A texture coordinate takes 4 bytes (two 16-bit values) and a triangle 12 (three vertex and
    // three texture-coordinate indices).
    const int32_t triangleOffset = texCoordOffset + 4 * texCoordCount;
    const int32_t frameOffset = triangleOffset + 12 * triangleCount;
    // One GL command word (the list's terminating 0) after the frames, as
    // the format's own tools write it.
    const int32_t glCommandOffset = frameOffset + frameSize * desc.frameCount;
    const int32_t end = glCommandOffset + 4;

    Bytes b;
    b.Magic("IDP2");
    b.I32(8);
    b.I32(desc.skinWidth);
    b.I32(desc.skinHeight);
    b.I32(frameSize);
    b.I32(skinCount);
    b.I32(vertexCount);
    b.I32(texCoordCount);
    b.I32(triangleCount);
    b.I32(1);  // GL command words
    b.I32(desc.frameCount);
    b.I32(skinOffset);
    b.I32(texCoordOffset);
    b.I32(triangleOffset);
    b.I32(frameOffset);
    b.I32(glCommandOffset);
    b.I32(end);
    for (const auto &skin : desc.skins) b.Text(skin, 64);
    for (const auto &tc : desc.texCoords) {
        b.I16(tc[0]);
        b.I16(tc[1]);
    }
    for (const auto &t : desc.triangles) {
        for (uint16_t v : t.vertex) b.U16(v);
        for (int16_t tc : t.texCoord) b.I16(tc);
    }
    // Every frame repeats the same scale, translation and vertices.
    for (int32_t f = 0; f < desc.frameCount; ++f) {
        for (float s : desc.scale) b.F32(s);
        for (float t : desc.translate) b.F32(t);
        b.Text("frame", 16);
        for (const auto &v : desc.vertices) {
            b.U8(v[0]);
            b.U8(v[1]);
            b.U8(v[2]);
            b.U8(0);
        }
    }
    // The single GL command word counted in the header and in end.
    b.I32(0);
    return b.data;
}

std::vector<uint8_t> WritePcx(int32_t width, int32_t height, const std::vector<uint8_t> &indices,
                              const std::array<uint8_t, 768> &palette)
{
    Bytes b;
    b.U8(10);  // manufacturer
    b.U8(5);   // version
    b.U8(1);   // run-length coding
    b.U8(8);   // bits per pixel
    b.U16(0);
    b.U16(0);
    // The image window's far corner is inclusive, hence width - 1 and height - 1.
    b.U16(static_cast<uint16_t>(width - 1));
    b.U16(static_cast<uint16_t>(height - 1));
    b.U16(72);
    b.U16(72);
    b.Zeros(48);  // 16-colour palette
    b.U8(0);      // reserved
    b.U8(1);      // planes
    // Bytes per scan line equal the width, with one plane of 8 bits.
    b.U16(static_cast<uint16_t>(width));
    b.U16(1);
    // Pads the header to 128 bytes.
    b.Zeros(58);
    // Runs never cross a row, as the format's writers do.
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        while (x < width) {
            const uint8_t value = indices[static_cast<size_t>(y) * width + x];
            int32_t run = 1;
            while (x + run < width && run < 63 && indices[static_cast<size_t>(y) * width + x + run] == value) ++run;
            // A single value with both top bits set would read as a count byte, so it is written
            // as a run of one: 0xC5 alone becomes C1 C5.
            if (run > 1 || (value & 0xC0) == 0xC0) {
                b.U8(static_cast<uint8_t>(0xC0 | run));
                b.U8(value);
            } else {
                b.U8(value);
            }
            x += run;
        }
    }
    // The marker byte in front of the 256-colour palette at the end of the file.
    b.U8(12);
    b.data.insert(b.data.end(), palette.begin(), palette.end());
    return b.data;
}

std::vector<uint8_t> WriteTga(int32_t width, int32_t height, const std::vector<uint8_t> &rgb)
{
    Bytes b;
    b.U8(0);  // no identification field
    b.U8(0);  // no colour map
    b.U8(2);  // uncompressed true colour
    b.Zeros(5);
    b.U16(0);
    b.U16(0);
    b.I16(static_cast<int16_t>(width));
    b.I16(static_cast<int16_t>(height));
    // 24 bits per pixel. A descriptor of 0 puts the origin at the bottom left, so the first row
    // given is the bottom row.
    b.U8(24);
    b.U8(0);
    // Input is RGB triples, written in the format's blue, green, red order; trailing bytes that do
    // not make a full triple are dropped.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        b.U8(rgb[i + 2]);
        b.U8(rgb[i + 1]);
        b.U8(rgb[i]);
    }
    return b.data;
}

}  // namespace kelvor::gamedata
