// A renderer plug-in's prepared RendererContext: every slot filled from the
// static member function of the same name of a plug-in's slot type, and the
// three texts.
#pragma once

#include <cstdio>

#include "kelvor.h"

namespace kelvor::common {

template <typename Slots>
RendererContext MakeRendererContext(const char *name, const char *vendor, const char *version)
{
    RendererContext context{};
    context.Initialize = Slots::Initialize;
    context.Configure = Slots::Configure;
    context.ShowAbout = Slots::ShowAbout;
    context.Shutdown = Slots::Shutdown;
    context.DrawView = Slots::DrawView;
    context.SetMap = Slots::SetMap;
    context.BeginFrame = Slots::BeginFrame;
    context.DrawDisplayList = Slots::DrawDisplayList;
    context.GetMapAddress = Slots::GetMapAddress;
    context.IsFullScreen = Slots::IsFullScreen;
    context.GetScreenWidth = Slots::GetScreenWidth;
    context.GetScreenHeight = Slots::GetScreenHeight;
    context.SetMeshForTile = Slots::SetMeshForTile;
    context.TakeScreenShot = Slots::TakeScreenShot;
    std::snprintf(context.name, sizeof context.name, "%s", name);
    std::snprintf(context.vendor, sizeof context.vendor, "%s", vendor);
    std::snprintf(context.version, sizeof context.version, "%s", version);
    return context;
}

}  // namespace kelvor::common
