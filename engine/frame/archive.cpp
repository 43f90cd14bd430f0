#include "frame/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "kelvor.h"

namespace kelvor::archive {
namespace {

struct ArchiveManager {
    const char *mainArchiveName = nullptr;
    int32_t archiveHeaderSize = 0;
    char secondSearchDir[128] = {};
};

struct SoundBank {
    const char *name = nullptr;
    int32_t count = 0;
    std::vector<SoundBankEntry> table;
};

ArchiveManager manager;
SoundBank bank;

bool ReadU32(FILE *file, uint32_t *value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4) return false;
    *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

long FileLength(FILE *file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

// Looks the name up in the open archive's directory. On success the file is
// positioned at the entry's contents and its size is written.
bool FindArchiveEntry(FILE *archive, const char *name, uint32_t *size)
{
    long length = FileLength(archive);
    if (length < 16) return false;
    if (std::fseek(archive, 12, SEEK_SET) != 0) return false;
    uint32_t count = 0;
    if (!ReadU32(archive, &count)) return false;
    uint64_t directoryEnd = (static_cast<uint64_t>(count) + 1) * 16;
    uint64_t dataOffset = directoryEnd;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char entry[16];
        if (std::fread(entry, 1, 16, archive) != 16) return false;
        uint32_t entrySize = entry[12] | (entry[13] << 8) | (entry[14] << 16) |
                             (static_cast<uint32_t>(entry[15]) << 24);
        char entryName[13] = {};
        std::memcpy(entryName, entry, 12);
        if (strncasecmp(entryName, name, 12) == 0) {
            if (dataOffset + entrySize > static_cast<uint64_t>(length)) return false;
            if (std::fseek(archive, static_cast<long>(dataOffset), SEEK_SET) != 0) return false;
            *size = entrySize;
            return true;
        }
        dataOffset += entrySize;
    }
    return false;
}

bool ReadWhole(FILE *file, uint32_t size, uint8_t **data)
{
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(size ? size : 1));
    if (!buffer) return false;
    if (size && std::fread(buffer, 1, size, file) != size) {
        std::free(buffer);
        return false;
    }
    *data = buffer;
    return true;
}

// The second search directory, then the archive. loosePath receives the path
// of a loose file that was read (empty when it came from the archive).
bool ReadExtractableImpl(const char *name, std::vector<uint8_t> *contents, std::string *loosePath)
{
    char joined[256];
    int n = std::snprintf(joined, sizeof joined, "%s%s", manager.secondSearchDir, name);
    if (n < 0 || n >= static_cast<int>(sizeof joined)) return false;
    if (FILE *loose = std::fopen(joined, "rb")) {
        long length = FileLength(loose);
        contents->clear();
        if (length > 0) {
            contents->resize(static_cast<size_t>(length));
            contents->resize(std::fread(contents->data(), 1, contents->size(), loose));
        }
        std::fclose(loose);
        *loosePath = joined;
        return true;
    }
    if (!manager.mainArchiveName) return false;
    FILE *archive = std::fopen(manager.mainArchiveName, "rb");
    if (!archive) return false;
    uint32_t length = 0;
    bool ok = FindArchiveEntry(archive, name, &length);
    if (ok) {
        contents->resize(length);
        ok = length == 0 || std::fread(contents->data(), 1, length, archive) == length;
    }
    std::fclose(archive);
    loosePath->clear();
    return ok;
}

}  // namespace

bool ReadExtractable(const char *name, std::vector<uint8_t> *contents)
{
    std::string loosePath;
    return name && contents && ReadExtractableImpl(name, contents, &loosePath);
}

int32_t OpenMainArchive(const char *name)
{
    FILE *file = name ? std::fopen(name, "rb") : nullptr;
    if (!file) {
        FormattedMessageBox("KELVOR", kIconStop,
                            "Couldn't open '%s' for reading.\nPlease put '%s' in this game directory.",
                            name ? name : "", name ? name : "");
        return 0;
    }
    manager.mainArchiveName = name;
    KELVOR_CONSOLE_PrintFormatted("Setting main GRP file for '%s'.\r\n", name);
    uint32_t count = 0;
    if (std::fseek(file, 12, SEEK_SET) == 0 && ReadU32(file, &count))
        manager.archiveHeaderSize = static_cast<int32_t>((count + 1) * 16);
    else
        manager.archiveHeaderSize = 16;
    std::fclose(file);
    return 1;
}

