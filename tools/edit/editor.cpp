// The editing operations and their undo history.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>

#include "common/wall_loops.h"
#include "edit_map.h"
#include "fields.h"
#include "topology.h"

namespace kelvor::edit {

using detail::Loop;
using detail::Touch;

namespace {

size_t U(int64_t i) { return static_cast<size_t>(i); }
int16_t I16(int64_t v) { return static_cast<int16_t>(v); }

// Undo history is dropped from its oldest end past this many bytes.
constexpr size_t kHistoryBytes = size_t{256} << 20;

// The map's fields outside its three tables. Each step keeps a copy from before and after the
// edit, so Undo and Redo restore them whole instead of diffing them.
struct Header {
    int32_t version, startX, startY, startZ;
    int16_t startAngle, startSector;
    bool operator==(const Header &) const = default;
};

Header HeaderOf(const Map &m)
{
    return Header{m.version, m.startX, m.startY, m.startZ, m.startAngle, m.startSector};
}

void SetHeader(Map &m, const Header &h)
{
    m.version = h.version;
    m.startX = h.startX;
    m.startY = h.startY;
    m.startZ = h.startZ;
    m.startAngle = h.startAngle;
    m.startSector = h.startSector;
}

// The records that differ between two versions of a table: one window from
// the first difference to the last, as it was and as it became.
template <class T> struct TableDiff {
    // The index where the window starts. It is valid for both versions, since their records before
    // it are identical.
    size_t at = 0;
    std::vector<T> before, after;

    // Example: a = [A,B,C,D] and b = [A,X,D] share the prefix [A] and the suffix [D], so at = 1,
    // before = [B,C] and after = [X]. Identical tables give two empty windows.
    void Make(const std::vector<T> &a, const std::vector<T> &b)
    {
        size_t n = std::min(a.size(), b.size());
        size_t p = 0;
        while (p < n && std::memcmp(&a[p], &b[p], sizeof(T)) == 0) ++p;
        // The suffix may only use records not already in the prefix. For a = [A,A] and b =
        // [A,A,A], p = 2 and q stays 0, so the window is empty before and [A] after, at 2.
        size_t q = 0;
        while (q < n - p && std::memcmp(&a[a.size() - 1 - q], &b[b.size() - 1 - q], sizeof(T)) == 0) ++q;
        at = p;
        before.assign(a.begin() + static_cast<std::ptrdiff_t>(p), a.end() - static_cast<std::ptrdiff_t>(q));
        after.assign(b.begin() + static_cast<std::ptrdiff_t>(p), b.end() - static_cast<std::ptrdiff_t>(q));
    }
    // Replaces `from` with `to` at the window.
    static void Swap(std::vector<T> &table, size_t at, const std::vector<T> &from, const std::vector<T> &to)
    {
        // This only works when the table holds exactly `from` at `at`. That holds when steps are
        // undone and redone in the order History keeps them.
        auto first = table.begin() + static_cast<std::ptrdiff_t>(at);
        table.erase(first, first + static_cast<std::ptrdiff_t>(from.size()));
        table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), to.begin(), to.end());
    }
    void Undo(std::vector<T> &table) const { Swap(table, at, after, before); }
    void Redo(std::vector<T> &table) const { Swap(table, at, before, after); }
    // Counts record payload only. History sums it to decide when to drop old steps.
    size_t Bytes() const { return (before.size() + after.size()) * sizeof(T); }
};

// One undoable edit: its label for the undo and redo names, the header on both sides, and one
// window per table.
struct Step {
    std::string name;
    Header before{}, after{};
    TableDiff<SectorRecord> sectors;
    TableDiff<WallRecord> walls;
    TableDiff<SpriteRecord> sprites;
    // sizeof(Step) is charged once per step, so even an edit that changed no table records counts
    // toward the history limit.
    size_t Bytes() const { return sizeof(Step) + sectors.Bytes() + walls.Bytes() + sprites.Bytes(); }
};

// Points match only on exact integer coordinates.
bool SamePoint(const WallRecord &w, Point p) { return w.x == p.x && w.y == p.y; }

// Every field other than the position, links and tags included, is copied from `style`.
WallRecord WallAt(const WallRecord &style, Point p)
{
    WallRecord w = style;
    w.x = p.x;
    w.y = p.y;
    return w;
}

Loop Reversed(const Loop &loop)
{
    // Reversing the direction: each wall now starts where it used to end. The
    // wall records keep their properties, moved to the reversed edges.
    Loop out(loop.size());
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        // Example with three walls starting at P0, P1, P2: out is wall 2 at P0, wall 1 at P2, wall
        // 0 at P1. So wall 0, once P0 to P1, now runs P1 to P0.
        out[i] = loop[n - 1 - i];
        const WallRecord &end = loop[(2 * n - i) % n];  // start of the edge's other end
        out[i].x = end.x;
        out[i].y = end.y;
    }
    return out;
}

// A loop of fresh walls through the points, styled after `style`.
Loop LoopThrough(const std::vector<Point> &points, const WallRecord &style)
{
    Loop loop;
    for (Point p : points) loop.push_back(WallAt(style, p));
    return loop;
}

}  // namespace

// A sector of -1 leaves the choice to AddSprite, which looks the sector up from the position.
SpriteRecord NewSprite(Point at, int32_t z)
{
    SpriteRecord s{};
    s.x = at.x;
    s.y = at.y;
    s.z = z;
    s.sector = -1;
    s.clipDistance = 32;
    s.repeatX = s.repeatY = 4;
    return s;
}

