#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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

// The temporary files of this program's writes in progress, for the signal
// handler: fixed slots of plain pointers, read there without locks or
// allocation. A write that finds every slot taken is not listed (its
// temporary is then left to the next write of the same file).
constexpr int kListed = 1024;
std::atomic<char *> listed[kListed];

int List(const std::string &path)
{
    char *copy = ::strdup(path.c_str());
    if (!copy) return -1;
    for (int i = 0; i < kListed; ++i) {
        char *empty = nullptr;
        if (listed[i].compare_exchange_strong(empty, copy)) return i;
    }
    std::free(copy);
    return -1;
}

void Unlist(int *slot)
{
    if (*slot < 0) return;
    std::free(listed[*slot].exchange(nullptr));
    *slot = -1;
}

void RemoveListedAndDie(int signal)
{
    for (std::atomic<char *> &slot : listed) {
        char *path = slot.load();
        if (path) ::unlink(path);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Temporary names: ".NAME.~0" up to ".NAME.~7" beside NAME. Whoever writes
// through one holds an exclusive lock on it; a name that exists but is not
// locked is left from a run that ended before it could clean up, and is taken
// over (or removed).
constexpr int kTemporaryNames = 8;

std::string TemporaryName(const std::string &target, int n)
{
    return FolderOf(target) + "/." + std::filesystem::path(target).filename().string() + ".~" + std::to_string(n);
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens an existing or new temporary name without following a link, and
// locks it. -1 with *code 0 when the name is busy or unusable (try the
// next), -1 with *code set when no file can be made in the folder at all.
int TakeTemporary(const std::string &name, bool create, bool *existed, int *code)
{
    *code = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int descriptor = create ? ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0600) : -1;
        *existed = !create || (descriptor < 0 && errno == EEXIST);
        if (descriptor < 0 && *existed) descriptor = ::open(name.c_str(), flags);
        if (descriptor < 0) {
            if (errno == ENOENT && *existed && create) continue;  // removed meanwhile
            if (!create || errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == ETXTBSY ||
                (errno == EACCES && *existed))
                return -1;
            *code = errno;
            return -1;
        }
        struct stat opened, named;
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            return -1;
        }
        // Still the file under that name (not removed by another writer's
        // clean-up between the open and the lock)?
        if (::lstat(name.c_str(), &named) == 0 && SameFile(opened, named)) return descriptor;
        ::close(descriptor);
        if (!create) return -1;
    }
    return -1;
}

}  // namespace

void InstallWriteSignalHandling()
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = RemoveListedAndDie;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller's parent ignores (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

