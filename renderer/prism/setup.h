// The slots of prism's set-up, map store and screenshot, as the plug-in's
// prepared context names them.
#pragma once
#include <cstdint>

#include "prism.h"

namespace kelvor::prism {

int32_t Initialize(void *window);
int32_t Configure();
int32_t ShowAbout();
int32_t Shutdown();
void BeginFrame();
int32_t IsFullScreen();
int32_t GetScreenWidth();
int32_t GetScreenHeight();
void SetMap(MapData *map);
MapData *GetMapAddress();
void TakeScreenShot(const char *file);

// True while an OpenGL context is current on the render thread.
bool HasContext();
// The output window's client size in pixels (0 by 0 without a window).
void ClientSize(int *width, int *height);

}  // namespace kelvor::prism