// Sets repeatX so texels stay square along the wall from its start to `end`: repeatX = length ×
// repeatY / 64. For length 128 and repeatY 8 that is 16. A repeatY of 0 is treated as 8.
void FitRepeat(WallRecord *wall, Point end)
{
    const double length = std::hypot(double(end.x) - wall->x, double(end.y) - wall->y);
    int64_t repeatY = wall->repeatY ? wall->repeatY : 8;
    int64_t repeatX = std::llround(length * double(repeatY) / 64);
    // When repeatX is too large at this repeatY, repeatY shrinks so repeatX fits in a byte. Length
    // 4096 with repeatY 8 gives 512, so repeatY becomes 255×64/4096 truncated to 3 and repeatX
    // becomes 192. The division only runs when repeatX exceeds 255, so length is never zero here.
    if (repeatX > 255) {
        repeatY = std::clamp<int64_t>(static_cast<int64_t>(255 * 64 / length), 1, 255);
        repeatX = std::llround(length * double(repeatY) / 64);
    }
    // A zero-length wall yields repeatX 0, which is raised to 1 here.
    wall->repeatX = static_cast<uint8_t>(std::clamp<int64_t>(repeatX, 1, 255));
    wall->repeatY = static_cast<uint8_t>(repeatY);
}

namespace {

// Links of -1 mark a wall with no other side.
WallRecord DefaultWall()
{
    WallRecord w{};
    w.nextWall = -1;
    w.nextSector = -1;
    w.repeatX = 8;
    w.repeatY = 8;
    return w;
}

SectorRecord DefaultSector()
{
    SectorRecord s{};
    // These are also the heights DrawSector falls back to when the sector it borrows from is
    // neither its container nor a neighbour.
    s.ceilingZ = -kNewSectorHeight * 16;
    s.floorZ = 0;
    return s;
}

// A sector's record for a new sector that takes after it: flat, no tags.
SectorRecord Flat(SectorRecord s)
{
    s.floorSlope = s.ceilingSlope = 0;
    // The sloped flag is cleared along with the slope values, so no plane stays flagged as sloped
    // without a slope.
    s.floorFlags = static_cast<uint16_t>(s.floorFlags & ~KELVOR_SECTOR_SLOPED);
    s.ceilingFlags = static_cast<uint16_t>(s.ceilingFlags & ~KELVOR_SECTOR_SLOPED);
    s.lowTag = s.highTag = s.extra = 0;
    return s;
}

// Square texels for the walls of a loop (the last `count` of them, or all).
void FitRepeats(Loop &loop, size_t count = SIZE_MAX)
{
    const size_t n = loop.size();
    // Each wall runs to the start of the next, and the last one runs to wall 0. For n = 5 and
    // count = 2 this fits walls 3 and 4; a count past n fits all of them.
    for (size_t i = n - std::min(count, n); i < n; ++i)
        FitRepeat(&loop[i], Point{loop[(i + 1) % n].x, loop[(i + 1) % n].y});
}

// An edit refused for a problem it would cause, as the status line says it.
std::string Refusal(const kelvor::tools::Problem &p)
{
    using kelvor::tools::ProblemKind;
    // Only the three table-capacity kinds get this wording, with p.b read as the capacity. Every
    // other kind uses the shared description.
    const char *table = p.kind == ProblemKind::TooManySectors ? "sector"
                        : p.kind == ProblemKind::TooManyWalls ? "wall"
                        : p.kind == ProblemKind::TooManySprites ? "sprite"
                                                                : nullptr;
    if (!table) return kelvor::tools::Describe(p);
    return std::string("the ") + table + " table is full (" + std::to_string(p.b) + " " + table + "s)";
}

// The refusal of an edit that would take a table past its capacity.
Result TableFull(kelvor::tools::ProblemKind kind, size_t count, int32_t capacity)
{
    // a is the count the edit would reach and b is the capacity, as Refusal reads them.
    return Result::Fail(Refusal({kind, static_cast<int32_t>(count), capacity}));
}

// Sprites of sector `from`, and the player start, that lie inside sector `to`
// (cut out of `from`) move to it.
void MoveContents(Map &m, int32_t from, int32_t to)
{
    // Must run after `to` has its walls in the map, since InsideSector reads them. Only what was
    // in `from` is considered, so sprites in other sectors stay put.
    for (SpriteRecord &sp : m.sprites)
        if (sp.sector == from && detail::InsideSector(m, to, sp.x, sp.y)) sp.sector = I16(to);
    if (m.startSector == from && detail::InsideSector(m, to, m.startX, m.startY)) m.startSector = I16(to);
}

}  // namespace

// Linear undo history. Steps before position have been applied to the map, and bytes is kept equal
// to the sum of Bytes() over steps.
struct Editor::History {
    std::deque<Step> steps;
    size_t position = 0;      // steps before it are done, after it undone
    int64_t savedAt = 0;      // position of the saved state, -1 when dropped
    size_t bytes = 0;
};

Editor::Editor() : Editor(Map{}) {}

Editor::Editor(Map map) : map_(std::move(map)), history_(std::make_unique<History>()) {}

Editor::~Editor() = default;

void Editor::Reset(Map map)
{
    // A fresh history has no steps, position 0 and savedAt 0, so the new map counts as unmodified.
    map_ = std::move(map);
    *history_ = History{};
}

// Undoing back to the saved position reports unmodified again. A savedAt of -1 never matches, so
// the map stays modified until MarkSaved.
bool Editor::Modified() const { return history_->savedAt != static_cast<int64_t>(history_->position); }

void Editor::MarkSaved() { history_->savedAt = static_cast<int64_t>(history_->position); }

bool Editor::CanUndo() const { return history_->position > 0; }
bool Editor::CanRedo() const { return history_->position < history_->steps.size(); }
// The name is empty when there is nothing to undo or redo.
std::string Editor::UndoName() const { return CanUndo() ? history_->steps[history_->position - 1].name : ""; }
std::string Editor::RedoName() const { return CanRedo() ? history_->steps[history_->position].name : ""; }

Result Editor::Undo()
{
    if (!CanUndo()) return Result::Fail("nothing to undo");
    // The step just before position is the last one applied. Reversing its three windows and
    // restoring the old header gives back the map it started from. Each window covers its own
    // table, so their order does not matter.
    const Step &s = history_->steps[--history_->position];
    s.sectors.Undo(map_.sectors);
    s.walls.Undo(map_.walls);
    s.sprites.Undo(map_.sprites);
    SetHeader(map_, s.before);
    return Result{true, "undid " + s.name};
}

