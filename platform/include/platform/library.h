// Dynamic libraries: load by file name as given, look up an export by name.
#pragma once

namespace kelvor::platform {

using LibraryHandle = void *;

// Returns null when the library cannot be loaded.
LibraryHandle LoadLibrary(const char *fileName);
// Returns null when the library has no such export.
void *FindSymbol(LibraryHandle library, const char *name);
// Text of the last loading failure, for diagnostics.
const char *LastLibraryError();

}  // namespace kelvor::platform