int32_t OpenSoundBank(const char *name)
{
    bank.name = name;
    bank.count = 0;
    bank.table.clear();
    FILE *file = name ? std::fopen(name, "rb") : nullptr;
    if (!file) {
        FormattedMessageBox("KELVOR", kIconStop,
                            "Couldn't open '%s' for reading.\nPlease put '%s' in this game directory.",
                            name ? name : "", name ? name : "");
        return 0;
    }
    unsigned char header[12] = {};
    if (std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "IWAD", 4) != 0) {
        std::fclose(file);
        FormattedMessageBox("KELVOR", kIconStop,
                            "The file '%s' is an invalid RTS file.\n(IWAD signature not found)", name);
        return 0;
    }
    int32_t entries = static_cast<int32_t>(header[4] | (header[5] << 8) | (header[6] << 16) |
                                           (static_cast<uint32_t>(header[7]) << 24));
    int32_t directory = static_cast<int32_t>(header[8] | (header[9] << 8) | (header[10] << 16) |
                                             (static_cast<uint32_t>(header[11]) << 24));
    long length = FileLength(file);
    int32_t count = entries - 2;
    if (count > 0 && directory >= 0 && length >= 0) {
        // Only entries that lie wholly inside the file are loaded.
        uint64_t first = static_cast<uint64_t>(directory) + 16;
        uint64_t fits = first <= static_cast<uint64_t>(length) ? (length - first) / 16 : 0;
        if (static_cast<uint64_t>(count) > fits) count = static_cast<int32_t>(fits);
        if (count > 0 && std::fseek(file, static_cast<long>(first), SEEK_SET) == 0) {
            bank.table.resize(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                unsigned char e[16];
                if (std::fread(e, 1, 16, file) != 16) { bank.table.resize(i); break; }
                bank.table[i].offset = static_cast<int32_t>(e[0] | (e[1] << 8) | (e[2] << 16) |
                                                            (static_cast<uint32_t>(e[3]) << 24));
                bank.table[i].size = static_cast<int32_t>(e[4] | (e[5] << 8) | (e[6] << 16) |
                                                          (static_cast<uint32_t>(e[7]) << 24));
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

}  // namespace kelvor::archive

using namespace kelvor::archive;

extern "C" {

KELVOR_API int32_t KELVOR_GRPMANAGER_GetFileData(const char *name, uint8_t **data, uint32_t *size)
{
    if (!name || !data || !size) return 0;
    FILE *file = std::fopen(name, "rb");
    if (!file) {
        char joined[128];
        int n = std::snprintf(joined, sizeof joined, "%s%s", manager.secondSearchDir, name);
        if (n >= 0 && n < static_cast<int>(sizeof joined)) file = std::fopen(joined, "rb");
    }
    uint32_t length = 0;
    if (file) {
        long fileLength = FileLength(file);
        if (fileLength < 0 || fileLength > 0xFFFFFFFFL) { std::fclose(file); return 0; }
        length = static_cast<uint32_t>(fileLength);
    } else {
        if (!manager.mainArchiveName) return 0;
        file = std::fopen(manager.mainArchiveName, "rb");
        if (!file) return 0;
        if (!FindArchiveEntry(file, name, &length)) { std::fclose(file); return 0; }
    }
    uint8_t *buffer = nullptr;
    bool ok = ReadWhole(file, length, &buffer);
    std::fclose(file);
    if (!ok) return 0;
    *data = buffer;
    *size = length;
    return 1;
}

KELVOR_API int32_t KELVOR_GRPMANAGER_ExtractFile(const char *name, const char *destination)
{
    if (!name || !destination) return 0;
    std::vector<uint8_t> contents;
    std::string loosePath;
    if (!ReadExtractableImpl(name, &contents, &loosePath)) return 0;
    // A loose file that already is the destination is left as it was.
    if (!loosePath.empty() && loosePath == destination) return 1;
    FILE *out = std::fopen(destination, "wb");
    if (!out) return loosePath.empty() ? 0 : 1;
    bool written = contents.empty() ||
                   std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
    std::fclose(out);
    return (written || !loosePath.empty()) ? 1 : 0;
}

KELVOR_API void KELVOR_GRPMANAGER_SetSecondSearchDir(const char *directory)
{
    std::snprintf(manager.secondSearchDir, sizeof manager.secondSearchDir, "%s",
                  directory ? directory : "");
}

}  // extern "C"
