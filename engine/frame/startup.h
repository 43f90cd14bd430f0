// Engine start-up helpers shared by the families.
#pragma once
#include <cstdint>
#include <string>

#include "kelvor.h"

namespace kelvor::engine {

constexpr uint32_t kIconStop = 0x10;

// Formats printf-style (at most 255 characters) and shows a modal message box.
// The owner window is always none on this platform.
void FormattedMessageBox(const char *title, uint32_t type, const char *format, ...)
    KELVOR_PRINTF(3, 4);

// A compiler date ("Mmm dd yyyy", the day padded with a space) as month
// abbreviation, day and year separated by single spaces: "Dec 3 2026".
std::string FormatBuildDate(const char *compilerDate);

}  // namespace kelvor::engine
