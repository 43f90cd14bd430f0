// What kind of file a file is, judged from its first bytes and its length:
// the one place that tells a GRP archive, an ART file or a map from anything
// else, so that every program says "is not a map file" for a picture handed
// over as a level instead of a complaint about one of its fields, and no tool
// replaces a file of another kind without being told to.
//
// `head` holds the first bytes of the file (all of them, or at least the
// first kHeadBytes of a longer one) and fileSize is its whole length. A file
// whose deciding bytes lie beyond the head is not of the kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvor::common {

// Bytes a caller reads from the start of a file before judging its kind.
constexpr size_t kHeadBytes = 1 << 20;

// One entry of a GRP archive's directory.
struct GrpDirectoryEntry {
    std::string name;     // at most 12 characters, cut at the first zero
    uint64_t offset = 0;  // of the contents, from the start of the file
    uint32_t size = 0;
};

enum class GrpFault : uint8_t {
    None,
    NotAnArchive,     // no directory that fits: another kind of file
    ContentsPastEnd,  // the directory fits, but the contents it lists run past the end
};

// Reads a GRP archive's directory. The signature is never looked at: the file
// is an archive when its count and directory lie inside it and every entry
// carries a name (a first byte that is not zero, no control characters); an
// archive of no entries is exactly 16 bytes. Trailing bytes after the last
// entry's contents are allowed.
GrpFault ReadGrpDirectory(std::span<const uint8_t> head, uint64_t fileSize, std::vector<GrpDirectoryEntry> *entries);

enum class FileKind : uint8_t {
    GrpArchive,    // a directory that accounts for the file exactly
    ArtFile,       // version 1, or tables that account for the file exactly
    MapFile,       // version 7, or counts that account for the file exactly
    Palette,       // PALETTE.DAT: 768 bytes or more, the first 768 each 0 to 63
    GimpPalette,   // text beginning "GIMP Palette"
    PngImage,
    VocSound,      // "Creative Voice File" and 0x1A
    WaveSound,     // "RIFF" ... "WAVE"
    RtsBank,       // "IWAD"
};

bool IsKind(FileKind kind, std::span<const uint8_t> head, uint64_t fileSize);

// "a GRP archive", "an ART file", "a map file", ...: the words after "is not".
const char *KindName(FileKind kind);

}  // namespace kelvor::common
