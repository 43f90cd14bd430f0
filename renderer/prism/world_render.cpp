// The 3D view: map preparation (textures, floor and ceiling surfaces, wall
// texture coordinates) and each frame's sky, sector surfaces and walls. The
// sprites follow (sprites.cpp).
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "drawing.h"

namespace kelvor::prism {

namespace {

struct SectorSurfaces {
    GLuint floor;
    GLuint ceiling;
};

struct World {
    SectorSurfaces sectorSurfaces[KELVOR_MAX_SECTORS] = {};
    int32_t preparedSectors = 0;  // sectors whose surfaces exist
    WallTexCoords wallTexCoords[KELVOR_MAX_WALLS] = {};
    int32_t skyTile = 0;
    MapData pass{};  // this pass's copy of the map: DrawView reads nothing else
    DrawingSource *source = nullptr;
};

World world;

bool SectorVisible(const MapData &map, int32_t sector, int32_t viewX, int32_t viewY)
{
    const int32_t limit = world.source->ViewDistanceLimit();
    if (limit == 0) return true;
    const SectorRecord &s = map.sectors[sector];
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w)
        if (MapDistance(map.walls[w].x, map.walls[w].y, viewX, viewY) < limit) return true;
    return false;
}

void BindTile(int32_t tile)
{
    glBindTexture(GL_TEXTURE_2D, TileTexture(ResolveTile(tile)));
}

void DrawSky(int32_t viewPitch, int32_t viewAngle)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 320, 0, 200, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(0, 0, 1);
    glColor3f(1, 1, 1);
    BindTile(world.skyTile);
    glDisable(GL_DEPTH_TEST);
    const float u = viewAngle / 4096.0f;
    const float v = viewPitch / 2048.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(u, v);
    glVertex2i(0, 40);
    glTexCoord2f(u + 3, v);
    glVertex2i(320, 40);
    glTexCoord2f(u + 3, v + 1);
    glVertex2i(320, 240);
    glTexCoord2f(u, v + 1);
    glVertex2i(0, 240);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawSurface(GLuint list, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    glPushMatrix();
    glTranslated(-viewX, viewZ, -viewY);
    glCallList(list);
    glPopMatrix();
}

void Corner(float u, float v, int64_t x, int64_t height, int64_t y)
{
    glTexCoord2f(u, v);
    glVertex3d(static_cast<double>(x), static_cast<double>(height), static_cast<double>(y));
}

void DrawWalls(const MapData &map, int32_t sector, int32_t viewX, int32_t viewZ, int32_t viewY)
{
    const SectorRecord &s = map.sectors[sector];
    QuadBatch batch;
    int32_t w = s.firstWall;
    int32_t loopStart = s.firstWall;
    for (int32_t i = 0; i < s.wallCount && w >= 0 && w < KELVOR_MAX_WALLS; ++i) {
        const WallRecord &wall = map.walls[w];
        // A loop that leads out of the sector can reach walls whose links
        // were never checked.
        if (wall.nextPoint < 0 || wall.nextPoint >= KELVOR_MAX_WALLS) break;
        const WallRecord &p = map.walls[wall.nextPoint];
        const WallTexCoords &tc = world.wallTexCoords[w];
        const GLuint texture = TileTexture(ResolveTile(wall.tile, &batch));
        batch.Use(texture);
        ShadeColour(wall.shade, wall.palette);

        const int64_t x1 = int64_t{wall.x} - viewX, y1 = int64_t{wall.y} - viewY;
        const int64_t x2 = int64_t{p.x} - viewX, y2 = int64_t{p.y} - viewY;
        if (!WallIsTwoSided(map, wall)) {
            DrawingSource &source = *world.source;
            const int64_t c1 = viewZ - int64_t{source.CeilingHeight(map, sector, wall.x, wall.y)};
            const int64_t f1 = viewZ - int64_t{source.FloorHeight(map, sector, wall.x, wall.y)};
            const int64_t c2 = viewZ - int64_t{source.CeilingHeight(map, sector, p.x, p.y)};
            const int64_t f2 = viewZ - int64_t{source.FloorHeight(map, sector, p.x, p.y)};
            Corner(tc.u0, tc.vMainTop, x1, c1, y1);
            Corner(tc.u1, tc.vMainTop, x2, c2, y2);
            Corner(tc.u1, tc.vMainBottom, x2, f2, y2);
            Corner(tc.u0, tc.vMainBottom, x1, f1, y1);
        } else {
            const SectorRecord &n = map.sectors[wall.nextSector];
            const int64_t cz = viewZ - int64_t{s.ceilingZ}, fz = viewZ - int64_t{s.floorZ};
            const int64_t ncz = viewZ - int64_t{n.ceilingZ}, nfz = viewZ - int64_t{n.floorZ};
            if (nfz > fz) {
                Corner(tc.u0, tc.vLowerBottom, x1, fz, y1);
                Corner(tc.u1, tc.vLowerBottom, x2, fz, y2);
                Corner(tc.u1, tc.vLowerTop, x2, nfz, y2);
                Corner(tc.u0, tc.vLowerTop, x1, nfz, y1);
            }
            if (ncz < cz) {
                Corner(tc.u0, tc.vUpperTop, x1, cz, y1);
                Corner(tc.u1, tc.vUpperTop, x2, cz, y2);
                Corner(tc.u1, tc.vUpperBottom, x2, ncz, y2);
                Corner(tc.u0, tc.vUpperBottom, x1, ncz, y1);
            }
        }

        const int32_t remembered = w;
        w = wall.nextPoint;
        if (w == loopStart) {
            w = remembered + 1;
            loopStart = w;
        }
    }
    batch.End();
}

}  // namespace