Result Editor::Redo()
{
    if (!CanRedo()) return Result::Fail("nothing to redo");
    // Redo reapplies the step at position and moves past it.
    const Step &s = history_->steps[history_->position++];
    s.sectors.Redo(map_.sectors);
    s.walls.Redo(map_.walls);
    s.sprites.Redo(map_.sprites);
    SetHeader(map_, s.after);
    return Result{true, "redid " + s.name};
}

// Checks the whole map, whereas Apply only checks the sectors an edit touches.
std::vector<kelvor::tools::Problem> Editor::Check() const { return kelvor::tools::CheckMap(ViewOf(map_)); }

// Every edit runs through here. The operation works on a copy, so a failure or refusal leaves the
// map and history exactly as they were. The operation fills Touch with the sectors it touched in
// the old map (before) and the new one (after). Those are relinked when asked and checked, and the
// difference becomes one undo step.
Result Editor::Apply(const char *name, const std::function<Result(Map &, detail::Touch &)> &op)
{
    Map next = map_;
    Touch touch;
    Result r = op(next, touch);
    if (!r) return r;
    // Relinking only covers the sectors listed in touch.after.
    if (touch.relink) detail::Relink(next, touch.after);
    const std::vector<kelvor::tools::Problem> before = kelvor::tools::CheckSectors(ViewOf(map_), touch.before);
    const std::vector<kelvor::tools::Problem> after = kelvor::tools::CheckSectors(ViewOf(next), touch.after);
    // Counts are compared, not the problems themselves. An edit is accepted when its touched
    // sectors have no more problems than before, so a sector that already has problems can still
    // be edited. The first problem found afterwards names the refusal.
    if (after.size() > before.size()) return Result::Fail(Refusal(after.front()));

    Step step;
    step.name = name;
    step.before = HeaderOf(map_);
    step.after = HeaderOf(next);
    // Diffs are made against map_, which still holds the old state at this point.
    step.sectors.Make(map_.sectors, next.sectors);
    step.walls.Make(map_.walls, next.walls);
    step.sprites.Make(map_.sprites, next.sprites);
    History &h = *history_;
    // A new edit drops the undone steps after position, along with their bytes.
    while (h.steps.size() > h.position) {
        h.bytes -= h.steps.back().Bytes();
        h.steps.pop_back();
    }
    // The saved state was among the dropped steps, so no undo or redo can reach it again.
    if (h.savedAt > static_cast<int64_t>(h.position)) h.savedAt = -1;
    h.bytes += step.Bytes();
    h.steps.push_back(std::move(step));
    h.position = h.steps.size();
    // Oldest steps go first while over the limit, but the newest always stays, even if it alone
    // exceeds the limit. Each dropped step shifts position and savedAt down by one. A savedAt of 0
    // means the saved state was the one before the dropped step, now unreachable, so it becomes
    // -1; -1 stays -1.
    while (h.bytes > kHistoryBytes && h.steps.size() > 1) {
        h.bytes -= h.steps.front().Bytes();
        h.steps.pop_front();
        --h.position;
        h.savedAt = h.savedAt > 0 ? h.savedAt - 1 : -1;
    }
    // The map changes only after its step is recorded.
    map_ = std::move(next);
    return r;
}

// ---------------------------------------------------------------------------

Result Editor::DrawSector(const std::vector<Point> &input, DrawMode mode, int32_t *created)
{
    if (created) *created = -1;
    // Consecutive duplicates are dropped and closing repeats of the first point are removed, so A,
    // A, B, C, A becomes A, B, C.
    std::vector<Point> points;
    for (Point p : input)
        if (points.empty() || !(points.back() == p)) points.push_back(p);
    while (points.size() > 1 && points.front() == points.back()) points.pop_back();
    if (points.size() < 3) return Result::Fail("a sector needs at least 3 points");
    __int128 area = kelvor::common::TwiceLoopArea(points);
    // Zero area arises, for example, when all the points lie on one line.
    if (area == 0) return Result::Fail("the points enclose no area");
    // Points are put in the order of positive area, which JoinedLoops treats as an outer loop.
    // Holes run the other way, as Reversed(outer) shows below.
    if (area < 0) std::reverse(points.begin(), points.end());

    return Apply("draw sector", [&](Map &m, Touch &t) -> Result {
        // Drawn against existing walls: points of the map on the new edges
        // join the loop, and the new points cut the walls they lie on, so the
        // walls that now coincide are linked.
        const std::vector<Point> loopPoints = detail::WithMapPointsOnEdges(m, points);
        // Sectors whose walls are cut here exist both before and after, so they go in both lists.
        detail::SplitWallsAtPoints(m, loopPoints, &t.after);
        t.before = t.after;
        Loop outer = LoopThrough(loopPoints, DefaultWall());
        double px, py;
        // A point inside the new loop decides which sector it is drawn in. The scan runs from the
        // highest sector number down and stops at the first sector containing that point.
        kelvor::common::PointInsideLoop(outer, &px, &py);
        int32_t container = -1;
        for (int32_t s = static_cast<int32_t>(m.sectors.size()) - 1; s >= 0 && container < 0; --s)
            if (detail::InsideSector(m, s, px, py)) container = s;

        // The sector it is drawn in, else one it touches, else the last one
        // lends the new sector its look; the first two their heights too.
        int32_t like = container;
        bool heights = container >= 0;
        if (like < 0 && !m.sectors.empty()) {
            like = static_cast<int32_t>(m.sectors.size()) - 1;
            // The first wall in table order that starts on one of the loop's points and belongs to
            // a sector supplies both look and heights, and the loop stops there.
            const std::vector<int32_t> owner = detail::WallOwners(m);
            for (size_t w = 0; w < m.walls.size() && !heights; ++w) {
                bool touches = std::any_of(loopPoints.begin(), loopPoints.end(),
                                           [&](Point p) { return SamePoint(m.walls[w], p); });
                if (touches && owner[w] >= 0) like = owner[w], heights = true;
            }
        }
        SectorRecord record = DefaultSector();
        WallRecord style = DefaultWall();
        if (detail::ValidSector(m, like)) {
            record = Flat(m.sectors[U(like)]);
            // When borrowing from the last sector only, its look is kept but the default heights
            // are used.
            if (!heights) record.floorZ = 0, record.ceilingZ = DefaultSector().ceilingZ;
            // New walls copy the style of the borrowed sector's first wall, without its tags.
            style = m.walls[U(m.sectors[U(like)].firstWall)];
            style.lowTag = style.highTag = style.extra = 0;
        }
        // Each wall is rebuilt from the style while keeping its position. FitRepeats then sizes
        // the textures to each edge.
        for (WallRecord &w : outer) w = WallAt(style, Point{w.x, w.y});
        FitRepeats(outer);
        // When drawn inside a sector, the container always gains the new loop, reversed, as a
        // hole. In modes other than NewSectorInside that hole is the whole result and no sector is
        // created, so `created` stays -1.
        if (container >= 0) {
            std::vector<Loop> loops;
            if (!detail::SectorLoops(m, container, &loops))
                return Result::Fail("sector " + std::to_string(container) + " is damaged: its loops do not close");
            loops.push_back(Reversed(outer));
            t.before.push_back(container);
            detail::ReplaceSectorWalls(m, container, loops);
            t.after.push_back(container);
            if (mode != DrawMode::NewSectorInside) return Result{};
        }
        // With a container this fills the hole with a new sector; without one it creates a
        // free-standing sector.
        int32_t s = detail::AppendSector(m, record, {outer});
        // Called after AppendSector because MoveContents tests points against the new sector's
        // walls.
        if (container >= 0) MoveContents(m, container, s);
        t.after.push_back(s);
        if (created) *created = s;
        return Result{};
    });
}

