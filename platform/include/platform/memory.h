// How the C library's allocator hands freed memory back to the system.
#pragma once

namespace kelvor::platform {

// Lets the process keep the memory it frees for reuse: the top of the heap is
// given back to the system only once 64 MiB of it lie free, and blocks below
// 32 MiB come from the heap rather than from mappings of their own. A software
// OpenGL driver takes and frees tens of megabytes in every frame it draws;
// handing them back and faulting them in again cost several times more than
// the drawing itself. Settings the user made through GLIBC_TUNABLES are kept.
// Safe to call more than once; a no-op where the C library has no such
// setting.
void KeepFreedMemoryForReuse();

}  // namespace kelvor::platform
