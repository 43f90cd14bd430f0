// Small text dialogs on the terminal the process runs in.
#pragma once

namespace kelvor::platform {

// True when both standard input and standard output are a terminal, so a
// dialog can ask its questions there.
bool TerminalIsInteractive();

}  // namespace kelvor::platform
