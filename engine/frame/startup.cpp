/*
 * Formats text for a modal message box and turns a compiler date into a short build-date string.
 * KELVOR_Initialize clears the console log, prints the banner lines, then opens the main archive
 * and the sound bank, in that order. KELVOR_SetClock and KELVOR_SetMessageBoxHandler pass the
 * host's tick source and message-box handler to the platform layer.
 */
#include "frame/startup.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "frame/archive.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace kelvor::engine {

void FormattedMessageBox(const char *title, uint32_t type, const char *format, ...)
{
    char text[256] = {};
    va_list args;
    va_start(args, format);
    // Longer text is cut at 255 characters, which leaves room for the terminating zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kelvor::platform::ShowMessageBox(title, text, type);
}

std::string FormatBuildDate(const char *compilerDate)
{
    // Stream extraction skips the padding space before a one-digit day. A null date reads as three
    // empty fields, so the result is two spaces.
    std::istringstream fields(compilerDate ? compilerDate : "");
    std::string month, day, year;
    fields >> month >> day >> year;
    // A leading zero in the day is dropped as well.
    while (day.size() > 1 && day[0] == '0') day.erase(0, 1);
    return month + " " + day + " " + year;
}

}  // namespace kelvor::engine

extern "C" {

KELVOR_API int32_t KELVOR_Initialize(const char *grpFileName, const char *rtsFileName)
{
    KELVOR_CONSOLE_Clear();
    KELVOR_CONSOLE_PrintFormatted("Initializing the KELVOR Engine...\r\n");
    KELVOR_CONSOLE_PrintFormatted("KELVOR Engine by the Vantrel team, 2025-2026.\r\n");
    KELVOR_CONSOLE_PrintFormatted("Built on: %s.\r\n", kelvor::engine::FormatBuildDate(__DATE__).c_str());
    // A failed main archive returns 0 before the sound bank is tried; 1 is returned only when both
    // open.
    if (!kelvor::engine::archive::OpenMainArchive(grpFileName)) return 0;
    return kelvor::engine::archive::OpenSoundBank(rtsFileName) ? 1 : 0;
}

KELVOR_API void KELVOR_SetClock(TickClock tickMilliseconds)
{
    kelvor::platform::SetTickSource(tickMilliseconds);
}

KELVOR_API void KELVOR_SetMessageBoxHandler(MessageBoxHandler handler)
{
    kelvor::platform::SetMessageBoxHandler(handler);
}

}  // extern "C"
