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
    std::memcpy(&WorkingMap(), map, sizeof(MapData));
    PrepareMap();
}

MapData *GetMapAddress() { return &WorkingMap(); }

}  // namespace kelvor::prism
