// A renderer plug-in for the tests: it records every call the engine makes in
// order, keeps a map store, and lets a test run code at two points of the
// render thread (before the output window exists, and at each BeginFrame).
// Its tick count advances only by the pass costs a test scripts, one per
// BeginFrame, so frame pacing can be checked exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using RecorderHook = void (*)();

extern "C" {
void Recorder_Calls(std::vector<std::string> *out);
void Recorder_Clear();
void Recorder_SetFullScreen(int32_t fullScreen);
void Recorder_SetScreenSize(int32_t width, int32_t height);
void Recorder_SetBeforeWindowHook(RecorderHook hook);
void Recorder_SetBeginFrameHook(RecorderHook hook);
void Recorder_ScriptPassCosts(const uint32_t *costs, int32_t count);
uint32_t Recorder_Tick();
void *Recorder_Window();
}
