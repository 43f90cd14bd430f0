#include "surface_pick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "plan_view.h"

namespace kelvor::tools {

using kelvor::edit::Map;

namespace {

constexpr double kRadiansPerAngle = 2 * std::numbers::pi / 2048;

// The degrees by which the drawing turns the view for an engine angle.
double ViewDegrees(double angle) { return (1 - angle * 0.00048828125) * 360 - 90; }

// Where the 2D ray meets the segment (x1, y1)-(x2, y2): the ray parameter, or
// infinity when it misses or runs along it.
double CrossSegment(const Ray &ray, double x1, double y1, double x2, double y2)
{
    const double ex = x2 - x1, ey = y2 - y1;
    const double denominator = ray.dx * ey - ray.dy * ex;
    if (std::fabs(denominator) < 1e-12) return std::numeric_limits<double>::infinity();
    const double qx = x1 - ray.x, qy = y1 - ray.y;
    const double t = (qx * ey - qy * ex) / denominator;
    const double u = (qx * ray.dy - qy * ray.dx) / denominator;
    if (u < 0 || u > 1) return std::numeric_limits<double>::infinity();
    return t;
}

}  // namespace

void Camera3D::Move(double forward, double right, double up)
{
    const double a = angle * kRadiansPerAngle;
    x += std::cos(a) * forward - std::sin(a) * right;
    y += std::sin(a) * forward + std::cos(a) * right;
    z -= up;
}

Ray ViewRay(const Camera3D &camera, int32_t width, int32_t height, double px, double py)
{
    const double w = std::max(1, width), h = std::max(1, height);
    const double tanHalf = std::tan(kFieldOfView / 2 * std::numbers::pi / 180);
    // The direction in eye space.
    const double ex = (2 * px / w - 1) * tanHalf * (w / h);
    const double ey = (1 - 2 * py / h) * tanHalf;
    const double ez = -1;
    // Undo the pitch (about x), then the heading (about y), then the scale:
    // the drawing applies scale, heading, pitch in that order.
    const double p = -camera.pitch * std::numbers::pi / 180;
    const double y1 = std::cos(p) * ey - std::sin(p) * ez;
    const double z1 = std::sin(p) * ey + std::cos(p) * ez;
    const double d = ViewDegrees(camera.angle) * std::numbers::pi / 180;
    const double x2 = std::cos(d) * ex + std::sin(d) * z1;
    const double z2 = -std::sin(d) * ex + std::cos(d) * z1;
    const double worldX = x2 * 16, worldY = y1 * 16, worldZ = z2 / 0.07;
    return Ray{camera.x, camera.y, camera.z, worldX, worldZ, -worldY, camera.angle};
}

namespace {

double At(double origin, double direction, double t) { return origin + direction * t; }

// The wall through which the ray leaves the sector after `enter` (-1: none),
// and where (*exit).
int32_t ExitWall(const Map &map, const Ray &ray, int32_t sector, double enter, double *exit)
{
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    *exit = std::numeric_limits<double>::infinity();
    int32_t exitWall = -1;
    for (const auto &loop : SectorLoops(map, sector))
        for (int32_t w : loop) {
            const WallRecord &wall = map.walls[w];
            if (wall.nextPoint < 0 || wall.nextPoint >= walls) continue;
            const WallRecord &next = map.walls[wall.nextPoint];
            const double t = CrossSegment(ray, wall.x, wall.y, next.x, next.y);
            if (t > enter + 1e-9 && t < *exit) {
                *exit = t;
                exitWall = w;
            }
        }
    return exitWall;
}

// Where the ray meets a sprite as the drawing places it, and where on the
// sprite (u, v from its left and top edge): a quad of half width repeatX x
// tile width / 8 and height repeatY x tile height / 4, facing the camera or
// turned by the sprite's angle, or lying flat. -1 when it misses.
double SpriteCrossing(const SpriteRecord &sprite, const Ray &ray, double halfWidth, double tall, double *u, double *v)
{
    const uint32_t kind = sprite.flags & KELVOR_SPRITE_KIND_MASK;
    double t = -1;
    if (kind == KELVOR_SPRITE_KIND_FLOOR) {
        // Flat: the square about its position at its height.
        if (ray.dz == 0) return -1;
        t = (sprite.z / 16.0 - ray.z) / ray.dz;
        const double x = At(ray.x, ray.dx, t) - sprite.x, y = At(ray.y, ray.dy, t) - sprite.y;
        if (std::fabs(x) > halfWidth || std::fabs(y) > halfWidth) return -1;
        *u = (x + halfWidth) / (2 * halfWidth);
        *v = (y + halfWidth) / (2 * halfWidth);
        return t;
    }
    // Upright: the plane through its position facing the camera (facing
    // sprites) or along its angle (wall sprites).
    const double bottom = (sprite.flags & KELVOR_SPRITE_Z_CENTRED) ? sprite.z / 16.0 + tall / 2 : sprite.z / 16.0;
    const double a = (kind == KELVOR_SPRITE_KIND_WALL ? sprite.angle : ray.heading) * kRadiansPerAngle;
    const double nx = std::cos(a), ny = std::sin(a);
    const double along = ray.dx * nx + ray.dy * ny;
    if (std::fabs(along) < 1e-12) return -1;
    t = ((sprite.x - ray.x) * nx + (sprite.y - ray.y) * ny) / along;
    const double side = (At(ray.x, ray.dx, t) - sprite.x) * -ny + (At(ray.y, ray.dy, t) - sprite.y) * nx;
    const double z = At(ray.z, ray.dz, t);
    if (std::fabs(side) > halfWidth || z > bottom || z < bottom - tall) return -1;
    *u = (side + halfWidth) / (2 * halfWidth);
    *v = (z - (bottom - tall)) / tall;
    return t;
}

// The nearest sprite of the sector the ray meets between enter and exit
// where its tile shows, into *best when nearer than what it holds.
void NearestSprite(const Map &map, const Ray &ray, int32_t sector, double enter, double exit,
                   const TileSizeFunction &tileSize, const TileOpaqueFunction &opaque, SurfaceHit *best)
{
    for (int32_t i = 0; i < static_cast<int32_t>(map.sprites.size()); ++i) {
        const SpriteRecord &sprite = map.sprites[i];
        if (sprite.sector != sector || (sprite.flags & KELVOR_SPRITE_HIDDEN) || sprite.tile < 0) continue;
        int32_t tw = 0, th = 0;
        tileSize(sprite.tile, &tw, &th);
        const double halfWidth = sprite.repeatX * tw / 8.0, tall = sprite.repeatY * th / 4.0;
        if (halfWidth <= 0 || tall <= 0) continue;
        double u = 0, v = 0;
        const double t = SpriteCrossing(sprite, ray, halfWidth, tall, &u, &v);
        if (t <= 0 || t < enter || t > exit) continue;
        if (opaque && !opaque(sprite.tile, u, v)) continue;
        if (best->surface == Surface::None || t < best->t) *best = {Surface::Sprite, i, sector, t};
    }
}

// Where the ray passes the sector's floor or ceiling before the exit, found
// by halving (slopes included); -1 when it does not.
double SurfaceCrossing(const HeightFunction &height, const Ray &ray, int32_t sector, bool ceiling, double enter,
                       double exit)
{
    auto outside = [&](double t) {
        const double surface = height(sector, ceiling, At(ray.x, ray.dx, t), At(ray.y, ray.dy, t));
        return ceiling ? At(ray.z, ray.dz, t) < surface : At(ray.z, ray.dz, t) > surface;
    };
    if (!outside(exit)) return -1.0;
    double low = enter, high = exit;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (outside(mid) ? high : low) = mid;
    }
    return high;
}

}  // namespace

