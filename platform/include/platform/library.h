// Dynamic libraries: load by file name as given, look up an export by name.
#pragma once

namespace kelvor::platform {

using LibraryHandle = void *;

// Returns null when the library cannot be loaded. A file named by a path is
// refused before the loader sees it when it is not a regular file or is
// shorter than its ELF headers say (mapping it would end the process).
LibraryHandle OpenSharedLibrary(const char *fileName);
// Returns null when the library has no such export.
void *FindSymbol(LibraryHandle library, const char *name);
// Why the last OpenSharedLibrary on this thread failed (the loader's own
// text, or the reason the file was refused); empty after a success.
const char *LastLibraryError();

}  // namespace kelvor::platform
