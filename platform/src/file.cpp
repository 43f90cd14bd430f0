/*
 * Reads regular files and manages paths through POSIX and std::filesystem. OpenRegularFile,
 * GetFileIdentity and GetOpenFileIdentity accept only regular files and fill a FileIdentity
 * through FromStat: device, inode, size and modification time, which together tell whether a file
 * has changed. ReadAt then reads at absolute offsets with pread, which leaves the descriptor's
 * offset alone. The other functions test and add owner write permission, copy one file over
 * another through AtomicFile, test whether two paths name the same file and make temporary
 * folders.
 */
#include "platform/file.h"

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kelvor::platform {
namespace {

void FromStat(const struct stat &status, FileIdentity *identity)
{
    identity->device = static_cast<uint64_t>(status.st_dev);
    identity->inode = static_cast<uint64_t>(status.st_ino);
    identity->size = static_cast<uint64_t>(status.st_size);
    // The modification time in nanoseconds: 3 s and 5 ns give 3000000005.
    identity->modifiedNanoseconds =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace

bool GetFileIdentity(const char *path, FileIdentity *identity)
{
    struct stat status;
    if (!path || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    FromStat(status, identity);
    return true;
}

bool GetOpenFileIdentity(FILE *file, FileIdentity *identity)
{
    struct stat status;
    if (!file || ::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    FromStat(status, identity);
    return true;
}

FILE *OpenRegularFile(const char *path, FileIdentity *identity)
{
    if (!path) return nullptr;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    // Directories, FIFOs and devices are turned away. For a regular file, O_NONBLOCK is cleared
    // again so later reads block as usual.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "rb");
    // Until fdopen succeeds, the descriptor must be closed here. Once it succeeds, the FILE owns
    // it.
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    FromStat(status, identity);
    return file;
}

// Loops because pread may return fewer bytes than asked, and retries on EINTR. A zero return means
// the file ended early and fails: asking for 100 bytes at offset 950 of a 1000-byte file gets 50,
// then 0, so the result is false with 50 bytes already written out.
bool ReadAt(FILE *file, uint64_t offset, void *destination, size_t size)
{
    if (!file) return false;
    int fd = ::fileno(file);
    auto *out = static_cast<char *>(destination);
    while (size > 0) {
        ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool IsReadOnly(const char *path)
{
    std::error_code error;
    // A symbolic link is never read-only itself, and what it points to is
    // left alone.
    auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return false;
    // Only the owner's write bit is tested.
    return (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

bool ClearReadOnly(const char *path)
{
    std::error_code error;
    // Adds the owner's write bit and keeps every other permission bit.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    return !error;
}

bool CopyFileOver(const char *source, const char *destination)
{
    std::FILE *in = std::fopen(source, "rb");
    if (!in) return false;
    // The destination is replaced only once the whole copy is written.
    // A link standing at the destination is replaced, not written through.
    kelvor::platform::AtomicFile out;
    bool ok = out.Open(destination, nullptr, Links::Replace);
    char chunk[65536];
    size_t got;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0) ok = out.Write(chunk, got);
    // ferror tells a read error from the end of the file. Without this check a failed read would
    // commit a short copy.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok && out.Commit(nullptr);
}

bool SameFile(const char *a, const char *b)
{
    std::error_code error;
    // An error, such as a path that does not exist, counts as not the same file.
    bool same = std::filesystem::equivalent(a, b, error);
    return !error && same;
}

std::string MakeTemporaryFolder(const std::string &prefix, std::string *error)
{
    std::error_code code;
    std::filesystem::path base = std::filesystem::temp_directory_path(code);
    // Falls back to /tmp when the system temporary directory cannot be found.
    if (code) base = "/tmp";
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp rewrites the trailing six Xs in place, so on success pattern holds the path of the
    // new folder. On failure the result is an empty string.
    if (!::mkdtemp(pattern.data())) {
        if (error) *error = "cannot make a folder in '" + base.string() + "': " + std::strerror(errno);
        return {};
    }
    return pattern;
}

}  // namespace kelvor::platform
