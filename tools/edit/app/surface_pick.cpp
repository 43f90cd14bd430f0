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

SurfaceHit PickSurface(const Map &map, const Ray &ray, const HeightFunction &height, const TileSizeFunction &tileSize,
                       const TileOpaqueFunction &opaque)
{
    SurfaceHit best;
    const int32_t sectors = static_cast<int32_t>(map.sectors.size());
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    int32_t sector = kelvor::edit::SectorAt(
        map, {static_cast<int32_t>(std::lround(ray.x)), static_cast<int32_t>(std::lround(ray.y))});
    double enter = 0;
    auto zAt = [&](double t) { return ray.z + ray.dz * t; };
    auto xAt = [&](double t) { return ray.x + ray.dx * t; };
    auto yAt = [&](double t) { return ray.y + ray.dy * t; };

    for (int step = 0; step < 256 && sector >= 0 && sector < sectors; ++step) {
        // The wall through which the ray leaves this sector.
        double exit = std::numeric_limits<double>::infinity();
        int32_t exitWall = -1;
        for (const auto &loop : SectorLoops(map, sector))
            for (int32_t w : loop) {
                const WallRecord &wall = map.walls[w];
                if (wall.nextPoint < 0 || wall.nextPoint >= walls) continue;
                const WallRecord &next = map.walls[wall.nextPoint];
                const double t = CrossSegment(ray, wall.x, wall.y, next.x, next.y);
                if (t > enter + 1e-9 && t < exit) {
                    exit = t;
                    exitWall = w;
                }
            }
        if (exitWall < 0) break;

        // Sprites of this sector, as the drawing places them: a quad of half
        // width repeatX x tile width / 8 and height repeatY x tile height / 4
        // facing the camera or turned by the sprite's angle, or lying flat.
        for (int32_t i = 0; i < static_cast<int32_t>(map.sprites.size()); ++i) {
            const SpriteRecord &sprite = map.sprites[i];
            if (sprite.sector != sector || (sprite.flags & KELVOR_SPRITE_HIDDEN) || sprite.tile < 0) continue;
            int32_t tw = 0, th = 0;
            tileSize(sprite.tile, &tw, &th);
            const double halfWidth = sprite.repeatX * tw / 8.0;
            const double tall = sprite.repeatY * th / 4.0;
            if (halfWidth <= 0 || tall <= 0) continue;
            const double bottom = (sprite.flags & KELVOR_SPRITE_Z_CENTRED) ? sprite.z / 16.0 + tall / 2 : sprite.z / 16.0;
            double t = -1, u = 0, v = 0;
            if ((sprite.flags & KELVOR_SPRITE_KIND_MASK) == KELVOR_SPRITE_KIND_FLOOR) {
                // Flat: the square about its position at its height.
                if (ray.dz == 0) continue;
                t = (sprite.z / 16.0 - ray.z) / ray.dz;
                if (std::fabs(xAt(t) - sprite.x) > halfWidth || std::fabs(yAt(t) - sprite.y) > halfWidth) continue;
                u = (xAt(t) - sprite.x + halfWidth) / (2 * halfWidth);
                v = (yAt(t) - sprite.y + halfWidth) / (2 * halfWidth);
            } else {
                // Upright: the plane through its position facing the camera
                // (facing sprites) or along its angle (wall sprites).
                const double a = ((sprite.flags & KELVOR_SPRITE_KIND_MASK) == KELVOR_SPRITE_KIND_WALL ? sprite.angle : ray.heading) * kRadiansPerAngle;
                const double nx = std::cos(a), ny = std::sin(a);
                const double along = ray.dx * nx + ray.dy * ny;
                if (std::fabs(along) < 1e-12) continue;
                t = ((sprite.x - ray.x) * nx + (sprite.y - ray.y) * ny) / along;
                const double side = (xAt(t) - sprite.x) * -ny + (yAt(t) - sprite.y) * nx;
                const double z = zAt(t);
                if (std::fabs(side) > halfWidth || z > bottom || z < bottom - tall) continue;
                u = (side + halfWidth) / (2 * halfWidth);
                v = (z - (bottom - tall)) / tall;
            }
            if (t <= 0 || t < enter || t > exit) continue;
            if (opaque && !opaque(sprite.tile, u, v)) continue;
            if (best.surface == Surface::None || t < best.t) best = {Surface::Sprite, i, sector, t};
        }

        // The floor or the ceiling before the exit: the ray's height against
        // the surface's, narrowed by halving (slopes included).
        auto crossing = [&](bool ceiling) {
            auto outside = [&](double t) {
                const double surface = height(sector, ceiling, xAt(t), yAt(t));
                return ceiling ? zAt(t) < surface : zAt(t) > surface;
            };
            if (!outside(exit)) return -1.0;
            double low = enter, high = exit;
            for (int i = 0; i < 40; ++i) {
                const double mid = (low + high) / 2;
                (outside(mid) ? high : low) = mid;
            }
            return high;
        };
        const double floorT = crossing(false);
        const double ceilingT = crossing(true);
        double surfaceT = -1;
        Surface surface = Surface::None;
        if (floorT >= 0) {
            surfaceT = floorT;
            surface = Surface::Floor;
        }
        if (ceilingT >= 0 && (surfaceT < 0 || ceilingT < surfaceT)) {
            surfaceT = ceilingT;
            surface = Surface::Ceiling;
        }
        if (surface != Surface::None) {
            if (best.surface == Surface::None || surfaceT < best.t) best = {surface, sector, sector, surfaceT};
            return best;
        }
        if (best.surface != Surface::None) return best;

        const WallRecord &wall = map.walls[exitWall];
        const double x = xAt(exit), y = yAt(exit), z = zAt(exit);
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