Result Editor::SplitSector(int32_t sector, int32_t wallA, int32_t wallB, int32_t *created,
                           const std::vector<Point> &via)
{
    if (created) *created = -1;
    return Apply("split sector", [&](Map &m, Touch &t) -> Result {
        std::vector<Loop> loops;
        std::vector<std::vector<int32_t>> index;
        // index maps each loop position back to its wall number in the table.
        if (!detail::SectorLoops(m, sector, &loops, &index))
            return Result::Fail("sector " + std::to_string(sector) + " is not a sound sector");
        size_t la = 0, ia = 0, lb = 0, ib = 0;
        bool foundA = false, foundB = false;
        for (size_t l = 0; l < index.size(); ++l)
            for (size_t i = 0; i < index[l].size(); ++i) {
                if (index[l][i] == wallA) la = l, ia = i, foundA = true;
                if (index[l][i] == wallB) lb = l, ib = i, foundB = true;
            }
        if (!foundA || !foundB) return Result::Fail("both points must be points of the sector");
        // Loop 0 is taken as the outer loop.
        if (la != 0 || lb != 0) return Result::Fail("both points must be on the sector's outer loop");
        const Loop &loop = loops[0];
        const size_t n = loop.size();
        // Without bend points, a cut between neighbours would lie on the wall that already joins
        // them.
        if (ia == ib || (via.empty() && ((ia + 1) % n == ib || (ib + 1) % n == ia)))
            return Result::Fail("the two points must not be neighbours on the loop");
        // Each part runs along the loop and comes back along the cut.
        Loop first, second;
        // Example with n = 6, ia = 1, ib = 4 and no via: first holds walls 1, 2, 3 and a copy of
        // wall 4 at its point, whose edge runs back to point 1. Second holds walls 4, 5, 0 and a
        // copy of wall 1 running back to point 4. With via, first's cut runs through the bends in
        // reverse and second's in order, so both sides follow the same path.
        for (size_t i = ia; i != ib; i = (i + 1) % n) first.push_back(loop[i]);
        first.push_back(WallAt(loop[ib], Point{loop[ib].x, loop[ib].y}));
        for (auto p = via.rbegin(); p != via.rend(); ++p) first.push_back(WallAt(loop[ib], *p));
        for (size_t i = ib; i != ia; i = (i + 1) % n) second.push_back(loop[i]);
        second.push_back(WallAt(loop[ia], Point{loop[ia].x, loop[ia].y}));
        for (Point p : via) second.push_back(WallAt(loop[ia], p));
        // Only the new cut walls, the last via.size() + 1 of each part, get fitted textures.
        FitRepeats(first, via.size() + 1);
        FitRepeats(second, via.size() + 1);
        // A cut that leaves the sector or crosses itself makes one part's area non-positive, and
        // the split is refused.
        if (kelvor::common::TwiceLoopArea(first) <= 0 || kelvor::common::TwiceLoopArea(second) <= 0)
            return Result::Fail("the line between the points runs outside the sector");
        std::vector<Loop> keep{first}, split{second};
        for (size_t l = 1; l < loops.size(); ++l) {
            double px, py;  // a point inside the hole or pillar
            // Holes run the other way; reversing one gives the orientation the outer loops have
            // when PointInsideLoop is called on them.
            kelvor::common::PointInsideLoop(Reversed(loops[l]), &px, &py);
            (detail::InsideLoop(second, px, py) ? split : keep).push_back(loops[l]);
        }
        t.before.push_back(sector);
        detail::ReplaceSectorWalls(m, sector, keep);
        // The new sector is an exact copy of the split sector's record, tags included.
        SectorRecord record = m.sectors[U(sector)];
        int32_t s = detail::AppendSector(m, record, split);
        MoveContents(m, sector, s);
        t.after = {sector, s};
        if (created) *created = s;
        return Result{};
    });
}

Result Editor::SplitAlong(const std::vector<Point> &line, int32_t *created)
{
    if (created) *created = -1;
    SplitLine split;
    if (!FindSplitLine(map_, line, &split))
        return Result::Fail("a split runs inside a sector from one of its points to another");
    // The line's ends are the cut's ends; only the points between them become bends.
    const std::vector<Point> via(line.begin() + 1, line.end() - 1);
    return SplitSector(split.sector, split.wallA, split.wallB, created, via);
}

