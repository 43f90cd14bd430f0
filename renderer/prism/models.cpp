// Models for tiles: SetMeshForTile loads an MD3 or MD2 file (by extension)
// with its skins and compiles its first frame into one display list, which
// then stands in for the tile wherever it is drawn. A file that fails its
// checks leaves the tile's earlier model in place.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "drawing.h"
#include "model_formats.h"

namespace kelvor::prism {

namespace {

struct Models {
    GLuint tileModels[KELVOR_MAX_TILES] = {};       // display list, 0 for none
    std::vector<GLuint> modelSkins[KELVOR_MAX_TILES];  // skin textures each model owns (MD3)
    GLuint md2SkinTexture = 0;  // last PCX skin loaded by any MD2 load
    // Every MD2 skin texture made: lists compiled earlier may still bind any
    // of them, so they live until shut-down.
    std::vector<GLuint> md2Skins;
};

Models models;

// One line for the source's log, printf-style, at most 255 characters.
[[gnu::format(printf, 1, 2)]] void LogLine(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Source().Log(line);
}

// Loads an RGB image as a texture with the given filters; rows may be any
// length, so the unpack alignment is 1 for the upload.
GLuint UploadSkin(const RgbImage &image, bool mipmaps)
{
    GLuint texture = NewRepeatingTexture(false);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

using Decoder = bool (*)(const uint8_t *, size_t, RgbImage &, std::string &);

// Reads and decodes a skin file; a console line names the file when it fails.
bool LoadSkinImage(const std::string &file, const std::string &model, Decoder decode, RgbImage &image)
{
    std::vector<uint8_t> bytes;
    if (!kelvor::platform::ReadRegularFile(file, &bytes, nullptr)) {
        LogLine("Couldn't load skin '%s' of model '%s'", file.c_str(), model.c_str());
        return false;
    }
    std::string error;
    if (!decode(bytes.data(), bytes.size(), image, error)) {
        LogLine("Bad skin '%s' of model '%s': %s", file.c_str(), model.c_str(),
                                      error.c_str());
        return false;
    }
    return true;
}

bool ReadModel(const std::string &path, std::vector<uint8_t> &bytes)
{
    if (kelvor::platform::ReadRegularFile(path, &bytes, nullptr)) return true;
    LogLine("Couldn't load model '%s'", path.c_str());
    return false;
}

void SetTileModel(int32_t tile, GLuint list, std::vector<GLuint> skins)
{
    // The replaced model's list and its own skins are no longer drawn.
    if (models.tileModels[tile] != 0) glDeleteLists(models.tileModels[tile], 1);
    if (!models.modelSkins[tile].empty())
        glDeleteTextures(static_cast<GLsizei>(models.modelSkins[tile].size()), models.modelSkins[tile].data());
    models.tileModels[tile] = list;
    models.modelSkins[tile] = std::move(skins);
}

// Reads and parses a model file; a file that does not parse is logged.
template <typename Model>
bool ReadParsedModel(const std::string &path, bool (*parse)(const uint8_t *, size_t, Model &, std::string &), Model &model)
{
    std::vector<uint8_t> bytes;
    if (!ReadModel(path, bytes)) return false;
    std::string error;
    if (parse(bytes.data(), bytes.size(), model, error)) return true;
    LogLine("Bad model '%s': %s", path.c_str(), error.c_str());
    return false;
}

void LoadMd3(int32_t tile, const std::string &path, float scale)
{
    Md3Model model;
    if (!ReadParsedModel(path, ParseMd3, model)) return;

    std::vector<GLuint> skins(model.surfaces.size(), 0);
    for (size_t s = 0; s < model.surfaces.size(); ++s) {
        const Md3Surface &surface = model.surfaces[s];
        if (surface.shaderCount == 0) continue;
        const std::string file = Md3SkinFileName(surface.shaderPath);
        if (file.empty()) {
            LogLine("Bad skin '%s' of model '%s': no file name",
                                          surface.shaderPath.c_str(), path.c_str());
            continue;
        }
        RgbImage image;
        if (LoadSkinImage(file, path, DecodeTga, image)) skins[s] = UploadSkin(image, false);
    }

    const GLuint list = glGenLists(1);
    if (list == 0) return;
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glScalef(scale, scale, scale);
    for (size_t s = 0; s < model.surfaces.size(); ++s) {
        const Md3Surface &surface = model.surfaces[s];
        glBindTexture(GL_TEXTURE_2D, skins[s]);
        glBegin(GL_TRIANGLES);
        for (const auto &triangle : surface.triangles) {
            for (int32_t index : triangle) {
                const auto &tc = surface.texCoords[index];
                const auto &v = surface.vertices[index];
                glTexCoord2d(tc[0], 1.0 - tc[1]);
                glVertex3i(v[0], v[1], v[2]);
            }
        }
        glEnd();
    }
    glPopMatrix();
    glEndList();

    std::vector<GLuint> owned;
    for (GLuint skin : skins)
        if (skin != 0) owned.push_back(skin);
    SetTileModel(tile, list, std::move(owned));
}

void LoadMd2(int32_t tile, const std::string &path, float scale)
{
    Md2Model model;
    if (!ReadParsedModel(path, ParseMd2, model)) return;

    for (const std::string &stored : model.skins) {
        const std::string file = Md2SkinFileName(stored);
        if (file.empty()) {
            LogLine("Bad skin '%s' of model '%s': path outside the game's directories",
                                          stored.c_str(), path.c_str());
            continue;
        }
        RgbImage image;
        if (LoadSkinImage(file, path, DecodePcx, image)) {
            models.md2SkinTexture = UploadSkin(image, true);
            models.md2Skins.push_back(models.md2SkinTexture);
        }
    }

    const GLuint list = glGenLists(1);
    if (list == 0) return;
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glTranslatef(model.translate[0], model.translate[1], model.translate[2]);
    glScalef(scale * model.scale[0], scale * model.scale[1], scale * model.scale[2]);
    glBindTexture(GL_TEXTURE_2D, models.md2SkinTexture);
    glBegin(GL_TRIANGLES);
    const float skinWidth = static_cast<float>(model.skinWidth);
    const float skinHeight = static_cast<float>(model.skinHeight);
    for (const Md2Triangle &triangle : model.triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            const auto &tc = model.texCoords[triangle.texCoord[corner]];
            const auto &v = model.vertices[triangle.vertex[corner]];
            glTexCoord2f(tc[0] / skinWidth, tc[1] / skinHeight);
            glVertex3i(v[0], v[1], v[2]);
        }
    }
    glEnd();
    glPopMatrix();
    glEndList();
    SetTileModel(tile, list, {});
}

}  // namespace

void SetMeshForTile(int32_t tile, const char *path, float scale)
{
    if (!path || tile < 0 || tile >= KELVOR_MAX_TILES) return;
    const std::string extension = UpperExtension(path);
    if (extension == ".MD3")
        LoadMd3(tile, path, scale);
    else if (extension == ".MD2")
        LoadMd2(tile, path, scale);
}

uint32_t TileModel(int32_t tile)
{
    return tile >= 0 && tile < KELVOR_MAX_TILES ? models.tileModels[tile] : 0;
}

void ResetModels()
{
    // A new context starts without lists or textures.
    for (int32_t tile = 0; tile < KELVOR_MAX_TILES; ++tile) {
        models.tileModels[tile] = 0;
        models.modelSkins[tile].clear();
    }
    models.md2SkinTexture = 0;
    models.md2Skins.clear();
}

void ReleaseModels()
{
    for (int32_t tile = 0; tile < KELVOR_MAX_TILES; ++tile) SetTileModel(tile, 0, {});
    if (!models.md2Skins.empty())
        glDeleteTextures(static_cast<GLsizei>(models.md2Skins.size()), models.md2Skins.data());
    models.md2Skins.clear();
    models.md2SkinTexture = 0;
}

}  // namespace kelvor::prism
