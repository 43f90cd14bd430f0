// The 2D overlay: a DisplayList's fills, tiles (or their models) and images
// over the 3D view, in the list's own coordinate space, leaving the matrices
// and the depth and blending state as found.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

void PushOverlayMatrices(int32_t width, int32_t height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopOverlayMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void Quad(float s0, float t0, float s1, float t1, double x0, double y0, double x1, double y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2d(x0, y0);
    glTexCoord2f(s1, t0);
    glVertex2d(x1, y0);
    glTexCoord2f(s1, t1);
    glVertex2d(x1, y1);
    glTexCoord2f(s0, t1);
    glVertex2d(x0, y1);
    glEnd();
}

// A tile's model in front of the viewer, in the 3D projection that the
// overlay's own matrices cover.
void DrawOverlayModel(uint32_t model, int32_t width, int32_t height)
{
    PopOverlayMatrices();
    glPushMatrix();
    glLoadIdentity();
    glTranslated(3, -1.3, -5.5);
    glRotated(-90, 1, 0, 0);
    glRotated(-90, 0, 0, 1);
    glScaled(0.0003, 0.0003, 0.0003);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glCallList(model);
    glPopMatrix();
    PushOverlayMatrices(width, height);
}

void DrawImage(const DisplayList &list, const DisplayListEntry &entry, const void *pixels)
{
    const int32_t lw = list.width;
    const int32_t lh = list.height;
    if (lw <= 0 || lh <= 0) return;  // no image size to read the pixels by
    const int32_t textureW = PowerOfTwo(lw);
    const int32_t textureH = PowerOfTwo(lh);
    GLuint texture = NewRepeatingTexture(false);
    if (textureW != 0 && textureH != 0) {
        std::vector<uint8_t> scaled(static_cast<size_t>(textureW) * textureH * 4);
        gluScaleImage(GL_RGBA, lw, lh, GL_UNSIGNED_BYTE, pixels, textureW, textureH, GL_UNSIGNED_BYTE,
                      scaled.data());
        glTexImage2D(GL_TEXTURE_2D, 0, 4, textureW, textureH, 0, GL_RGBA, GL_UNSIGNED_BYTE, scaled.data());
    }
    glColor4f(1, 1, 1, 1);
    const double x = entry.data[0];
    const double y = entry.data[1];
    Quad(0, 0, 1, 1, x, 200 - y, x + lw, 200 - (y + lh));
    glDeleteTextures(1, &texture);
}

}  // namespace

void DrawDisplayList(DisplayList *list)
{
    if (!list) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const bool screenSize = list->width == -1;
    const int32_t width = screenSize ? Source().ScreenWidth() : list->width;
    const int32_t height = screenSize ? Source().ScreenHeight() : list->height;
    PushOverlayMatrices(width, height);
    glColor4f(1, 1, 1, 1);

    // The list has 512 entries; a larger count would read past it.
    const int32_t count = std::clamp(list->count, 0, static_cast<int32_t>(KELVOR_DISPLAY_LIST_ENTRIES));
    for (int32_t i = 0; i < count; ++i) {
        const DisplayListEntry &entry = list->entries[i];
        if (entry.kind == DL_FILL) {
            uint8_t rgba[4];
            std::memcpy(rgba, &entry.data[0], 4);
            glBindTexture(GL_TEXTURE_2D, 0);
            glColor4f(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
            // A list in screen size has no size fields of its own: the fill
            // covers the screen.
            const double lw = screenSize ? width : list->width;
            const double lh = screenSize ? height : list->height;
            Quad(0, 0, 0, 0, 0, lh, lw, 0);
        } else if (entry.kind == DL_TILE) {
            const int32_t tileNumber = entry.data[2];
            if (tileNumber == -1) continue;
            if (uint32_t model = TileModel(tileNumber)) {
                DrawOverlayModel(model, width, height);
                continue;
            }
            const int32_t tile = ResolveTile(tileNumber);
            const TileSize size = CachedTileSize(tile);
            glColor4f(1, 1, 1, 1);
            glBindTexture(GL_TEXTURE_2D, TileTexture(tile));
            const double x = entry.data[0];
            const double y = entry.data[1];
            Quad(0.01f, 0.99f, 0.99f, 0.01f, x, height - y, x + size.width, height - (y + size.height));
        } else if (entry.kind == DL_IMAGE) {
            const void *pixels = KELVOR_DL_GetImagePixels(&entry);
            if (!pixels) break;
            DrawImage(*list, entry, pixels);
        }
    }

    PopOverlayMatrices();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace kelvor::prism
