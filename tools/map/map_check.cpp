#include "map_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdarg>
#include <vector>

namespace kelvor::tools {

namespace {

class Report {
public:
    void Add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        lines.emplace_back(line);
    }
    std::vector<std::string> lines;
};

// Twice the signed area of a loop; positive when, with y growing downward,
// the loop runs clockwise on the screen (its inside on the walls' front side).
int64_t LoopArea(const kelvor::gamedata::MapFile &map, const std::vector<int32_t> &loop)
{
    int64_t area = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const WallRecord &a = map.walls[static_cast<size_t>(loop[i])];
        const WallRecord &b = map.walls[static_cast<size_t>(map.walls[static_cast<size_t>(loop[i])].nextPoint)];
        area += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
    }
    return area;
}

}  // namespace

std::vector<std::string> CheckMap(const kelvor::gamedata::MapFile &map)
{
    Report r;
    const int32_t sectors = static_cast<int32_t>(map.sectors.size());
    const int32_t walls = static_cast<int32_t>(map.walls.size());
    const int32_t sprites = static_cast<int32_t>(map.sprites.size());
    if (sectors > KELVOR_MAX_SECTORS) r.Add("%d sectors: more than %d", sectors, KELVOR_MAX_SECTORS);
    if (walls > KELVOR_MAX_WALLS) r.Add("%d walls: more than %d", walls, KELVOR_MAX_WALLS);
    if (sprites > KELVOR_MAX_SPRITES) r.Add("%d sprites: more than %d", sprites, KELVOR_MAX_SPRITES);
    if (map.startSector < 0 || map.startSector >= sectors)
        r.Add("start sector %d is not a sector of the map", map.startSector);

    // Which sector owns each wall, from the sectors' wall ranges.
    std::vector<int32_t> owner(static_cast<size_t>(walls), -1);
    for (int32_t s = 0; s < sectors; ++s) {
        const SectorRecord &sec = map.sectors[static_cast<size_t>(s)];
        if (sec.wallCount < 3) r.Add("sector %d: %d walls, fewer than 3", s, sec.wallCount);
        if (sec.firstWall < 0 || sec.wallCount < 0 || sec.firstWall + sec.wallCount > walls) {
            r.Add("sector %d: walls %d to %d are outside the wall table (%d walls)", s, sec.firstWall,
                  sec.firstWall + sec.wallCount - 1, walls);
            continue;
        }
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
            if (owner[static_cast<size_t>(w)] >= 0)
                r.Add("wall %d belongs to sectors %d and %d", w, owner[static_cast<size_t>(w)], s);
            else
                owner[static_cast<size_t>(w)] = s;
        }
    }

    for (int32_t w = 0; w < walls; ++w) {
        const WallRecord &wall = map.walls[static_cast<size_t>(w)];
        int32_t s = owner[static_cast<size_t>(w)];
        if (s < 0) r.Add("wall %d belongs to no sector", w);
        if (wall.nextPoint < 0 || wall.nextPoint >= walls) {
            r.Add("wall %d: next point %d is outside the wall table", w, wall.nextPoint);
        } else if (s >= 0 && owner[static_cast<size_t>(wall.nextPoint)] != s) {
            r.Add("wall %d: next point %d belongs to another sector", w, wall.nextPoint);
        }
        if (wall.nextSector < -1 || wall.nextSector >= sectors)
            r.Add("wall %d: next sector %d is outside the sector table", w, wall.nextSector);
        if (wall.nextWall < -1 || wall.nextWall >= walls) {
            r.Add("wall %d: next wall %d is outside the wall table", w, wall.nextWall);
        } else if ((wall.nextWall < 0) != (wall.nextSector < 0)) {
            r.Add("wall %d: next wall %d and next sector %d disagree", w, wall.nextWall, wall.nextSector);
        } else if (wall.nextWall >= 0) {
            const WallRecord &other = map.walls[static_cast<size_t>(wall.nextWall)];
            if (other.nextWall != w) r.Add("wall %d: its next wall %d does not lead back", w, wall.nextWall);
            if (owner[static_cast<size_t>(wall.nextWall)] != wall.nextSector)
                r.Add("wall %d: next wall %d is not in next sector %d", w, wall.nextWall, wall.nextSector);
            bool pointsOk = wall.nextPoint >= 0 && wall.nextPoint < walls && other.nextPoint >= 0 &&
                            other.nextPoint < walls;
            if (pointsOk) {
                const WallRecord &end = map.walls[static_cast<size_t>(wall.nextPoint)];
                const WallRecord &otherEnd = map.walls[static_cast<size_t>(other.nextPoint)];
                if (other.x != end.x || other.y != end.y || otherEnd.x != wall.x || otherEnd.y != wall.y)
                    r.Add("wall %d: next wall %d does not run between the same points the other way", w,
                          wall.nextWall);
            }
        }
    }

    // Loops: from each sector's walls, follow nextPoint until the chain closes.
    for (int32_t s = 0; s < sectors; ++s) {
        const SectorRecord &sec = map.sectors[static_cast<size_t>(s)];
        if (sec.firstWall < 0 || sec.wallCount <= 0 || sec.firstWall + sec.wallCount > walls) continue;
        std::vector<bool> seen(static_cast<size_t>(sec.wallCount), false);
        bool firstLoop = true;
        for (int32_t start = sec.firstWall; start < sec.firstWall + sec.wallCount; ++start) {
            if (seen[static_cast<size_t>(start - sec.firstWall)]) continue;
            std::vector<int32_t> loop;
            int32_t w = start;
            bool closed = false;
            while (w >= sec.firstWall && w < sec.firstWall + sec.wallCount && !seen[static_cast<size_t>(w - sec.firstWall)]) {
                seen[static_cast<size_t>(w - sec.firstWall)] = true;
                loop.push_back(w);
                w = map.walls[static_cast<size_t>(w)].nextPoint;
                if (w == start) {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                r.Add("sector %d: the wall loop from wall %d does not close", s, start);
            } else {
                int64_t area = LoopArea(map, loop);
                if (firstLoop && area <= 0)
                    r.Add("sector %d: the outer loop from wall %d faces the wrong way", s, start);
                else if (!firstLoop && area >= 0)
                    r.Add("sector %d: the inner loop from wall %d faces the wrong way", s, start);
            }
            firstLoop = false;
        }
    }

    for (int32_t i = 0; i < sprites; ++i) {
        int16_t s = map.sprites[static_cast<size_t>(i)].sector;
        if (s < 0 || s >= sectors) r.Add("sprite %d: sector %d is not a sector of the map", i, s);
    }
    return r.lines;
}

}  // namespace kelvor::tools
