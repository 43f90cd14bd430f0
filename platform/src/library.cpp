#include "platform/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kelvor::platform {
namespace {

thread_local std::string lastError;

bool ReadExactly(int descriptor, uint64_t offset, void *into, size_t size)
{
    ssize_t got = ::pread(descriptor, into, size, static_cast<off_t>(offset));
    return got == static_cast<ssize_t>(size);
}

// The dynamic loader maps a library's segments straight from the file; a
// segment that runs past the end of a cut-short file is mapped anyway and
// touching it kills the process with SIGBUS. So a 64-bit ELF file is checked
// first: its header, program headers and section headers, and every loaded
// segment must lie within the file. Returns the reason when they do not.
std::string TruncationOf(const char *path)
{
    int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {};  // the loader reports this itself
    std::string reason;
    struct stat status;
    Elf64_Ehdr header;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "not a regular file";
    } else if (ReadExactly(descriptor, 0, &header, sizeof header) &&
               std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64) {
        const uint64_t size = static_cast<uint64_t>(status.st_size);
        auto within = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
        const uint64_t programBytes = uint64_t{header.e_phnum} * header.e_phentsize;
        const uint64_t sectionBytes = uint64_t{header.e_shnum} * header.e_shentsize;
        if (!within(header.e_phoff, programBytes) || !within(header.e_shoff, sectionBytes) ||
            (header.e_phnum > 0 && header.e_phentsize < sizeof(Elf64_Phdr))) {
            reason = "the file is shorter than its ELF headers say (" + std::to_string(size) + " bytes)";
        }
        for (uint16_t i = 0; reason.empty() && i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            if (!ReadExactly(descriptor, header.e_phoff + uint64_t{i} * header.e_phentsize, &segment, sizeof segment))
                reason = "its program headers cannot be read";
            else if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz))
                reason = "the file is shorter than its ELF headers say (" + std::to_string(size) + " bytes; segment " +
                         std::to_string(i) + " ends at " + std::to_string(segment.p_offset + segment.p_filesz) + ")";
        }
    }
    ::close(descriptor);
    return reason;
}

}  // namespace

LibraryHandle OpenSharedLibrary(const char *fileName)
{
    lastError.clear();
    if (!fileName) {
        lastError = "no file name";
        return nullptr;
    }
    // A name without a slash is searched for by the loader; one with a slash
    // names the file, which is checked before it is mapped.
    if (std::strchr(fileName, '/')) {
        std::string truncation = TruncationOf(fileName);
        if (!truncation.empty()) {
            lastError = std::string(fileName) + ": " + truncation;
            return nullptr;
        }
    }
    LibraryHandle library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *text = dlerror();
        lastError = text ? text : "the library cannot be loaded";
    }
    return library;
}

void *FindSymbol(LibraryHandle library, const char *name)
{
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

const char *LastLibraryError()
{
    return lastError.c_str();
}

}  // namespace kelvor::platform
