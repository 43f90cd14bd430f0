#include "frame/archive.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/ascii.h"
#include "common/bytes.h"
#include "frame/startup.h"
#include "kelvor.h"
#include "platform/atomic_file.h"
#include "platform/file.h"

namespace kelvor::engine::archive {
namespace {

using kelvor::common::LoadU32;

constexpr size_t kNameLength = 12;
// Buffer sizes of the joined second-directory paths (terminating zero included).
constexpr size_t kLookupPathBuffer = 128;
constexpr size_t kExtractPathBuffer = 256;

// Where one archive entry's contents lie.
struct ArchiveEntry {
    uint64_t offset;
    uint32_t size;
};

// The directory of one archive file, indexed by name. It is rebuilt whenever
// the file's identity (path, size, modification time) changes, so a lookup
// costs the same whatever the entry's place while answering exactly as a walk
// through the directory would: the first entry in directory order whose name
// matches over 12 characters, ignoring case.
struct ArchiveIndex {
    std::string path;
    kelvor::platform::FileIdentity identity;
    bool valid = false;
    std::vector<ArchiveEntry> entries;
    std::unordered_map<std::string, uint32_t> byName;  // folded name -> first entry
};

struct ArchiveManager {
    const char *mainArchiveName = nullptr;
    char secondSearchDir[128] = {};
    std::mutex indexLock;
    ArchiveIndex index;
};

struct SoundBank {
    const char *name = nullptr;
    int32_t count = 0;
    std::vector<SoundBankEntry> table;
};

ArchiveManager manager;
SoundBank bank;

// The key under which names compare equal: at most 12 characters, cut at the
// first zero, letters folded to lower case (ASCII only, whatever the locale).
std::string FoldName(const char *name, size_t limit)
{
    std::string key;
    for (size_t i = 0; i < limit && name[i]; ++i) key.push_back(kelvor::common::AsciiLower(name[i]));
    return key;
}

// Opens the main archive. Its bytes are read with pread or in whole blocks,
// so the stream needs no buffer of its own: a lookup then allocates only the
// stream.
FILE *OpenArchiveFile(const char *path)
{
    FILE *file = std::fopen(path, "rb");
    if (file) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// Reads the directory of an open archive into the index.
void BuildIndex(FILE *archive, const kelvor::platform::FileIdentity &identity, const char *path, ArchiveIndex *index)
{
    index->path = path;
    index->identity = identity;
    index->valid = true;
    index->entries.clear();
    index->byName.clear();
    unsigned char header[16];
    if (identity.size < 16 || std::fseek(archive, 0, SEEK_SET) != 0 ||
        std::fread(header, 1, 16, archive) != 16)
        return;
    uint64_t count = LoadU32(header + 12);
    // Only directory entries that lie inside the file are read; a count that
    // runs past the end finds nothing beyond it.
    uint64_t fitting = (identity.size - 16) / 16;
    if (count < fitting) fitting = count;
    std::vector<unsigned char> directory(static_cast<size_t>(fitting) * 16);
    if (!directory.empty() && std::fread(directory.data(), 1, directory.size(), archive) != directory.size())
        return;
    uint64_t offset = (count + 1) * 16;
    index->entries.reserve(static_cast<size_t>(fitting));
    index->byName.reserve(static_cast<size_t>(fitting));
    for (uint64_t i = 0; i < fitting; ++i) {
        const unsigned char *entry = directory.data() + i * 16;
        uint32_t size = LoadU32(entry + 12);
        index->entries.push_back({offset, size});
        index->byName.try_emplace(FoldName(reinterpret_cast<const char *>(entry), kNameLength),
                                  static_cast<uint32_t>(i));
        offset += size;
    }
}

// Finds the name in the index of the archive at path, rebuilding the index if
// the file is another one than when it was built. `archive` is the open file
// (or null to check by path only). False when not found or when the entry's
// contents would run past the end of the file. `source`, when given, receives
// the archive file and the entry's place in its directory.
bool FindInIndex(const char *path, FILE *archive, const char *name, ArchiveEntry *found,
                 FileSource *source = nullptr)
{
    kelvor::platform::FileIdentity identity;
    bool known = archive ? kelvor::platform::GetOpenFileIdentity(archive, &identity)
                         : kelvor::platform::GetFileIdentity(path, &identity);
    if (!known) return false;
    std::lock_guard<std::mutex> guard(manager.indexLock);
    ArchiveIndex &index = manager.index;
    if (!index.valid || index.identity != identity || index.path != path) {
        if (archive) {
            BuildIndex(archive, identity, path, &index);
        } else {
            FILE *file = OpenArchiveFile(path);
            if (!file) return false;
            kelvor::platform::FileIdentity opened;
            bool ok = kelvor::platform::GetOpenFileIdentity(file, &opened);
            if (ok) BuildIndex(file, opened, path, &index);
            std::fclose(file);
            if (!ok || opened != identity) return false;
        }
    }
    auto it = index.byName.find(FoldName(name, kNameLength));
    if (it == index.byName.end()) return false;
    const ArchiveEntry &entry = index.entries[it->second];
    if (entry.offset + entry.size > identity.size) return false;
    *found = entry;
    if (source) *source = FileSource{identity.device, identity.inode, static_cast<int64_t>(it->second)};
    return true;
}

// Looks the name up in the open main archive: where the entry's contents lie.
bool FindArchiveEntry(FILE *archive, const char *name, ArchiveEntry *entry, FileSource *source = nullptr)
{
    return FindInIndex(manager.mainArchiveName, archive, name, entry, source);
}

// Opens a loose file for reading; only regular files count (a directory of
// the same name is not a file to read). `source`, when given, receives which
// file it is.
FILE *OpenLoose(const char *path, uint32_t *size, FileSource *source = nullptr)
{
    kelvor::platform::FileIdentity identity;
    FILE *file = kelvor::platform::OpenRegularFile(path, &identity);
    if (!file) return nullptr;
    std::setvbuf(file, nullptr, _IONBF, 0);  // read with pread or in whole blocks
    if (identity.size > 0xFFFFFFFFu) {
        std::fclose(file);
        return nullptr;
    }
    *size = static_cast<uint32_t>(identity.size);
    if (source) *source = FileSource{identity.device, identity.inode, -1};
    return file;
}

// The second search directory followed directly by the name, in a buffer of
// the given size. False when the joined path does not fit.
bool JoinSecondDir(const char *name, size_t bufferSize, std::string *joined)
{
    size_t dirLength = std::strlen(manager.secondSearchDir);
    size_t nameLength = std::strlen(name);
    if (dirLength + nameLength + 1 > bufferSize) return false;
    joined->assign(manager.secondSearchDir, dirLength);
    joined->append(name, nameLength);
    return true;
}

// Opens the entry of the main archive that the name finds.
bool OpenArchiveEntry(const char *name, GameFile *found, FileSource *source = nullptr)
{
    if (!manager.mainArchiveName) return false;
    FILE *archive = OpenArchiveFile(manager.mainArchiveName);
    if (!archive) return false;
    ArchiveEntry entry;
    if (!FindArchiveEntry(archive, name, &entry, source)) {
        std::fclose(archive);
        return false;
    }
    *found = GameFile{archive, entry.offset, entry.size};
    return true;
}

// The whole contents of an open game file.
bool ReadContents(const GameFile &file, std::vector<uint8_t> *contents)
{
    contents->resize(file.size);
    return ReadGameFile(file, 0, contents->data(), file.size);
}

// A size read from the file system, as the 32 bits that game files have.
bool FitSize(const kelvor::platform::FileIdentity &identity, uint32_t *size)
{
    if (identity.size > 0xFFFFFFFFu) return false;
    *size = static_cast<uint32_t>(identity.size);
    return true;
}

void ReportUnopenable(const char *name)
{
    FormattedMessageBox("KELVOR", kIconStop, "Couldn't open '%s' for reading.\nPlease put '%s' in this game directory.",
                        name ? name : "", name ? name : "");
}

}  // namespace

bool OpenGameFile(const char *name, GameFile *found)
{
    if (!name) return false;
    *found = GameFile{};
    if ((found->file = OpenLoose(name, &found->size))) return true;
    std::string joined;
    if (!JoinSecondDir(name, kLookupPathBuffer, &joined)) return false;
    // With no second directory the joined path is the name just tried.
    if (manager.secondSearchDir[0] && (found->file = OpenLoose(joined.c_str(), &found->size))) return true;
    return OpenArchiveEntry(name, found);
}

bool ReadGameFile(const GameFile &file, uint64_t at, void *destination, size_t n)
{
    if (at > file.size || n > file.size - at) return false;
    return n == 0 || kelvor::platform::ReadAt(file.file, file.offset + at, destination, n);
}

void CloseGameFile(GameFile *file)
{
    if (file->file) std::fclose(file->file);
    *file = GameFile{};
}

bool GameFileSize(const char *name, uint32_t *size)
{
    if (!name) return false;
    kelvor::platform::FileIdentity identity;
    if (kelvor::platform::GetFileIdentity(name, &identity)) return FitSize(identity, size);
    std::string joined;
    if (!JoinSecondDir(name, kLookupPathBuffer, &joined)) return false;
    if (manager.secondSearchDir[0] && kelvor::platform::GetFileIdentity(joined.c_str(), &identity))
        return FitSize(identity, size);
    ArchiveEntry entry;
    if (!manager.mainArchiveName || !FindInIndex(manager.mainArchiveName, nullptr, name, &entry)) return false;
    *size = entry.size;
    return true;
}

bool ReadExtractable(const char *name, std::vector<uint8_t> *contents)
{
    GameFile file;
    if (!contents || !OpenExtractable(name, &file, nullptr)) return false;
    bool ok = ReadContents(file, contents);
    CloseGameFile(&file);
    return ok;
}

bool OpenExtractable(const char *name, GameFile *found, FileSource *source)
{
    if (!name) return false;
    *found = GameFile{};
    std::string joined;
    if (!JoinSecondDir(name, kExtractPathBuffer, &joined)) return false;
    if ((found->file = OpenLoose(joined.c_str(), &found->size, source))) return true;
    return OpenArchiveEntry(name, found, source);
}

bool OpenLooseFile(const char *path, GameFile *found, FileSource *source)
{
    if (!path) return false;
    *found = GameFile{};
    found->file = OpenLoose(path, &found->size, source);
    return found->file != nullptr;
}

namespace {

// Opens a file for reading the way the platform's file functions would: a
// directory is not a file that can be opened. Files beyond 4 GiB are opened
// too (the bank reads only its directory).
FILE *OpenForReading(const char *name)
{
    if (!name) return nullptr;
    kelvor::platform::FileIdentity identity;
    FILE *file = kelvor::platform::OpenRegularFile(name, &identity);
    if (file) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

int32_t OpenMainArchive(const char *name)
{
    FILE *file = OpenForReading(name);
    if (!file) {
        ReportUnopenable(name);
        return 0;
    }
    std::fclose(file);
    manager.mainArchiveName = name;
    KELVOR_CONSOLE_PrintFormatted("Setting main GRP file for '%s'.\r\n", name);
    return 1;
}

int32_t OpenSoundBank(const char *name)
{
    bank.name = name;
    bank.count = 0;
    bank.table.clear();
    FILE *file = OpenForReading(name);
    if (!file) {
        ReportUnopenable(name);
        return 0;
    }
    unsigned char header[12] = {};
    if (std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "IWAD", 4) != 0) {
        std::fclose(file);
        FormattedMessageBox("KELVOR", kIconStop,
                            "The file '%s' is an invalid RTS file.\n(IWAD signature not found)", name);
        return 0;
    }
    int32_t entries = static_cast<int32_t>(LoadU32(header + 4));
    int32_t directory = static_cast<int32_t>(LoadU32(header + 8));
    kelvor::platform::FileIdentity identity;
    // A bank with fewer than two entries has no playable sounds; a directory
    // that runs past the end of the file keeps only the entries inside it.
    int64_t count = static_cast<int64_t>(entries) - 2;
    if (count > 0 && directory >= 0 && kelvor::platform::GetOpenFileIdentity(file, &identity)) {
        uint64_t first = static_cast<uint64_t>(directory) + 16;
        uint64_t fits = first <= identity.size ? (identity.size - first) / 16 : 0;
        if (static_cast<uint64_t>(count) > fits) count = static_cast<int64_t>(fits);
        std::vector<unsigned char> raw(static_cast<size_t>(count) * 16);
        if (count > 0 && std::fseek(file, static_cast<long>(first), SEEK_SET) == 0 &&
            std::fread(raw.data(), 1, raw.size(), file) == raw.size()) {
            bank.table.resize(static_cast<size_t>(count));
            for (size_t i = 0; i < bank.table.size(); ++i) {
                bank.table[i].offset = static_cast<int32_t>(LoadU32(&raw[i * 16]));
                bank.table[i].size = static_cast<int32_t>(LoadU32(&raw[i * 16 + 4]));
            }
            bank.count = static_cast<int32_t>(bank.table.size());
        }
    }
    std::fclose(file);
    KELVOR_CONSOLE_PrintFormatted("Setting main RTS file for '%s'.\r\n", name);
    return 1;
}

const char *SoundBankName() { return bank.name; }
int32_t SoundBankCount() { return bank.count; }

bool GetSoundBankEntry(int32_t k, SoundBankEntry *entry)
{
    if (k < 0 || k >= bank.count) return false;
    *entry = bank.table[static_cast<size_t>(k)];
    return true;
}

}  // namespace kelvor::engine::archive

using namespace kelvor::engine::archive;

extern "C" {

KELVOR_API int32_t KELVOR_GRPMANAGER_GetFileData(const char *name, uint8_t **data, uint32_t *size)
{
    if (!name || !data || !size) return 0;
    GameFile file;
    if (!OpenGameFile(name, &file)) return 0;
    uint32_t length = file.size;
    // A zero-length file still gets a valid buffer of no bytes.
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(length ? length : 1));
    bool ok = buffer && ReadGameFile(file, 0, buffer, length);
    CloseGameFile(&file);
    if (!ok) {
        std::free(buffer);
        return 0;
    }
    *data = buffer;
    *size = length;
    return 1;
}

KELVOR_API int32_t KELVOR_GRPMANAGER_ExtractFile(const char *name, const char *destination)
{
    if (!name || !destination) return 0;
    GameFile file;
    FileSource source;
    if (!OpenExtractable(name, &file, &source)) return 0;
    if (source.entry < 0) {
        // A loose file of the second search directory is copied as a file; one
        // that already is the destination is left as it was.
        CloseGameFile(&file);
        std::string loose;
        JoinSecondDir(name, kExtractPathBuffer, &loose);
        if (kelvor::platform::SameFile(loose.c_str(), destination)) return 1;
        return kelvor::platform::CopyFileOver(loose.c_str(), destination) ? 1 : 0;
    }
    std::vector<uint8_t> contents;
    bool read = ReadContents(file, &contents);
    CloseGameFile(&file);
    if (!read) return 0;
    if (kelvor::platform::IsReadOnly(destination)) kelvor::platform::ClearReadOnly(destination);
    // The destination is replaced only by the whole file: a failed write
    // leaves the old one as it was. A symbolic link standing there is
    // replaced by the file, never written through.
    kelvor::platform::AtomicFile out;
    if (!out.Open(destination, nullptr, kelvor::platform::Links::Replace)) return 0;
    out.Write(contents.data(), contents.size());
    return out.Commit(nullptr) ? 1 : 0;
}

KELVOR_API void KELVOR_GRPMANAGER_SetSecondSearchDir(const char *directory)
{
    // A directory that does not fit the 127 characters is not stored in part
    // (that would name another directory): the second search directory is
    // left empty instead.
    if (!directory || std::strlen(directory) >= sizeof manager.secondSearchDir) {
        manager.secondSearchDir[0] = '\0';
        return;
    }
    std::snprintf(manager.secondSearchDir, sizeof manager.secondSearchDir, "%s", directory);
}

}  // extern "C"
