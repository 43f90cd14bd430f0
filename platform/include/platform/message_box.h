// Message boxes. Every box is written to standard error; it is then handed to
// the host's handler when one is installed, or shown with a desktop message
// box when a display is available (unless KELVOR_MESSAGEBOX=stderr).
#pragma once
#include <cstdint>

namespace kelvor::platform {

enum : uint32_t {
    kMessageBoxIconStop = 0x10,
    kMessageBoxIconInformation = 0x40,
};

using MessageBoxHandler = void (*)(const char *title, const char *text, uint32_t flags);

void ShowMessageBox(const char *title, const char *text, uint32_t flags);
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace kelvor::platform
