#include "camera_walk.h"

#include <cmath>

#include "tables_writer.h"
#include "view3d.h"
#include "world/world.h"

namespace kelvor::tools {

namespace {

// The sample game's player body.
constexpr int32_t kWallDistance = 128;
constexpr int32_t kCeilingClearance = 4 << 8;                                      // file z units
constexpr int32_t kFloorClearance = (static_cast<int32_t>(CameraWalk::kEyeHeight) - 64) << 4;  // file z units
constexpr uint32_t kClipMask = KELVOR_WALL_BLOCKING | (uint32_t{KELVOR_SPRITE_BLOCKING} << 16);

int32_t Whole(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); }

}  // namespace

CameraWalk::CameraWalk() : data_(std::make_unique<MapData>()) {}

CameraWalk::~CameraWalk()
{
    if (kelvor::engine::world::Map() == data_.get()) kelvor::engine::world::AttachMap(nullptr);
}

void CameraWalk::Update(const kelvor::edit::Map &map, uint64_t generation)
{
    if (generation == generation_) return;
    generation_ = generation;
    ToMapData(map, data_.get());
    // The engine's movement reads the map, the sine table and the sprites
    // of each sector from its own state: this copy is the only map the
    // editor gives it.
    int16_t sine[kelvor::engine::world::kSineEntries];
    for (int32_t i = 0; i < kelvor::engine::world::kSineEntries; ++i) sine[i] = kelvor::gamedata::TableSine(i);
    kelvor::engine::world::SetSineTable(sine);
    kelvor::engine::world::AttachMap(data_.get());
    kelvor::engine::world::BuildSpriteSectorLists();
}

void CameraWalk::Walk(Camera3D *camera, double dx, double dy)
{
    int32_t x = Whole(camera->x), y = Whole(camera->y);
    int32_t sector = -1;
    KELVOR_ANIMATE_UpdateSector(x, y, &sector);
    if (sector < 0) {
        camera->x += dx;
        camera->y += dy;
        return;
    }
    int32_t z = Whole(camera->z * 16);
    int16_t in = static_cast<int16_t>(sector);
    KELVOR_ANIMATE_ClipMove(&x, &y, &z, &in, Whole(dx * 16384), Whole(dy * 16384), kWallDistance, kCeilingClearance,
                            kFloorClearance, kClipMask);
    camera->x = x;
    camera->y = y;
    Stand(camera);
}

void CameraWalk::Stand(Camera3D *camera)
{
    const int32_t x = Whole(camera->x), y = Whole(camera->y);
    int32_t sector = -1;
    KELVOR_ANIMATE_UpdateSector(x, y, &sector);
    if (sector >= 0) camera->z = KELVOR_ANIMATE_GetFloorHeight(sector, x, y) - kEyeHeight;
}

}  // namespace kelvor::tools
