// Tile art and the palette: every ART file's tiles and pixels, read once into
// one store, and a copy of PALETTE.DAT.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "frame/archive.h"
#include "frame/art.h"
#include "kelvor.h"

namespace kelvor::engine::art {
namespace {

using kelvor::common::LoadU16;
using kelvor::common::LoadU32;

constexpr uint32_t kMaxTiles = KELVOR_MAX_TILES;
constexpr size_t kPaletteBytes = 768;
constexpr size_t kArtHeaderBytes = 16;

struct TileEntry {
    uint16_t width;
    uint16_t height;
    uint32_t animation;
    uint32_t pixelOffset;
};

struct TileArt {
    TileEntry tileTable[kMaxTiles] = {};
    uint8_t *tilePixelStore = nullptr;
    size_t storeSize = 0;
    uint8_t *paletteData = nullptr;  // the whole file, at least 768 bytes
    size_t paletteSize = 0;
};

TileArt art;


void ReleaseStores()
{
    std::free(art.tilePixelStore);
    std::free(art.paletteData);
    art.tilePixelStore = nullptr;
    art.paletteData = nullptr;
    art.storeSize = 0;
    art.paletteSize = 0;
}

void ArtFileName(int index, char (&name)[32]) { std::snprintf(name, sizeof name, "TILES%03d.ART", index); }

enum class FileResult { Loaded, WrongVersion, Damaged };

// Where one ART file's bytes are read from: an opened game file, or memory.
struct ArtSource {
    const kelvor::engine::archive::GameFile *file = nullptr;
    const uint8_t *bytes = nullptr;
    uint32_t size = 0;

    // False when the n bytes at `at` are not all there.
    bool Read(uint64_t at, void *destination, size_t n) const
    {
        if (file) return kelvor::engine::archive::ReadGameFile(*file, at, destination, n);
        if (at > size || n > size - at) return false;
        if (n) std::memcpy(destination, bytes + at, n);
        return true;
    }
};

// Reads one ART file: its header and tables, then its pixels straight into
// the store at `position`, which then advances past them. A damaged file
// changes nothing in the table.
FileResult LoadArtFile(const char *name, const ArtSource &file, size_t *position)
{
    uint32_t size = file.size;
    uint8_t header[kArtHeaderBytes];
    if (size < kArtHeaderBytes || !file.Read(0, header, kArtHeaderBytes)) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is damaged: its header runs past its end.\r\n", name);
        return FileResult::Damaged;
    }
    if (LoadU32(header) != 1) return FileResult::WrongVersion;
    int64_t first = static_cast<int32_t>(LoadU32(header + 8));
    int64_t last = static_cast<int32_t>(LoadU32(header + 12));
    int64_t count = last - first + 1;
    if (count < 0) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is damaged: its last tile comes before its first.\r\n", name);
        return FileResult::Damaged;
    }
    uint64_t tablesEnd = kArtHeaderBytes + 8 * static_cast<uint64_t>(count);
    std::vector<uint8_t> tables(static_cast<size_t>(tablesEnd <= size ? 8 * count : 0));
    if (tablesEnd > size || !file.Read(kArtHeaderBytes, tables.data(), tables.size())) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is damaged: its header runs past its end.\r\n", name);
        return FileResult::Damaged;
    }
    const uint8_t *widths = tables.data();
    const uint8_t *heights = widths + 2 * count;
    const uint8_t *animations = heights + 2 * count;
    uint64_t pixels = 0;
    for (int64_t i = 0; i < count; ++i) pixels += static_cast<uint64_t>(LoadU16(widths + 2 * i)) * LoadU16(heights + 2 * i);
    if (pixels > size - tablesEnd) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is damaged: its pixels run past its end.\r\n", name);
        return FileResult::Damaged;
    }
    if (*position + pixels > UINT32_MAX) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is refused: the art does not fit 4 GiB.\r\n", name);
        return FileResult::Damaged;
    }
    if (*position + pixels > art.storeSize) {
        // The files changed since the store was sized.
        uint8_t *grown = static_cast<uint8_t *>(std::realloc(art.tilePixelStore, *position + pixels));
        if (!grown) {
            KELVOR_CONSOLE_PrintFormatted("Not enough memory for the art file '%s'.\r\n", name);
            return FileResult::Damaged;
        }
        art.tilePixelStore = grown;
        art.storeSize = *position + pixels;
    }
    if (!file.Read(tablesEnd, art.tilePixelStore + *position, pixels)) {
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' is damaged: its pixels run past its end.\r\n", name);
        return FileResult::Damaged;
    }
    // Each tile's pixels start where the previous tile's end, counted from
    // this file's place in the store, so a file with bytes to spare after its
    // pixels cannot shift the tiles of the files after it.
    uint64_t pixelOffset = *position;
    bool outOfRange = false;
    for (int64_t i = 0; i < count; ++i) {
        int64_t tile = first + i;
        uint16_t width = LoadU16(widths + 2 * i);
        uint16_t height = LoadU16(heights + 2 * i);
        if (tile >= 0 && tile < kMaxTiles) {
            art.tileTable[tile] = {width, height, LoadU32(animations + 4 * i), static_cast<uint32_t>(pixelOffset)};
        } else {
            outOfRange = true;
        }
        pixelOffset += static_cast<uint64_t>(width) * height;
    }
    if (outOfRange)
        KELVOR_CONSOLE_PrintFormatted("Art file '%s' has tiles outside 0 to %u; they are left out.\r\n", name,
                                      kMaxTiles - 1);
    *position += static_cast<size_t>(pixels);
    return FileResult::Loaded;
}

