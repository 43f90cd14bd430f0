#include "platform/library.h"

#include <dlfcn.h>

namespace kelvor::platform {

LibraryHandle LoadLibrary(const char *fileName)
{
    if (!fileName) return nullptr;
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void *FindSymbol(LibraryHandle library, const char *name)
{
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

const char *LastLibraryError()
{
    const char *text = dlerror();
    return text ? text : "";
}

}  // namespace kelvor::platform
