// File services the engine needs beyond stdio: a file's identity (which file
// it is, its size and modification time) in one call, the read-only attribute (the owner's write
// permission bit) and copying a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kelvor::platform {

struct FileIdentity {
    // Device and inode: two paths with equal values name the same file.
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;  // modification time since the epoch
    bool operator==(const FileIdentity &) const = default;
};

// Identity of the regular file at path; false when there is none.
bool GetFileIdentity(const char *path, FileIdentity *identity);
// Identity of an open file; false when it is not a regular file.
bool GetOpenFileIdentity(FILE *file, FileIdentity *identity);

// Opens the regular file at path for reading, with its identity; null for a
// directory, FIFO or device. A FIFO without a writer does not block the call.
FILE *OpenRegularFile(const char *path, FileIdentity *identity);

// Reads size bytes at offset of an open file without moving its position or
// using its stream buffer. False on a short read.
bool ReadAt(FILE *file, uint64_t offset, void *destination, size_t size);

// True when a regular file (not a symbolic link) exists at path and its owner
// may not write it.
bool IsReadOnly(const char *path);
// Gives the owner write permission, leaving the other permission bits.
bool ClearReadOnly(const char *path);

// Copies source to destination, replacing it only once the copy is whole; a
// symbolic link at destination is replaced, not written through. False when
// the copy failed (the destination is then as it was).
bool CopyFileOver(const char *source, const char *destination);

// True when both paths name the same existing file.
bool SameFile(const char *a, const char *b);

// Makes a new folder only this user may enter, named `prefix` and six random
// characters, in the system's temporary folder ($TMPDIR, else /tmp). Its path,
// or "" with the reason in *error.
std::string MakeTemporaryFolder(const std::string &prefix, std::string *error);

}  // namespace kelvor::platform
