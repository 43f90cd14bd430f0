/*
 * Interactive only when both standard input and output are terminals.
 */
#include "platform/terminal_dialog.h"

#include <unistd.h>

namespace kelvor::platform {

bool TerminalIsInteractive() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace kelvor::platform
