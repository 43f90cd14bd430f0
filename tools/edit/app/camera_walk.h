// How the 3D camera walks: as the sample game's player does, with the
// engine's own movement clipping (ClipMove) over a copy of the map, so the
// camera goes where the player can go. Walls that block (one-sided walls and
// walls flagged as blocking) stop it and it slides along them; it keeps 128
// map units from walls; it steps up onto floors at most 64 map z units
// higher, does not pass under a ceiling that comes within 64 map z units of
// its eye, and keeps its eye 512 map z units above the floor under it.
// Outside every sector it moves freely, so it can be brought back in.
#pragma once

#include <cstdint>
#include <memory>

#include "edit_map.h"
#include "surface_pick.h"

namespace kelvor::tools {

class CameraWalk {
public:
    static constexpr double kEyeHeight = 512;  // map z units above the floor, as the game's player

    CameraWalk();
    ~CameraWalk();

    // Takes the map again when `generation` differs from the last one taken.
    void Update(const kelvor::edit::Map &map, uint64_t generation);
    // Moves the camera by (dx, dy) map units, clipped as the player's move,
    // and puts its eye over the floor it reaches.
    void Walk(Camera3D *camera, double dx, double dy);
    // Puts the eye over the floor at the camera's point (when in a sector).
    void Stand(Camera3D *camera);

private:
    std::unique_ptr<MapData> data_;
    uint64_t generation_ = 0;
};

}  // namespace kelvor::tools