// Keeps a copy of PALETTE.DAT's bytes (`found` false: there is none); a
// missing or short file leaves the missing colours black.
void StorePalette(const uint8_t *data, uint32_t size, bool found)
{
    art.paletteSize = std::max<size_t>(found ? size : 0, kPaletteBytes);
    art.paletteData = static_cast<uint8_t *>(std::calloc(art.paletteSize, 1));
    if (art.paletteData && found && size) std::memcpy(art.paletteData, data, size);
    if (!found)
        KELVOR_CONSOLE_PrintFormatted("Couldn't find 'PALETTE.DAT'; the palette is black.\r\n");
    else if (size < kPaletteBytes)
        KELVOR_CONSOLE_PrintFormatted("'PALETTE.DAT' holds only %u of 768 bytes; the rest of the palette is black.\r\n",
                                      size);
}

void LoadPalette()
{
    uint8_t *data = nullptr;
    uint32_t size = 0;
    bool found = KELVOR_GRPMANAGER_GetFileData("PALETTE.DAT", &data, &size);
    StorePalette(data, size, found);
    std::free(data);
}

// Empties the store and the tile table, then makes the store `bytes` long.
bool StartLoading(size_t bytes)
{
    ReleaseStores();
    std::memset(art.tileTable, 0, sizeof art.tileTable);
    art.storeSize = bytes;
    art.tilePixelStore = static_cast<uint8_t *>(std::malloc(bytes ? bytes : 1));
    if (art.tilePixelStore) return true;
    art.storeSize = 0;
    KELVOR_CONSOLE_PrintFormatted("Not enough memory for %zu bytes of art.\r\n", bytes);
    return false;
}

}  // namespace

int32_t LoadArtBytes(const uint8_t *tiles, size_t tilesSize, const uint8_t *palette, size_t paletteSize)
{
    if (tilesSize > UINT32_MAX || paletteSize > UINT32_MAX || !StartLoading(tilesSize)) return 0;
    size_t position = 0;
    ArtSource source{nullptr, tiles, static_cast<uint32_t>(tilesSize)};
    if (LoadArtFile("TILES000.ART", source, &position) != FileResult::Loaded) return 0;
    StorePalette(palette, static_cast<uint32_t>(paletteSize), palette != nullptr);
    return 1;
}

}  // namespace kelvor::engine::art

using kelvor::engine::art::art;

extern "C" {

KELVOR_API int32_t KELVOR_ART_Initialize(void)
{
    using namespace kelvor::engine::art;
    KELVOR_CONSOLE_PrintFormatted("Loading Art... (this may take a while)\r\n");

    // Size pass: the sizes come from the file system or the archive's index,
    // so every file is read only once, in the load pass. The store is sized
    // by whole files, headers included, which is never less than the pixels.
    char name[32];
    size_t total = 0;
    int files = 0;
    for (;; ++files) {
        ArtFileName(files, name);
        uint32_t size = 0;
        if (!kelvor::engine::archive::GameFileSize(name, &size)) break;
        total += size;
    }
    if (!StartLoading(total)) return 0;

    // Load pass: each file is read once, its pixels straight into the store.
    size_t position = 0;
    for (int i = 0; i < files; ++i) {
        ArtFileName(i, name);
        kelvor::engine::archive::GameFile file;
        if (!kelvor::engine::archive::OpenGameFile(name, &file)) break;
        FileResult result = LoadArtFile(name, ArtSource{&file, nullptr, file.size}, &position);
        kelvor::engine::archive::CloseGameFile(&file);
        if (result != FileResult::Loaded) return 0;
    }
    LoadPalette();
    return 1;
}

KELVOR_API uint8_t *KELVOR_ART_GetTileData(uint32_t tile, TileInfo *info)
{
    using namespace kelvor::engine::art;
    if (!info) return nullptr;
    TileEntry entry = tile < kMaxTiles ? art.tileTable[tile] : TileEntry{};
    size_t size = static_cast<size_t>(entry.width) * entry.height;
    info->width = entry.width;
    info->height = entry.height;
    info->animation = entry.animation;
    // Always a buffer of width x height bytes: pixels that the store does not
    // hold (after KELVOR_ART_Destroy) are left zero.
    uint8_t *copy = static_cast<uint8_t *>(std::calloc(size ? size : 1, 1));
    if (copy && art.tilePixelStore && entry.pixelOffset + size <= art.storeSize)
        std::memcpy(copy, art.tilePixelStore + entry.pixelOffset, size);
    info->pixels = copy;
    return copy;
}

KELVOR_API void KELVOR_ART_GetTileDimensions(uint32_t tile, uint16_t *width, uint16_t *height)
{
    using namespace kelvor::engine::art;
    TileEntry entry = tile < kMaxTiles ? art.tileTable[tile] : TileEntry{};
    if (width) *width = entry.width;
    if (height) *height = entry.height;
}

KELVOR_API void KELVOR_ART_GetPalette(uint8_t *palette)
{
    using namespace kelvor::engine::art;
    if (!palette) return;
    if (art.paletteData) std::memcpy(palette, art.paletteData, kPaletteBytes);
    else std::memset(palette, 0, kPaletteBytes);
}

KELVOR_API void KELVOR_ART_Destroy(void) { kelvor::engine::art::ReleaseStores(); }

}  // extern "C"