SurfaceHit PickSurface(const Map &map, const Ray &ray, const HeightFunction &height, const TileSizeFunction &tileSize,
                       const TileOpaqueFunction &opaque)
{
    SurfaceHit best;
    const int32_t sectors = static_cast<int32_t>(map.sectors.size());
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    int32_t sector = kelvor::edit::SectorAt(
        map, {static_cast<int32_t>(std::lround(ray.x)), static_cast<int32_t>(std::lround(ray.y))});
    double enter = 0;
    for (int step = 0; step < 256 && sector >= 0 && sector < sectors; ++step) {
        double exit = 0;
        const int32_t exitWall = ExitWall(map, ray, sector, enter, &exit);
        if (exitWall < 0) break;
        NearestSprite(map, ray, sector, enter, exit, tileSize, opaque, &best);
        // The floor or the ceiling, whichever the ray meets first.
        const double floorT = SurfaceCrossing(height, ray, sector, false, enter, exit);
        const double ceilingT = SurfaceCrossing(height, ray, sector, true, enter, exit);
        const bool ceiling = ceilingT >= 0 && (floorT < 0 || ceilingT < floorT);
        const double surfaceT = ceiling ? ceilingT : floorT;
        if (surfaceT >= 0) {
            if (best.surface == Surface::None || surfaceT < best.t)
                best = {ceiling ? Surface::Ceiling : Surface::Floor, sector, sector, surfaceT};
            return best;
        }
        if (best.surface != Surface::None) return best;
        // The wall it leaves through: a wall, a step of a two-sided wall, or
        // the way into the next sector.
        const WallRecord &wall = map.walls[exitWall];
        const double x = At(ray.x, ray.dx, exit), y = At(ray.y, ray.dy, exit), z = At(ray.z, ray.dz, exit);
        const int32_t next = wall.nextSector;
        if (next < 0 || next >= sectors || wall.nextWall < 0 || wall.nextWall >= walls)
            return {Surface::Wall, exitWall, sector, exit};
        if (z > height(next, false, x, y)) return {Surface::LowerStep, exitWall, sector, exit};
        if (z < height(next, true, x, y)) return {Surface::UpperStep, exitWall, sector, exit};
        sector = next;
        enter = exit;
    }
    return best;
}

}  // namespace kelvor::tools
