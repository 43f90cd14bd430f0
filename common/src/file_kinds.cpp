/*
 * Recognises file kinds from a file's leading bytes (head) and its full size. IsKind matches fixed
 * signatures for some kinds. For GRP, ART and map files it requires the sizes that the header
 * declares to add up to fileSize exactly, so head must hold the whole directory, size tables or
 * map. ReadGrpDirectory is also public, for listing an archive's entries with their offsets.
 * KindName gives the phrase used in messages.
 */
#include "common/file_kinds.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/map_records.h"

namespace kelvor::common {
namespace {

constexpr uint32_t kArtVersion = 1;
constexpr int32_t kMapVersion = 7;
constexpr uint64_t kMaxTileNumber = 9215;

// A directory entry's name: a first byte that is not zero and no control
// characters before the first zero.
bool PlausibleName(const uint8_t *name)
{
    // The name check stops at the first zero byte or after 12 bytes, whichever comes first.
    if (name[0] == 0) return false;
    for (size_t i = 0; i < 12 && name[i]; ++i)
        if (name[i] < 0x20 || name[i] == 0x7F) return false;
    return true;
}

bool StartsWith(std::span<const uint8_t> head, const char *text)
{
    size_t n = std::strlen(text);
    return head.size() >= n && std::memcmp(head.data(), text, n) == 0;
}

bool IsGrp(std::span<const uint8_t> head, uint64_t fileSize)
{
    std::vector<GrpDirectoryEntry> entries;
    if (ReadGrpDirectory(head, fileSize, &entries) != GrpFault::None) return false;
    // A 16-byte header and 16 bytes per entry come first, then the contents back to back. With
    // entries of 100 and 50 bytes, 48 + 150 must equal fileSize, 198. A ContentsPastEnd fault
    // already makes the call above return false.
    uint64_t end = (entries.size() + 1) * 16;
    for (const GrpDirectoryEntry &entry : entries) end += entry.size;
    return end == fileSize;
}

// Version 1, or any version with a tile range and size tables whose pixels
// account for the file exactly (an ART file of another version).
bool IsArt(std::span<const uint8_t> head, uint64_t fileSize)
{
    if (head.size() < 16) return false;
    // Only a header that is not version 1 goes through the size check below.
    if (LoadU32(head.data()) == kArtVersion) return true;
    int64_t first = LoadU32(head.data() + 8), last = LoadU32(head.data() + 12);
    int64_t n = last - first + 1;
    // A last tile before the first (n < 0) is refused. With n == 0 the tables take 16 bytes, so
    // only a 16-byte file matches.
    if (n < 0 || (n > 0 && static_cast<uint64_t>(last) > kMaxTileNumber)) return false;
    // The header's 16 bytes plus 8 bytes per tile precede the pixels. A tile's two 16-bit values,
    // at 16 + 2i and 16 + 2(n + i), are multiplied to give its pixel bytes.
    uint64_t tables = 16 + 8 * static_cast<uint64_t>(n);
    if (tables > head.size()) return false;
    uint64_t end = tables;
    // For first 0 and last 1: n = 2, tables = 32, and tiles of 4x4 and 2x3 make end 32 + 16 + 6 =
    // 54.
    for (int64_t i = 0; i < n; ++i)
        end += static_cast<uint64_t>(LoadU16(head.data() + 16 + 2 * i)) * LoadU16(head.data() + 16 + 2 * (n + i));
    return end == fileSize;
}

// Version 7, or any version with counts that account for the file exactly (a
// map of another version).
bool IsMap(std::span<const uint8_t> head, uint64_t fileSize)
{
    if (head.size() < 4) return false;
    if (LoadI32(head.data()) == kMapVersion) return true;
    MapLayout layout;
    // MeasureMap sees at most fileSize bytes, and end must equal fileSize, so trailing bytes also
    // refuse the file.
    size_t available = static_cast<size_t>(std::min<uint64_t>(head.size(), fileSize));
    return MeasureMap(head.data(), available, MapLimits{}, &layout) == MapLayoutFault::None && layout.end == fileSize;
}

bool IsPalette(std::span<const uint8_t> head, uint64_t fileSize)
{
    constexpr size_t kPaletteBytes = 768;
    if (fileSize < kPaletteBytes || head.size() < kPaletteBytes) return false;
    // Every one of the first 768 bytes must be at most 63.
    return std::all_of(head.begin(), head.begin() + kPaletteBytes, [](uint8_t v) { return v <= 63; });
}

}  // namespace

GrpFault ReadGrpDirectory(std::span<const uint8_t> head, uint64_t fileSize, std::vector<GrpDirectoryEntry> *entries)
{
    entries->clear();
    // The entry count is the 32-bit value at bytes 12 to 15 of the 16-byte header.
    if (fileSize < 16 || head.size() < 16) return GrpFault::NotAnArchive;
    uint64_t count = LoadU32(head.data() + 12);
    uint64_t offset = (count + 1) * 16;
    // An empty archive must be exactly 16 bytes, and the whole directory must lie within head.
    if (offset > fileSize || offset > head.size() || (count == 0 && fileSize != 16)) return GrpFault::NotAnArchive;
    // Every name is checked before any entry is built, so a bad name leaves entries empty.
    for (uint64_t i = 0; i < count; ++i)
        if (!PlausibleName(head.data() + 16 + i * 16)) return GrpFault::NotAnArchive;
    entries->reserve(static_cast<size_t>(count));
    GrpFault fault = GrpFault::None;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t *at = head.data() + 16 + i * 16;
        GrpDirectoryEntry entry;
        // The name is at most 12 bytes and stops at the first zero; the size follows in bytes 12
        // to 15.
        entry.name.assign(reinterpret_cast<const char *>(at), strnlen(reinterpret_cast<const char *>(at), 12));
        entry.offset = offset;
        entry.size = LoadU32(at + 12);
        offset += entry.size;
        // Past-the-end contents mark the fault but do not stop the loop, so every entry is still
        // listed with its offset.
        if (offset > fileSize) fault = GrpFault::ContentsPastEnd;
        entries->push_back(std::move(entry));
    }
    return fault;
}

