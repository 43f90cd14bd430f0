// Stand-ins for the drawing modules until they land: nothing is drawn.
#include "prism.h"

namespace prism {

void ResetTileTables() {}
void ReleaseTileTables() {}
void PrepareMap() {}
void DrawView(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DrawDisplayList(DisplayList *) {}
void SetMeshForTile(int32_t, const char *, float) {}

}  // namespace prism
