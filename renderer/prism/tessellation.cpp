// Floor and ceiling surfaces: each sector's wall loops go through the GLU
// tessellator (odd winding, so inner loops become holes) into a compiled
// display list, with heights from the engine (slopes included) and texture
// coordinates placed from the sector's bounding box.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

namespace {

struct SurfaceVertex {
    double coords[3];  // x, height, z (map y)
};

// The sector and surface being built, for the tessellator's callbacks.
struct SurfaceBuild {
    SurfaceBox box{};
    float tileWidth = 1;
    float tileHeight = 1;
    std::deque<SurfaceVertex> combined;  // vertices the tessellator makes at crossings
    // The same vertices as independent triangles, for the vertex arrays.
    GLenum type = GL_TRIANGLES;
    std::vector<SurfacePoint> primitive;
    std::vector<SurfacePoint> *triangles = nullptr;
};

SurfaceBuild build;

void APIENTRY OnBegin(GLenum type)
{
    glBegin(type);
    build.type = type;
    build.primitive.clear();
}

// Splits the primitive into triangles with each triangle's corners in the
// order OpenGL itself takes them from a fan or a strip.
void APIENTRY OnEnd()
{
    glEnd();
    if (!build.triangles) return;
    const std::vector<SurfacePoint> &v = build.primitive;
    std::vector<SurfacePoint> &out = *build.triangles;
    const size_t n = v.size();
    if (build.type == GL_TRIANGLES) {
        for (size_t i = 0; i + 2 < n; i += 3) out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
    } else if (build.type == GL_TRIANGLE_FAN) {
        for (size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
    } else if (build.type == GL_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0)
                out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
            else
                out.insert(out.end(), {v[i + 1], v[i], v[i + 2]});
        }
    }
}

void APIENTRY OnVertex(void *data)
{
    const SurfaceVertex &v = *static_cast<const SurfaceVertex *>(data);
    const int32_t px = static_cast<int32_t>(v.coords[0]);
    const int32_t py = static_cast<int32_t>(v.coords[2]);
    const float s = static_cast<float>(int64_t{px} - build.box.minX) / (16 * build.tileWidth);
    const float t = static_cast<float>(int64_t{py} - build.box.minY) / (16 * build.tileHeight);
    const int32_t height = static_cast<int32_t>(v.coords[1]);
    glTexCoord2f(s, t);
    glVertex3i(px, height, py);
    build.primitive.push_back(SurfacePoint{s, t, static_cast<float>(px), static_cast<float>(height), static_cast<float>(py)});
}

// Crossing edges of a badly drawn sector need a new vertex; without this
// callback the tessellator would drop the whole surface.
void APIENTRY OnCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out)
{
    build.combined.push_back(SurfaceVertex{{coords[0], coords[1], coords[2]}});
    *out = &build.combined.back();
}

void APIENTRY OnError(GLenum) {}

}  // namespace

uint32_t BuildSectorSurface(const MapData &map, int32_t sector, bool ceiling, std::vector<SurfacePoint> *triangles)
{
    const SectorRecord &s = map.sectors[sector];
    if (triangles) triangles->clear();
    GLuint list = glGenLists(1);
    if (list == 0) return 0;
    glNewList(list, GL_COMPILE);
    if (!SectorWallsValid(map, sector)) {
        glEndList();
        return list;
    }

    build.box = SectorSurfaceBox(map, sector);
    const TileSize size = CachedTileSize(ceiling ? s.ceilingTile : s.floorTile);
    build.tileWidth = static_cast<float>(size.width > 0 ? size.width : 1);
    build.tileHeight = static_cast<float>(size.height > 0 ? size.height : 1);
    build.combined.clear();
    build.triangles = triangles;

    std::vector<SurfaceVertex> vertices(static_cast<size_t>(s.wallCount));
    GLUtesselator *tess = gluNewTess();
    if (!tess) {
        glEndList();
        return list;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(OnBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(OnEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(OnError));

    gluTessBeginPolygon(tess, nullptr);
    gluTessBeginContour(tess);
    const int32_t last = s.firstWall + s.wallCount - 1;
    for (int32_t w = s.firstWall; w <= last; ++w) {
        const WallRecord &wall = map.walls[w];
        const int32_t height = ceiling ? Source().CeilingHeight(map, sector, wall.x, wall.y)
                                       : Source().FloorHeight(map, sector, wall.x, wall.y);
        SurfaceVertex &v = vertices[w - s.firstWall];
        v.coords[0] = wall.x;
        v.coords[1] = -static_cast<double>(height);
        v.coords[2] = wall.y;
        gluTessVertex(tess, v.coords, &v);
        if (wall.nextPoint != w + 1 && w != last) {
            gluTessEndContour(tess);
            gluTessBeginContour(tess);
        }
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    glEndList();
    build.combined.clear();
    build.triangles = nullptr;
    return list;
}

}  // namespace kelvor::prism
