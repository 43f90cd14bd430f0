#include "platform/terminal_dialog.h"

#include <unistd.h>

namespace platform {

bool TerminalIsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
