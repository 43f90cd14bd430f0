// Files written whole or not at all. The contents go to a temporary file in
// the target's folder, are flushed to the disk, and only then replace the
// target by a rename. Any failure (full disk, file size limit, no permission,
// a folder where the file should be) removes the temporary file and leaves
// the old file exactly as it was; the message names the file and the cause.
//
// The temporary file is hidden (".NAME.~0", ".NAME.~1", ... beside NAME) and
// locked while it is written. One left behind by a run that was killed is
// taken over, or removed, by the next write to the same file; a program that
// calls InstallWriteSignalHandling removes its own on SIGINT and SIGTERM.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::platform {

// What Open does with a symbolic link standing at the path. Follow replaces
// the file the link names (a settings file kept elsewhere stays a link);
// Replace puts the new file in place of the link itself and never writes
// where it points: for files whose names come from untrusted data, such as
// entries extracted from an archive.
enum class Links { Follow, Replace };

// For programs, never for the engine library (which leaves a host's signals
// alone): ignores SIGXFSZ, so that a file size limit makes a write fail with
// "File too large" and the old file is kept, and on SIGINT, SIGTERM and SIGHUP
// removes the temporary files of the writes in progress before the program
// ends of the signal as it would have.
void InstallWriteSignalHandling();

// Replaces (or creates) the file at path with size bytes of data. On failure
// returns false, leaves any old file untouched and, when error is not null,
// stores a message such as "cannot write 'out.grp': No space left on device".
bool WriteFileAtomic(const std::string &path, const void *data, size_t size, std::string *error);

// A file written piece by piece and put in place by Commit. Until Commit
// succeeds the target is untouched; destroying an uncommitted AtomicFile (or
// calling Discard) removes the temporary file.
//
//   AtomicFile file;
//   if (!file.Open(path, &error)) ...
//   file.Write(header, sizeof header);
//   file.Write(body.data(), body.size());
//   if (!file.Commit(&error)) ...   // reports a failure of any Write too
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file next to path. False (with a message) when it
    // cannot be made; an AtomicFile already open is discarded first.
    bool Open(const std::string &path, std::string *error, Links links = Links::Follow);
    // Appends bytes. After the first failure every later Write does nothing and
    // returns false; Commit reports that failure.
    bool Write(const void *data, size_t size);
    // Flushes, syncs and renames the temporary file over the target. False
    // (with a message) when anything failed since Open; the target is then as
    // it was and the temporary file is gone.
    bool Commit(std::string *error);
    // Removes the temporary file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return descriptor_ >= 0; }

private:
    friend class AtomicBatch;
    bool Flush();
    bool Fail(int code);
    // Commit in two halves, for a batch: everything written and closed but
    // not synced; then renamed into place (the caller syncs).
    bool Finish();
    bool Place(std::string *error);
    void Forget();

    int descriptor_ = -1;
    std::string name_;       // the path as given, for messages
    std::string target_;     // the file being replaced (a link's target)
    std::string temporary_;  // its temporary sibling
    int registered_ = -1;    // its place in the list the signal handler removes
    std::vector<char> buffer_;
    std::string failure_;    // first failure since Open; empty while all is well
};

// Many files written at once, each whole or not at all, with one sync for
// all of them instead of two for each: every file goes to its temporary file;
// once enough are written (or at Finish) the file system is synced once, each
// temporary is renamed into place and each folder synced once. `done` hears
// of every file as it is put in place (error empty) or fails (error set).
//
//   AtomicBatch batch(Links::Replace, [&](const std::string &path, const std::string &error) { ... });
//   for (...) batch.Add(path, data, size);
//   batch.Finish();
class AtomicBatch {
public:
    using Done = std::function<void(const std::string &path, const std::string &error)>;
    AtomicBatch(Links links, Done done) : links_(links), done_(std::move(done)) {}
    ~AtomicBatch();
    AtomicBatch(const AtomicBatch &) = delete;
    AtomicBatch &operator=(const AtomicBatch &) = delete;

    void Add(const std::string &path, const void *data, size_t size);
    void Finish();

private:
    Links links_;
    Done done_;
    std::vector<std::unique_ptr<AtomicFile>> pending_;
    size_t pendingBytes_ = 0;
};

}  // namespace kelvor::platform
