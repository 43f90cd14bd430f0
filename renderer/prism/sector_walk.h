// Which sectors the viewer can see into: a walk from the viewer's sector
// through the openings of two-sided walls, each opening narrowing the
// horizontal directions (azimuths seen from the viewer) that can pass it.
// Pure: no OpenGL; heights come from the DrawingSource.
//
// A point of a sector is seen along a ray whose map-plane projection keeps
// one azimuth and crosses, from the viewer's sector on, only openings (a
// one-sided wall, a floor or a ceiling stops it); so its azimuth lies in the
// range that reached every sector on the way. The walk answers "cannot
// decide" wherever that argument does not hold for the map as drawn: the
// viewer outside every sector, geometry close enough to be cut by the near
// plane, sky surfaces (not drawn, so rays leave over or under the walls),
// damaged links, sectors the drawing leaves out, surfaces that no longer
// meet their walls (the host moved walls or heights after the map was
// prepared), and sloped openings whose steps leave a gap.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing_source.h"
#include "kelvor.h"

namespace kelvor::prism {

// What the walk needs of a view. Azimuths are atan2(dy, dx) in map units.
struct WalkView {
    int32_t x = 0, y = 0, z = 0;  // the viewer (z in map z units, growing downward)
    double forward = 0;           // azimuth of the view's forward direction
    // Directions the view volume covers, relative to `forward`, within
    // (-pi, pi]; every direction when `fullCircle`.
    double left = 0, right = 0;
    bool fullCircle = true;
    // Distance from the eye within which the near plane may cut geometry
    // away (map units; heights in map z units).
    double nearRadius = 0;
    // Where exactly: the pyramid from the eye to the near face of the view
    // volume. Its corners relative to the viewer on the map plane (the eye
    // and the near face's four), and the heights of the near face's corners
    // above the eye, lowest and highest. Without them (nearCorners 0) the
    // whole ball of nearRadius counts.
    int32_t nearCorners = 0;
    double nearPlan[5][2] = {};
    double nearLow = 0, nearHigh = 0;
};

// Takes the view's directions and near radius from projection x model-view
// (column by column, as ClipSpace holds it) for vertices given relative to
// the viewer as (x, height, y). False when it is not a perspective
// projection with the eye at the origin.
bool WalkViewFromClipSpace(const double clip[16], WalkView &view);

// Horizontal directions relative to the view's forward one: a closed
// interval within (-pi, pi] (its ends may lie a little past), or all.
struct Directions {
    double low = 0, high = 0;
    bool all = false;
};

// The directions of `range` that pass a wall whose ends lie at relative
// azimuths a1 and a2 (NaN for an end at the viewer), widened a little for
// rounding; false when none does. A wall seen across the seam behind the
// viewer (its ends more than half a turn apart) covers the directions from
// its larger azimuth round to its smaller one through the seam; what of the
// range lies there may be two pieces, kept as one interval around both.
bool DirectionsThrough(const Directions &range, double a1, double a2, Directions &pass);

// What the last walk answered: decided, or why it could not.
enum class WalkOutcome {
    kDecided,
    kNoView,          // the view is not a perspective one from the viewer
    kViewerOutside,   // in no sector
    kViewerInMany,    // in more than one sector
    kTooClose,        // a wall, floor or ceiling of its sector where the near plane cuts
    kNotDrawn,        // reached a sector the drawing leaves out (walls, distance, no surfaces)
    kSky,             // reached a sector with a parallax floor or ceiling
    kReshaped,        // reached a sector moved or reshaped since its surfaces were made
    kOpenLoop,        // reached a sector whose wall loops do not close
    kDamagedLink,     // an opening whose link does not lead back
    kStepGap,         // an opening between slopes whose steps leave a gap
    kTooLong,         // past the cap on steps
};
const char *WalkOutcomeName(WalkOutcome outcome);

class SectorWalk {
public:
    // The sector and wall shapes the floor and ceiling surfaces were made
    // from (taken when the map is prepared).
    void Prepare(const MapData &map);

    // Walks sectors 0 .. sectorCount - 1 of `map` (those with surfaces). True
    // when it decided; Reached() then tells which sectors can be seen.
    bool Run(const MapData &map, int32_t sectorCount, const WalkView &view, DrawingSource &source);

    bool Decided() const { return outcome_ == WalkOutcome::kDecided; }
    WalkOutcome Outcome() const { return outcome_; }
    // Undecided until the next Run (a view the walk cannot take).
    void Forget() { outcome_ = WalkOutcome::kNoView; }
    bool Reached(int32_t sector) const
    {
        return sector >= 0 && static_cast<size_t>(sector) < reachedStamp_.size() && reachedStamp_[sector] == stamp_;
    }
    // True when the last walk decided that `sector`, a sector it walked with
    // valid walls, cannot be seen.
    bool LeftOut(int32_t sector) const;
    // Sectors reached in the last decided walk, in the order first reached.
    const std::vector<int16_t> &ReachedSectors() const { return reached_; }
    // Sector visits of the last walk (a sector is walked again when its range
    // grows).
    int64_t Steps() const { return steps_; }

private:
    struct Shape {
        int16_t firstWall, wallCount;
        int32_t ceilingZ, floorZ;
        uint16_t ceilingFlags, floorFlags;
        int16_t ceilingSlope, floorSlope;
    };
    struct Corner {
        int32_t x, y;
        int16_t nextPoint;
    };

    void NewStamp();
    WalkOutcome Walkable(const MapData &map, int32_t sector, int32_t sectorCount, const WalkView &view, DrawingSource &source);
    double Azimuth(const MapData &map, int32_t wall, const WalkView &view);
    bool Reach(int32_t sector, const Directions &range);

    bool Finish(WalkOutcome outcome);

    WalkOutcome outcome_ = WalkOutcome::kNoView;
    uint32_t stamp_ = 0;
    int32_t count_ = 0;
    int64_t steps_ = 0;
    std::vector<uint32_t> reachedStamp_;  // per sector: reached in the walk of this stamp
    std::vector<uint32_t> validStamp_;    // per sector: its walls are valid in this walk
    std::vector<Directions> range_;            // per sector, valid where reached
    std::vector<uint8_t> queued_;         // per sector
    std::vector<int16_t> queue_;
    std::vector<int16_t> reached_;
    std::vector<uint32_t> azimuthStamp_;  // per wall: its start point's azimuth is known
    std::vector<double> azimuth_;
    std::vector<uint32_t> seenStamp_;  // per wall, for checking a sector's loops
    std::vector<Shape> shapes_;        // as prepared
    std::vector<Corner> corners_;
};

}  // namespace kelvor::prism