namespace {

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

bool AtomicFile::Open(const std::string &path, std::string *error, Links links)
{
    Discard();
    name_ = path;
    target_ = path;
    failure_.clear();
    buffer_.clear();

    struct stat status;
    struct stat linkStatus;
    bool isLink = ::lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
    bool exists;
    if (isLink && links == Links::Replace) {
        // The link itself is replaced, as a new file: nothing is read from or
        // written to where it points.
        exists = false;
    } else {
        exists = ::stat(path.c_str(), &status) == 0;
        // A symbolic link keeps pointing where it did: the file it names is replaced.
        if (exists && isLink) {
            std::error_code ignored;
            std::filesystem::path resolved = std::filesystem::canonical(path, ignored);
            if (!ignored) target_ = resolved.string();
        }
    }
    // Only a regular file is replaced: a rename would put a file in place of a
    // folder's name or of a device such as /dev/null.
    if (exists && S_ISDIR(status.st_mode)) {
        Fail(EISDIR);
    } else if (exists && !S_ISREG(status.st_mode)) {
        failure_ = "cannot write '" + name_ + "': not a regular file";
    } else {
        int code = 0;
        bool existed = false;
        int taken = -1;
        for (int n = 0; n < kTemporaryNames && descriptor_ < 0 && code == 0; ++n) {
            descriptor_ = TakeTemporary(TemporaryName(target_, n), true, &existed, &code);
            if (descriptor_ >= 0) taken = n;
        }
        if (descriptor_ < 0 && code == 0) {
            // Every name busy: a name of its own (not cleaned up if killed).
            std::string pattern = FolderOf(target_) + "/." + std::filesystem::path(target_).filename().string() + ".XXXXXX";
            descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (descriptor_ < 0) code = errno;
            else temporary_ = pattern;
        } else if (descriptor_ >= 0) {
            temporary_ = TemporaryName(target_, taken);
        }
        if (descriptor_ < 0) {
            Fail(code);
        } else {
            registered_ = List(temporary_);
            if (existed) ::ftruncate(descriptor_, 0);
            // A left-over name is a sign of a run that was killed: remove the
            // others it may have left too.
            if (existed || taken > 0) {
                for (int n = 0; n < kTemporaryNames; ++n) {
                    if (n == taken) continue;
                    std::string other = TemporaryName(target_, n);
                    bool ignored;
                    int code2;
                    int stale = TakeTemporary(other, false, &ignored, &code2);
                    if (stale < 0) continue;
                    ::unlink(other.c_str());
                    ::close(stale);
                }
            }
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

bool AtomicFile::Finish()
{
    if (descriptor_ < 0) {
        if (failure_.empty()) failure_ = "cannot write '" + name_ + "': the file was not opened";
        return false;
    }
    bool ok = failure_.empty() && Flush();
    // A batch holds many of these open: none keeps its write buffer.
    buffer_.shrink_to_fit();
    return ok;
}

bool AtomicFile::Place(std::string *error)
{
    if (descriptor_ >= 0) {
        int descriptor = descriptor_;
        descriptor_ = -1;
        Unlist(&registered_);
        // Renamed while still locked, so no other writer takes it over first.
        if (failure_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
        if (::close(descriptor) != 0 && failure_.empty()) Fail(errno);
        if (failure_.empty()) {
            temporary_.clear();
            return true;
        }
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (error) *error = failure_;
    return false;
}

bool AtomicFile::Commit(std::string *error)
{
    if (Finish() && ::fsync(descriptor_) != 0) Fail(errno);
    if (!Place(error)) return false;
    SyncFolder(FolderOf(target_));
    return true;
}

void AtomicFile::Discard()
{
    Unlist(&registered_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    buffer_.clear();
}

namespace {

// Files held open at once by a batch: well within the usual limit of 1,024
// descriptors. Data is put in place at least every 64 MiB as well.
constexpr size_t kBatchFiles = 256;
constexpr size_t kBatchBytes = 64u << 20;

}  // namespace

AtomicBatch::~AtomicBatch() { Finish(); }

void AtomicBatch::Add(const std::string &path, const void *data, size_t size)
{
    auto file = std::make_unique<AtomicFile>();
    std::string error;
    if (!file->Open(path, &error, links_)) {
        done_(path, error);
        return;
    }
    file->Write(data, size);
    if (!file->Finish()) {
        file->Place(&error);
        done_(path, error);
        return;
    }
    pendingBytes_ += size;
    pending_.push_back(std::move(file));
    if (pending_.size() >= kBatchFiles || pendingBytes_ >= kBatchBytes) Finish();
}

void AtomicBatch::Finish()
{
    if (pending_.empty()) return;
    // One sync of each file system for all the files: their data is on the
    // disk before any of them is renamed into place.
    std::set<std::string> folders;
    for (const auto &file : pending_) folders.insert(FolderOf(file->target_));
    std::set<dev_t> synced;
    for (const std::string &folder : folders) {
        struct stat status;
        if (::stat(folder.c_str(), &status) != 0 || !synced.insert(status.st_dev).second) continue;
        int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) continue;
        if (::syncfs(descriptor) != 0) {
            // Not known to be on the disk: each file is synced by itself.
            for (auto &file : pending_)
                if (file->failure_.empty() && ::fsync(file->descriptor_) != 0) file->Fail(errno);
        }
        ::close(descriptor);
    }
    for (auto &file : pending_) {
        std::string error;
        std::string name = file->name_;
        file->Place(&error);
        done_(name, error);
    }
    for (const std::string &folder : folders) SyncFolder(folder);
    pending_.clear();
    pendingBytes_ = 0;
}

}  // namespace kelvor::platform