DrawingSource &Source()
{
    if (!world.source) {
        std::fputs("prism: drawing without a DrawingSource\n", stderr);
        std::abort();
    }
    return *world.source;
}

void SetDrawingSource(DrawingSource *source) { world.source = source; }

void ShadeColour(int32_t shade, int32_t palette)
{
    const float b = shade < 28 ? (28 - shade) / 28.0f : 0.0f;
    if (palette == 2 || palette == 21)
        glColor3f(b, 0, 0);
    else if (palette == 23)
        glColor3f(b, b, 0);
    else
        glColor3f(b, b, b);
}

void ReleaseSectorSurfaces()
{
    for (int32_t s = 0; s < world.preparedSectors; ++s) {
        if (world.sectorSurfaces[s].floor) glDeleteLists(world.sectorSurfaces[s].floor, 1);
        if (world.sectorSurfaces[s].ceiling) glDeleteLists(world.sectorSurfaces[s].ceiling, 1);
        world.sectorSurfaces[s] = SectorSurfaces{};
    }
    world.preparedSectors = 0;
}

void SetStartState(int32_t width, int32_t height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, height > 0 ? static_cast<double>(width) / height : 1.0, 3.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void StartDrawing()
{
    ResetTextureCache();
    ResetModels();
    // Lists of an earlier context are gone with it.
    for (SectorSurfaces &surfaces : world.sectorSurfaces) surfaces = SectorSurfaces{};
    world.preparedSectors = 0;
}

void StopDrawing()
{
    ReleaseSectorSurfaces();
    ReleaseTextureCache();
    ReleaseModels();
    ReleaseSpriteOrder();
}

void PrepareMap(const MapData &map)
{
    ReleaseSectorSurfaces();

    const int32_t wallCount = std::min<int32_t>(map.wallCount, KELVOR_MAX_WALLS);
    for (int32_t w = 0; w < wallCount; ++w) EnsureTile(map.walls[w].tile);

    const int32_t sectorCount = std::min<int32_t>(map.sectorCount, KELVOR_MAX_SECTORS);
    for (int32_t s = 0; s < sectorCount; ++s) {
        EnsureTile(map.sectors[s].ceilingTile);
        EnsureTile(map.sectors[s].floorTile);
        world.sectorSurfaces[s].floor = BuildSectorSurface(map, s, false);
        world.sectorSurfaces[s].ceiling = BuildSectorSurface(map, s, true);
    }
    world.preparedSectors = sectorCount;

    const int32_t spriteCount = std::min<int32_t>(map.spriteCount, KELVOR_MAX_SPRITES);
    for (int32_t i = 0; i < spriteCount; ++i)
        if (map.sprites[i].tile != -1) EnsureTile(map.sprites[i].tile);

    AllocateSpriteOrder();
    ComputeWallTexCoords(map, CachedTileSize, world.wallTexCoords);
}

void DrawView(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle)
{
    DrawingSource &source = Source();
    source.CopyMap(world.pass);
    const MapData &map = world.pass;
    if (world.skyTile != 0) DrawSky(pitch, angle);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(pitch, 1, 0, 0);
    glRotated(-source.AngleToDegrees(angle), 0, 1, 0);
    glScaled(0.0625, 0.0625, 0.07);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The host may raise the counts after SetMap; only prepared sectors have
    // surfaces to draw.
    const int32_t sectorCount = std::min<int32_t>(map.sectorCount, world.preparedSectors);
    const int32_t currentSector = source.CurrentSector();
    for (int32_t s = 0; s < sectorCount; ++s) {
        const SectorRecord &sector = map.sectors[s];
        if (!SectorWallsValid(map, s) || !SectorVisible(map, s, x, y)) continue;
        const bool parallaxCeiling = (sector.ceilingFlags & 1) != 0;
        const bool parallaxFloor = (sector.floorFlags & 1) != 0;
        if (!parallaxCeiling) {
            ShadeColour(sector.ceilingShade, sector.ceilingPalette);
            BindTile(sector.ceilingTile);
            DrawSurface(world.sectorSurfaces[s].ceiling, x, z, y);
        } else if (s == currentSector) {
            world.skyTile = sector.ceilingTile;
        }
        if (!parallaxFloor) {
            ShadeColour(sector.floorShade, sector.floorPalette);
            BindTile(sector.floorTile);
            DrawSurface(world.sectorSurfaces[s].floor, x, z, y);
        }
        if (!(parallaxCeiling && parallaxFloor)) DrawWalls(map, s, x, z, y);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawSprites(map, x, z, y, angle);
    glDisable(GL_BLEND);
}

}  // namespace kelvor::prism