bool IsKind(FileKind kind, std::span<const uint8_t> head, uint64_t fileSize)
{
    switch (kind) {
    case FileKind::GrpArchive: return IsGrp(head, fileSize);
    case FileKind::ArtFile: return IsArt(head, fileSize);
    case FileKind::MapFile: return IsMap(head, fileSize);
    case FileKind::Palette: return IsPalette(head, fileSize);
    case FileKind::GimpPalette: return StartsWith(head, "GIMP Palette");
    case FileKind::PngImage: return StartsWith(head, "\x89PNG\r\n\x1a\n");
    case FileKind::VocSound: return StartsWith(head, "Creative Voice File\x1a");
    // Bytes 4 to 7 between "RIFF" and "WAVE" are not checked.
    case FileKind::WaveSound: return StartsWith(head, "RIFF") && head.size() >= 12 && std::memcmp(&head[8], "WAVE", 4) == 0;
    case FileKind::RtsBank: return StartsWith(head, "IWAD");
    }
    // Reached only for a value outside the enumerators.
    return false;
}

const char *KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::GrpArchive: return "a GRP archive";
    case FileKind::ArtFile: return "an ART file";
    case FileKind::MapFile: return "a map file";
    case FileKind::Palette: return "a palette (PALETTE.DAT)";
    case FileKind::GimpPalette: return "a GIMP palette";
    case FileKind::PngImage: return "a PNG image";
    case FileKind::VocSound: return "a VOC sound";
    case FileKind::WaveSound: return "a WAV sound";
    case FileKind::RtsBank: return "an RTS sound bank";
    }
    return "a known kind of file";
}

}  // namespace kelvor::common