namespace {

// The loops left when the walls the two sectors share are taken away.
bool JoinedLoops(const std::vector<Loop> &a, const std::vector<Loop> &b, std::vector<Loop> *out)
{
    // One directed edge per wall, from its point to the next wall's point.
    struct Edge {
        WallRecord wall;
        Point end;
        bool used = false;
    };
    std::vector<Edge> edges;
    auto addAll = [&edges](const std::vector<Loop> &loops) {
        for (const Loop &l : loops)
            for (size_t i = 0; i < l.size(); ++i)
                edges.push_back(Edge{l[i], Point{l[(i + 1) % l.size()].x, l[(i + 1) % l.size()].y}});
    };
    addAll(a);
    // Edges of a come first, and those of b start at fromB.
    const size_t fromB = edges.size();
    addAll(b);
    // Remove pairs running between the same points the other way, one of each side.
    std::vector<uint8_t> gone(edges.size(), 0);
    // Each edge of a cancels at most one edge of b running between the same points the opposite
    // way. gone[j] keeps an edge of b from being cancelled twice.
    for (size_t i = 0; i < fromB; ++i)
        for (size_t j = fromB; j < edges.size(); ++j) {
            if (gone[j]) continue;
            const Edge &e = edges[i], &f = edges[j];
            if (SamePoint(e.wall, f.end) && SamePoint(f.wall, e.end)) {
                gone[i] = gone[j] = 1;
                break;
            }
        }
    std::vector<Edge> left;
    for (size_t i = 0; i < edges.size(); ++i)
        if (!gone[i]) left.push_back(edges[i]);
    // If no edge was cancelled, the sectors do not share a wall, so there is nothing to join.
    if (left.size() == edges.size()) return false;
    out->clear();
    // Remaining edges are chained by matching each end to an unused start until the chain returns
    // to its start point. A chain with no continuation means the remains do not form closed loops.
    for (size_t start = 0; start < left.size(); ++start) {
        if (left[start].used) continue;
        Loop loop;
        size_t at = start;
        while (true) {
            left[at].used = true;
            loop.push_back(left[at].wall);
            Point end = left[at].end;
            if (SamePoint(left[start].wall, end)) break;
            size_t next = left.size();
            for (size_t k = 0; k < left.size(); ++k)
                if (!left[k].used && SamePoint(left[k].wall, end)) {
                    next = k;
                    break;
                }
            if (next == left.size()) return false;
            at = next;
        }
        out->push_back(std::move(loop));
    }
    // The outer loop first: the one of largest positive area.
    auto outer = std::max_element(out->begin(), out->end(),
                                  [](const Loop &x, const Loop &y) { return kelvor::common::TwiceLoopArea(x) < kelvor::common::TwiceLoopArea(y); });
    // If no loop has positive area, there is no outer loop.
    if (outer == out->end() || kelvor::common::TwiceLoopArea(*outer) <= 0) return false;
    // rotate moves the outer loop to the front and keeps the others in order: [L0, L1, L2] with L2
    // outer becomes [L2, L0, L1].
    std::rotate(out->begin(), outer, outer + 1);
    return true;
}

}  // namespace

Result Editor::JoinSectors(int32_t a, int32_t b)
{
    if (a == b) return Result::Fail("a sector cannot be joined with itself");
    // Keeping a below b lets a keep its number when b is erased, going by the renumbering
    // DeleteSectors counts on.
    if (a > b) std::swap(a, b);
    return Apply("join sectors", [&](Map &m, Touch &t) -> Result {
        std::vector<Loop> la, lb, joined;
        if (!detail::SectorLoops(m, a, &la) || !detail::SectorLoops(m, b, &lb))
            return Result::Fail("both sectors must be sound sectors");
        if (!JoinedLoops(la, lb, &joined))
            return Result::Fail("sectors " + std::to_string(a) + " and " + std::to_string(b) +
                                " do not share walls that leave one area");
        for (const Loop &l : joined)
            if (l.size() < 3) return Result::Fail("the joined sector would have a loop of fewer than 3 walls");
        t.before = {a, b};
        // b's sprites and the player start move to a before b is erased.
        for (SpriteRecord &sp : m.sprites)
            if (sp.sector == b) sp.sector = I16(a);
        if (m.startSector == b) m.startSector = I16(a);
        detail::EraseSector(m, b);
        detail::ReplaceSectorWalls(m, a, joined);
        t.after = {a};
        return Result{};
    });
}

Result Editor::MovePoint(int32_t wall, Point to)
{
    if (wall < 0 || wall >= static_cast<int32_t>(map_.walls.size())) return Result::Fail("no such point");
    const Point from{map_.walls[U(wall)].x, map_.walls[U(wall)].y};
    // Not moving is a success with no step recorded.
    if (from == to) return Result{};
    return Apply("move point", [&](Map &m, Touch &t) -> Result {
        const std::vector<int32_t> owner = detail::WallOwners(m);
        // Every wall starting at the old position moves, so corners shared between sectors move
        // together. Walls owned by no sector move too but touch no sector.
        for (size_t w = 0; w < m.walls.size(); ++w) {
            if (!SamePoint(m.walls[w], from)) continue;
            m.walls[w].x = to.x;
            m.walls[w].y = to.y;
            if (owner[w] >= 0) t.after.push_back(owner[w]);
        }
        // A sector can own several walls at the point; sorting and removing duplicates lists it
        // once.
        std::sort(t.after.begin(), t.after.end());
        t.after.erase(std::unique(t.after.begin(), t.after.end()), t.after.end());
        t.before = t.after;
        return Result{};
    });
}

