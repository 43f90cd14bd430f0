#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kelvor::platform {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

std::string ErrorText(int code)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
}

// The process's file-creation mask, read without changing it (umask() itself
// can only be read by setting it, which would race with other threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

bool WriteAll(int descriptor, const char *data, size_t size, int *code)
{
    while (size > 0) {
        ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            *code = errno;
            return false;
        }
        if (written == 0) {
            *code = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes a finished rename durable; a failure here cannot undo the rename and
// the data itself is already synced, so it is not reported.
void SyncFolder(const std::string &folder)
{
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

std::string FolderOf(const std::string &path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

bool WriteFileAtomic(const std::string &path, const void *data, size_t size, std::string *error)
{
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    file.Write(data, size);
    return file.Commit(error);
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(int code)
{
    if (failure_.empty()) failure_ = "cannot write '" + name_ + "': " + ErrorText(code);
    return false;
}

bool AtomicFile::Open(const std::string &path, std::string *error)
{
    Discard();
    name_ = path;
    target_ = path;
    failure_.clear();
    buffer_.clear();

    // A symbolic link keeps pointing where it did: the file it names is replaced.
    struct stat status;
    bool exists = ::stat(path.c_str(), &status) == 0;
    struct stat linkStatus;
    if (exists && ::lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) {
        std::error_code ignored;
        std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
        if (!ignored) target_ = resolved.string();
    }
    // Only a regular file is replaced: a rename would put a file in place of a
    // folder's name or of a device such as /dev/null.
    if (exists && S_ISDIR(status.st_mode)) {
        Fail(EISDIR);
    } else if (exists && !S_ISREG(status.st_mode)) {
        failure_ = "cannot write '" + name_ + "': not a regular file";
    } else {
        std::string pattern = FolderOf(target_) + "/." +
                              std::filesystem::path(target_).filename().string() + ".XXXXXX";
        descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            Fail(errno);
        } else {
            temporary_ = pattern;
            mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~CurrentUmask());
            ::fchmod(descriptor_, mode);
        }
    }
    if (failure_.empty()) return true;
    if (error) *error = failure_;
    return false;
}

bool AtomicFile::Flush()
{
    if (buffer_.empty()) return true;
    int code = 0;
    bool ok = WriteAll(descriptor_, buffer_.data(), buffer_.size(), &code);
    buffer_.clear();
    return ok || Fail(code);
}

bool AtomicFile::Write(const void *data, size_t size)
{
    if (descriptor_ < 0 || !failure_.empty()) return false;
    if (size == 0) return true;
    const char *bytes = static_cast<const char *>(data);
    if (buffer_.size() + size <= kBufferSize) {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        return true;
    }
    if (!Flush()) return false;
    if (size < kBufferSize) {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        return true;
    }
    int code = 0;
    return WriteAll(descriptor_, bytes, size, &code) || Fail(code);
}

bool AtomicFile::Commit(std::string *error)
{
    if (descriptor_ < 0) {
        if (failure_.empty()) failure_ = "cannot write '" + name_ + "': the file was not opened";
    } else {
        if (failure_.empty() && Flush() && ::fsync(descriptor_) != 0) Fail(errno);
        int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0 && failure_.empty()) Fail(errno);
        if (failure_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
        if (failure_.empty()) {
            temporary_.clear();
            SyncFolder(FolderOf(target_));
            return true;
        }
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (error) *error = failure_;
    return false;
}

void AtomicFile::Discard()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
}

}  // namespace kelvor::platform
