// The working copy of the map: the one live map after a set-map, read by the
// drawing, the engine's geometry and the host through its fixed address.
#include <cstring>

#include "setup.h"

namespace kelvor::prism {
namespace {

struct MapStore {
    MapData mapWork{};  // all zero until the first map
};

MapStore &Store()
{
    static MapStore store;
    return store;
}

}  // namespace

MapData &WorkingMap() { return Store().mapWork; }

void SetMap(MapData *map)
{
    if (!map) return;
    // The host waits for this request, but the lock still orders the new map
    // against any pass copy and keeps the render thread's rule: the live map
    // is touched only under it.
    KELVOR_GFX_LockMap();
    std::memcpy(&WorkingMap(), map, sizeof(MapData));
    KELVOR_GFX_UnlockMap();
    PrepareMap(*map);
}

MapData *GetMapAddress() { return &WorkingMap(); }

}  // namespace kelvor::prism
