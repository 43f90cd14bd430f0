/*
 * Reads a whole regular file into memory and refuses folders, devices, pipes and files above a
 * size cap. Every refusal goes through Fail, with a message that names the path and, where known,
 * the cause from Cause.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvor::platform {
namespace {

bool Fail(std::string *error, const std::string &message)
{
    if (error) *error = message;
    return false;
}

std::string Cause(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

bool ReadRegularFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error, uint64_t maxBytes)
{
    // Non-blocking, so that opening a pipe with no writer does not wait.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // errno is saved first because the stat below may overwrite it; stat is used only to tell
        // a folder apart for a clearer message.
        int code = errno;
        struct stat status;
        if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return Fail(error, "'" + path + "' is a folder, not a regular file");
        return Fail(error, "cannot open '" + path + "': " + Cause(code));
    }
    struct stat status;
    // An open that succeeded on a FIFO or a device is refused here, after O_NONBLOCK kept the open
    // from waiting.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        bool folder = S_ISDIR(status.st_mode);
        ::close(descriptor);
        return Fail(error, "'" + path + (folder ? "' is a folder, not a regular file" : "' is not a regular file"));
    }
    // The size comes from fstat on the open descriptor, so the cap check and the reads concern the
    // same file even if the path is replaced meanwhile.
    uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size > maxBytes) {
        ::close(descriptor);
        return Fail(error, "'" + path + "' is too large (" + std::to_string(size) + " bytes; at most " +
                               std::to_string(maxBytes) + ")");
    }
    // The length read is the length the file had when opened: a file that
    // grows meanwhile is read as it was.
    bytes->resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes->size()) {
        ssize_t n = ::read(descriptor, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int code = errno;
            ::close(descriptor);
            bytes->clear();
            return Fail(error, "cannot read '" + path + "': " + Cause(code));
        }
        // A zero read means the file shrank. The loop stops and the resize below trims the buffer
        // to what was read, so a file cut from 100 to 60 bytes yields 60.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(descriptor);
    bytes->resize(got);
    return true;
}

}  // namespace kelvor::platform
