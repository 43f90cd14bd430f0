// The terminal the process runs in, for small text dialogs.
#pragma once

namespace platform {

// True when both standard input and standard output are a terminal.
bool TerminalIsInteractive();

}  // namespace platform