Result Editor::InsertPoint(int32_t wall, Point at)
{
    return Apply("insert point", [&](Map &m, Touch &t) -> Result {
        if (wall < 0 || wall >= static_cast<int32_t>(m.walls.size())) return Result::Fail("no such wall");
        const std::vector<int32_t> owner = detail::WallOwners(m);
        std::vector<int32_t> walls{wall};
        const int32_t other = m.walls[U(wall)].nextWall;
        // The other side is split too, when it exists and belongs to a sector, so both sides of a
        // two-sided wall keep matching points.
        if (other >= 0 && other < static_cast<int32_t>(m.walls.size()) && owner[U(other)] >= 0) walls.push_back(other);
        // Sector by sector, so that indexes read before each change stay right:
        // the other side first when it lies later in the table.
        std::vector<std::pair<int32_t, int32_t>> work;  // sector, wall
        for (int32_t w : walls) {
            if (owner[U(w)] < 0) return Result::Fail("wall " + std::to_string(w) + " belongs to no sector");
            work.push_back({owner[U(w)], w});
        }
        // Descending wall order: for wall 10 whose other side is wall 40, wall 40's sector is
        // rebuilt first and wall 10 is looked up afterwards.
        std::sort(work.begin(), work.end(), [](auto x, auto y) { return x.second > y.second; });
        for (auto [s, w] : work) {
            std::vector<Loop> loops;
            std::vector<std::vector<int32_t>> index;
            if (!detail::SectorLoops(m, s, &loops, &index))
                return Result::Fail("sector " + std::to_string(s) + " is not a sound sector");
            for (size_t l = 0; l < loops.size(); ++l)
                for (size_t i = 0; i < index[l].size(); ++i)
                    if (index[l][i] == w) {
                        const WallRecord &next = loops[l][(i + 1) % loops[l].size()];
                        // A point at either end would make a zero-length wall.
                        if (SamePoint(loops[l][i], at) || SamePoint(next, at))
                            return Result::Fail("the new point must not be an end of the wall");
                        // The new wall takes wall i's look and starts at `at`, so wall i now ends
                        // there.
                        loops[l].insert(loops[l].begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        WallAt(loops[l][i], at));
                        const WallRecord &end = loops[l][(i + 2) % loops[l].size()];
                        // CutTexture gets the two halves and the far end of the second one.
                        detail::CutTexture(std::span<WallRecord>(loops[l]).subspan(i, 2), Point{end.x, end.y});
                    }
            t.before.push_back(s);
            detail::ReplaceSectorWalls(m, s, loops);
        }
        // The rebuilt sectors exist before and after with the same numbers.
        t.after = t.before;
        return Result{};
    });
}

Result Editor::InsertPointNear(int32_t wall, Point near)
{
    if (wall < 0 || U(wall) >= map_.walls.size()) return Result::Fail("no such wall");
    const WallRecord &a = map_.walls[U(wall)];
    if (a.nextPoint < 0 || U(a.nextPoint) >= map_.walls.size()) return Result::Fail("the wall has no end point");
    const WallRecord &b = map_.walls[U(a.nextPoint)];
    // Projects `near` onto the wall and clamps it to the wall's ends. A wall from (0,0) to (100,0)
    // with near at (30,40) gives t = 0.3 and the point (30,0). A point beyond an end clamps onto
    // that end, which InsertPoint then refuses. A zero-length wall uses t = 0.
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double length2 = ex * ex + ey * ey;
    const double t =
        length2 > 0 ? std::clamp(((double(near.x) - a.x) * ex + (double(near.y) - a.y) * ey) / length2, 0.0, 1.0) : 0;
    return InsertPoint(wall, Point{static_cast<int32_t>(std::lround(a.x + ex * t)),
                                   static_cast<int32_t>(std::lround(a.y + ey * t))});
}

namespace {

// Takes every wall that starts at p out of the sector's loops.
bool RemovePointFromSector(Map &m, int32_t s, Point p, bool onlyWall, int32_t wall, std::string *why)
{
    std::vector<Loop> loops;
    std::vector<std::vector<int32_t>> index;
    if (!detail::SectorLoops(m, s, &loops, &index)) {
        *why = "sector " + std::to_string(s) + " is not a sound sector";
        return false;
    }
    for (size_t l = 0; l < loops.size(); ++l) {
        Loop kept;
        for (size_t i = 0; i < loops[l].size(); ++i) {
            // With onlyWall set, only the wall numbered `wall` goes and p is ignored; otherwise
            // every wall starting at p goes. Dropping a wall makes the one before it run to the
            // next wall's start: in P0 to P4, dropping P2 joins P1 to P3.
            bool drop = onlyWall ? index[l][i] == wall : SamePoint(loops[l][i], p);
            if (!drop) kept.push_back(loops[l][i]);
        }
        // Returns before ReplaceSectorWalls, so this sector is left as it was. Apply discards its
        // copy on failure in any case.
        if (kept.size() < 3) {
            *why = "a loop of sector " + std::to_string(s) + " would have fewer than 3 walls";
            return false;
        }
        loops[l] = std::move(kept);
    }
    detail::ReplaceSectorWalls(m, s, loops);
    return true;
}

}  // namespace

Result Editor::DeletePoint(int32_t wall)
{
    return Apply("delete point", [&](Map &m, Touch &t) -> Result {
        if (wall < 0 || wall >= static_cast<int32_t>(m.walls.size())) return Result::Fail("no such point");
        const Point p{m.walls[U(wall)].x, m.walls[U(wall)].y};
        const std::vector<int32_t> owner = detail::WallOwners(m);
        // Every sector with a wall at the point loses that wall, so a shared corner goes from all
        // of them at once.
        std::set<int32_t> sectors;
        for (size_t w = 0; w < m.walls.size(); ++w)
            if (SamePoint(m.walls[w], p) && owner[w] >= 0) sectors.insert(owner[w]);
        std::string why;
        // A failure partway leaves earlier sectors changed only in Apply's copy, which is then
        // dropped.
        for (int32_t s : sectors)
            if (!RemovePointFromSector(m, s, p, false, -1, &why)) return Result::Fail(why);
        t.before.assign(sectors.begin(), sectors.end());
        t.after = t.before;
        return Result{};
    });
}

