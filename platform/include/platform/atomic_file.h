// Files written whole or not at all. The contents go to a temporary file in
// the target's folder, are flushed to the disk, and only then replace the
// target by a rename. Any failure (full disk, file size limit, no permission,
// a folder where the file should be) removes the temporary file and leaves
// the old file exactly as it was; the message names the file and the cause.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvor::platform {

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
    bool Open(const std::string &path, std::string *error);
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
    bool Flush();
    bool Fail(int code);

    int descriptor_ = -1;
    std::string name_;       // the path as given, for messages
    std::string target_;     // the file being replaced (a link's target)
    std::string temporary_;  // its temporary sibling
    std::vector<char> buffer_;
    std::string failure_;    // first failure since Open; empty while all is well
};

}  // namespace kelvor::platform
