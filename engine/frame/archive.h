// The archive manager: the main GRP archive, the second search directory and
// the RTS sound bank's directory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kelvor::engine::archive {

// Makes the named GRP file the main archive (the pointer is kept, not the text).
int32_t OpenMainArchive(const char *name);

// Checks the bank's signature and loads its directory. Returns 1 or 0.
int32_t OpenSoundBank(const char *name);

// A game file found on disk or in the archive: its bytes are `size` bytes
// from `offset` in `file`.
struct GameFile {
    FILE *file = nullptr;
    uint64_t offset = 0;
    uint32_t size = 0;
};

// Opens a game file the way KELVOR_GRPMANAGER_GetFileData finds it (the name
// as given, the second search directory, the main archive). False when it is
// in none of these places. Close it with CloseGameFile.
bool OpenGameFile(const char *name, GameFile *found);
// Reads n bytes from position `at` of the game file; false when they are not
// all there.
bool ReadGameFile(const GameFile &file, uint64_t at, void *destination, size_t n);
void CloseGameFile(GameFile *file);

// The size of the game file that OpenGameFile would open, found without
// reading it. False when it is in none of the places.
bool GameFileSize(const char *name, uint32_t *size);

// Reads the file that KELVOR_GRPMANAGER_ExtractFile would write out: the
// second search directory first, then the main archive (never the name as
// given). Returns false when it is in neither place.
bool ReadExtractable(const char *name, std::vector<uint8_t> *contents);

// Which bytes a name resolved to: the file they are in and, for an entry of
// an archive, the entry's place in the archive's directory. Names spelled
// differently that find the same file or entry have equal sources.
struct FileSource {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t entry = -1;  // -1 for a loose file
    bool operator==(const FileSource &) const = default;
};

// Opens, without reading it, the file that ReadExtractable would read, and
// tells where it is. Close it with CloseGameFile.
bool OpenExtractable(const char *name, GameFile *found, FileSource *source);
// Opens the regular file at the path as given (a directory, a FIFO or a
// device is no file to read here). Close it with CloseGameFile.
bool OpenLooseFile(const char *path, GameFile *found, FileSource *source);

// One playable sound of the bank: where its bytes lie in the bank file.
struct SoundBankEntry {
    int32_t offset;
    int32_t size;
};

// The bank's file name (the host's pointer), or null when no bank was named.
const char *SoundBankName();
// Number of playable sounds (0 when no bank is open).
int32_t SoundBankCount();
// Fills the entry of sound k; false when k is outside the bank or no bank is open.
bool GetSoundBankEntry(int32_t k, SoundBankEntry *entry);

}  // namespace kelvor::engine::archive