Result Editor::DeleteWall(int32_t wall)
{
    if (wall < 0 || wall >= static_cast<int32_t>(map_.walls.size())) return Result::Fail("no such wall");
    const std::vector<int32_t> owner = detail::WallOwners(map_);
    const int32_t s = owner[U(wall)];
    if (s < 0) return Result::Fail("wall " + std::to_string(wall) + " belongs to no sector");
    const int32_t other = map_.walls[U(wall)].nextSector;
    // A wall with another sector behind it is removed by joining the two sectors, which is
    // recorded as "join sectors".
    if (other >= 0 && other < static_cast<int32_t>(map_.sectors.size()) && other != s) return JoinSectors(s, other);
    return Apply("delete wall", [&](Map &m, Touch &t) -> Result {
        std::string why;
        // For a one-sided wall only this wall goes, so the wall before it now reaches this wall's
        // end.
        if (!RemovePointFromSector(m, s, Point{}, true, wall, &why)) return Result::Fail(why);
        t.before = t.after = {s};
        return Result{};
    });
}

Result Editor::DeleteSectors(std::vector<int32_t> sectors)
{
    // Sorted and made unique so the erase order and shift count below hold.
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    if (sectors.empty()) return Result::Fail("no sector selected");
    for (int32_t s : sectors) {
        if (s < 0 || s >= static_cast<int32_t>(map_.sectors.size())) return Result::Fail("no such sector");
        if (s == map_.startSector) return Result::Fail("the player start is in sector " + std::to_string(s) + ": move it first");
    }
    return Apply(sectors.size() == 1 ? "delete sector" : "delete sectors", [&](Map &m, Touch &t) -> Result {
        // Neighbours lose their links: they are what the deletion touches.
        std::set<int32_t> neighbours;
        for (int32_t s : sectors) {
            if (!detail::ValidSector(m, s)) continue;
            const SectorRecord &sec = m.sectors[U(s)];
            // A sector's walls are the range starting at firstWall, wallCount long.
            for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w)
                if (m.walls[U(w)].nextSector >= 0) neighbours.insert(m.walls[U(w)].nextSector);
        }
        // Deleted sectors are not neighbours to report.
        for (int32_t s : sectors) neighbours.erase(s);
        t.before.assign(neighbours.begin(), neighbours.end());
        // Sectors are erased highest first, so the numbers of those still to be erased stay right.
        for (auto it = sectors.rbegin(); it != sectors.rend(); ++it) detail::EraseSector(m, *it);
        for (int32_t n : neighbours) {
            // A neighbour's new number is its old one minus the deleted sectors below it: deleting
            // {2, 5} turns 7 into 5 and 3 into 2. Neighbours are never in the list, so lower_bound
            // counts only smaller numbers.
            int32_t shift = static_cast<int32_t>(std::lower_bound(sectors.begin(), sectors.end(), n) - sectors.begin());
            t.after.push_back(n - shift);
        }
        return Result{};
    });
}

Result Editor::AddSprite(SpriteRecord sprite, int32_t *created)
{
    if (created) *created = -1;
    // A sector of -1, as NewSprite gives, is found from the position.
    if (sprite.sector < 0) sprite.sector = I16(SectorAt(map_, Point{sprite.x, sprite.y}));
    if (sprite.sector < 0 || sprite.sector >= static_cast<int32_t>(map_.sectors.size()))
        return Result::Fail("a sprite must be placed inside a sector");
    // Refused before Apply so the message reports the count the table would reach.
    if (map_.sprites.size() >= KELVOR_MAX_SPRITES)
        return TableFull(kelvor::tools::ProblemKind::TooManySprites, map_.sprites.size() + 1, KELVOR_MAX_SPRITES);
    return Apply("add sprite", [&](Map &m, Touch &) -> Result {
        m.sprites.push_back(sprite);
        // The new sprite is the last one in the table.
        if (created) *created = static_cast<int32_t>(m.sprites.size()) - 1;
        return Result{};
    });
}

Result Editor::MoveSprite(int32_t sprite, Point to, int32_t z)
{
    if (sprite < 0 || sprite >= static_cast<int32_t>(map_.sprites.size())) return Result::Fail("no such sprite");
    // The sector is looked up at the destination, so the sprite's sector follows it.
    int32_t s = SectorAt(map_, to);
    if (s < 0) return Result::Fail("a sprite must stay inside a sector");
    return Apply("move sprite", [&](Map &m, Touch &) -> Result {
        SpriteRecord &sp = m.sprites[U(sprite)];
        sp.x = to.x;
        sp.y = to.y;
        sp.z = z;
        sp.sector = I16(s);
        return Result{};
    });
}

Result Editor::DeleteSprites(std::vector<int32_t> sprites)
{
    std::sort(sprites.begin(), sprites.end());
    sprites.erase(std::unique(sprites.begin(), sprites.end()), sprites.end());
    if (sprites.empty()) return Result::Fail("no sprite selected");
    for (int32_t i : sprites)
        if (i < 0 || i >= static_cast<int32_t>(map_.sprites.size())) return Result::Fail("no such sprite");
    return Apply(sprites.size() == 1 ? "delete sprite" : "delete sprites", [&](Map &m, Touch &) -> Result {
        // Sprites are erased from the highest index down so lower indexes stay valid: deleting {1,
        // 3} erases 3, then 1.
        for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) m.sprites.erase(m.sprites.begin() + *it);
        return Result{};
    });
}

Result Editor::SetStart(Point at, int32_t z, int16_t angle)
{
    int32_t s = SectorAt(map_, at);
    if (s < 0) return Result::Fail("the player start must be inside a sector");
    return Apply("move start", [&](Map &m, Touch &) -> Result {
        m.startX = at.x;
        m.startY = at.y;
        m.startZ = z;
        m.startAngle = angle;
        m.startSector = I16(s);
        return Result{};
    });
}

Clipboard Editor::Copy(const std::vector<int32_t> &sectorList) const
{
    Clipboard clip;
    std::vector<int32_t> sectors = sectorList;
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    // Maps a map sector to its clipboard number, or -1 for sectors not copied.
    std::vector<int32_t> newIndex(map_.sectors.size(), -1);
    for (int32_t s : sectors) {
        std::vector<Loop> loops;
        // Sectors whose loops do not close are left out silently, and their sprites with them.
        if (!detail::SectorLoops(map_, s, &loops)) continue;
        SectorRecord rec = map_.sectors[U(s)];
        // This sector's walls start at the clipboard's current end.
        rec.firstWall = I16(static_cast<int64_t>(clip.walls.size()));
        for (const Loop &l : loops) {
            const int32_t base = static_cast<int32_t>(clip.walls.size()), n = static_cast<int32_t>(l.size());
            for (int32_t i = 0; i < n; ++i) {
                WallRecord w = l[U(i)];
                // Links are rewritten within the clipboard: each wall points to the next in its
                // loop, and the last to the loop's first. Links to other sectors are cleared.
                w.nextPoint = I16(base + (i + 1) % n);
                w.nextWall = w.nextSector = -1;
                clip.walls.push_back(w);
            }
        }
        newIndex[U(s)] = static_cast<int32_t>(clip.sectors.size());
        clip.sectors.push_back(rec);
    }
    for (const SpriteRecord &sp : map_.sprites) {
        // Only sprites in copied sectors are kept, renumbered to their clipboard sector.
        if (sp.sector < 0 || sp.sector >= static_cast<int32_t>(newIndex.size()) || newIndex[U(sp.sector)] < 0) continue;
        SpriteRecord c = sp;
        c.sector = I16(newIndex[U(sp.sector)]);
        clip.sprites.push_back(c);
    }
    return clip;
}

Result Editor::Paste(const Clipboard &clip, Point offset, int32_t *first)
{
    if (first) *first = -1;
    if (clip.empty()) return Result::Fail("nothing to paste");
    using kelvor::tools::ProblemKind;
    // All three capacities are checked before anything changes, each against the count the paste
    // would reach.
    if (map_.sectors.size() + clip.sectors.size() > KELVOR_MAX_SECTORS)
        return TableFull(ProblemKind::TooManySectors, map_.sectors.size() + clip.sectors.size(), KELVOR_MAX_SECTORS);
    if (map_.walls.size() + clip.walls.size() > KELVOR_MAX_WALLS)
        return TableFull(ProblemKind::TooManyWalls, map_.walls.size() + clip.walls.size(), KELVOR_MAX_WALLS);
    if (map_.sprites.size() + clip.sprites.size() > KELVOR_MAX_SPRITES)
        return TableFull(ProblemKind::TooManySprites, map_.sprites.size() + clip.sprites.size(), KELVOR_MAX_SPRITES);
    return Apply("paste", [&](Map &m, Touch &t) -> Result {
        const int32_t base = static_cast<int32_t>(m.sectors.size());
        // SectorLoops reads a Map, so the clipboard's tables are wrapped in one to walk their
        // loops.
        Map part;  // the clipboard's records, read as loops
        part.walls = clip.walls;
        part.sectors = clip.sectors;
        for (int32_t i = 0; i < static_cast<int32_t>(clip.sectors.size()); ++i) {
            std::vector<Loop> loops;
            if (!detail::SectorLoops(part, i, &loops)) return Result::Fail("the clipboard is damaged");
            for (Loop &l : loops)
                for (WallRecord &w : l) {
                    w.x += offset.x;
                    w.y += offset.y;
                }
            // AppendSector returns each new sector's number, and those are the touched sectors.
            t.after.push_back(detail::AppendSector(m, clip.sectors[U(i)], loops));
        }
        for (SpriteRecord sp : clip.sprites) {
            sp.x += offset.x;
            sp.y += offset.y;
            // Sprite sectors are shifted by base, the map's sector count before pasting.
            sp.sector = I16(sp.sector + base);
            m.sprites.push_back(sp);
        }
        if (first) *first = base;
        return Result{};
    });
}

Result Editor::SetField(const std::vector<Ref> &selection, std::string_view name, int64_t value)
{
    if (selection.empty()) return Result::Fail("nothing selected");
    // Check everything first: a refused edit changes nothing.
    FieldRole role = FieldRole::Number;
    // The role kept is that of the last selected object that has the field. Objects without the
    // field are skipped here and in the edit.
    for (const Ref &r : selection) {
        const detail::Field *f = detail::FindField(r.kind, name);
        if (!f) continue;
        role = f->role;
        if (!detail::Fits(*f, value))
            return Result::Fail(std::string(name) + " cannot hold " + std::to_string(value));
        if (!detail::RecordOf(map_, r)) return Result::Fail("the selection names a missing object");
        // For a sprite, a Reference field holds a sector number, which must name an existing
        // sector.
        if (r.kind == Kind::Sprite && role == FieldRole::Reference &&
            (value < 0 || value >= static_cast<int64_t>(map_.sectors.size())))
            return Result::Fail("a sprite must be in a sector of the map");
    }
    return Apply("set field", [&](Map &m, Touch &t) -> Result {
        const std::vector<int32_t> owner = detail::WallOwners(m);
        bool any = false;
        for (const Ref &r : selection) {
            const detail::Field *f = detail::FindField(r.kind, name);
            if (!f) continue;
            any = true;
            detail::Store(detail::RecordOf(m, r), *f, value);
            // Sectors count themselves; other non-sprite objects are looked up in the wall owner
            // table and count their sector.
            if (r.kind == Kind::Sector) t.before.push_back(r.index);
            else if (r.kind != Kind::Sprite && owner[U(r.index)] >= 0) t.before.push_back(owner[U(r.index)]);
        }
        if (!any) return Result::Fail("no selected object has a field " + std::string(name));
        // Fields that shape the map touch what they change: links and wall
        // ranges set by hand stay as set, points moved by hand are relinked
        // like any other move. Other fields (heights, tiles, tags, ...) need
        // no relinking and no geometric check.
        if (role != FieldRole::Coordinate && role != FieldRole::Reference) t.before.clear();
        // Only coordinate fields ask for relinking; references keep the values as set.
        t.relink = role == FieldRole::Coordinate;
        t.after = t.before;
        return Result{};
    });
}

}  // namespace kelvor::edit
