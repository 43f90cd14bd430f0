// Archive lookups and tile art loading against plain reads of the same bytes.
//   (a) the last entry of a 10,000-entry archive against the same bytes loose;
//   (b) KELVOR_ART_Initialize on 9,216 tiles (about 40 MB) against reading the
//       ART files' bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata.h"
#include "kelvor.h"

namespace fs = std::filesystem;
using namespace kelvor::gamedata;

namespace {

// 10,000 entries of 4,096 bytes make an archive of about 41 MB.
constexpr int kEntries = 10000;
constexpr size_t kEntryBytes = 4096;
constexpr int kArtFiles = 36;
constexpr int kTilesPerFile = 256;  // 36 x 256 = 9,216 tiles of 64 x 64

// TILES000.ART to TILES035.ART; the 32-byte buffer holds these names.
std::string ArtName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "TILES%03d.ART", i);
    return name;
}

// Writes every test file into the current directory, which main has already made a fresh temporary
// one.
void Prepare()
{
    std::vector<GrpEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        // The cast fills entry i with i mod 256, so entry 9999 is all 15s.
        Bytes data(kEntryBytes, static_cast<uint8_t>(i));
        entries.push_back({"E" + std::to_string(i) + ".DAT", std::move(data)});
    }
    WriteFile("big.grp", WriteGrp(entries));
    // The same bytes as the last entry, written loose beside big.grp and not added to it.
    WriteFile("LOOSE.DAT", entries.back().data);

    std::vector<GrpEntry> art;
    for (int f = 0; f < kArtFiles; ++f) {
        std::vector<ArtTile> tiles;
        for (int t = 0; t < kTilesPerFile; ++t) tiles.push_back(PatternTile(64, 64, static_cast<uint8_t>(t + f)));
        // File f's first tile is f x 256, so the numbers run on from file to file: file 1 starts
        // at 256 and file 35 ends at 9215.
        art.push_back({ArtName(f), WriteArt(static_cast<uint32_t>(f * kTilesPerFile), tiles)});
    }
    art.push_back({"PALETTE.DAT", WritePalette(TestPaletteRgb())});
    WriteFile("art.grp", WriteGrp(art));
    // Every KELVOR_Initialize call below takes an RTS bank; this one has no entries.
    WriteFile("game.rts", WriteRts({}));
}

// The buffer is released here with std::free after each read. On a missing name the run is marked
// failed, data stays null, and freeing null does nothing.
void ReadOrDie(benchmark::State &state, const char *name)
{
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!KELVOR_GRPMANAGER_GetFileData(name, &data, &size)) state.SkipWithError("file not found");
    benchmark::DoNotOptimize(data);
    std::free(data);
}

void BM_ArchiveLastOf10000(benchmark::State &state)
{
    // Each benchmark initializes with the archive it reads from.
    KELVOR_Initialize("big.grp", "game.rts");
    std::string name = "E" + std::to_string(kEntries - 1) + ".DAT";
    for (auto _ : state) ReadOrDie(state, name.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}

void BM_ArchiveFirstOf10000(benchmark::State &state)
{
    KELVOR_Initialize("big.grp", "game.rts");
    for (auto _ : state) ReadOrDie(state, "E0.DAT");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}

void BM_LooseFileSameBytes(benchmark::State &state)
{
    KELVOR_Initialize("big.grp", "game.rts");
    for (auto _ : state) ReadOrDie(state, "LOOSE.DAT");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}

// Each iteration loads all 9,216 tiles and destroys them again, so every load starts from nothing.
void BM_ArtInitialize9216Tiles(benchmark::State &state)
{
    KELVOR_Initialize("art.grp", "game.rts");
    for (auto _ : state) {
        if (!KELVOR_ART_Initialize()) state.SkipWithError("art not loaded");
        KELVOR_ART_Destroy();
    }
}

void BM_ReadArtFilesBytes(benchmark::State &state)
{
    KELVOR_Initialize("art.grp", "game.rts");
    std::vector<std::string> names;
    for (int f = 0; f < kArtFiles; ++f) names.push_back(ArtName(f));
    for (auto _ : state) {
        for (const std::string &name : names) ReadOrDie(state, name.c_str());
        // The palette too, making 37 reads per iteration.
        ReadOrDie(state, "PALETTE.DAT");
    }
}

// The same bytes read into one fresh buffer that holds them all, as the art
// store must: this includes the cost of touching 38 MB of new memory.
void BM_ReadArtFilesIntoOneBuffer(benchmark::State &state)
{
    KELVOR_Initialize("art.grp", "game.rts");
    // The ART files' total size is found once, outside the timing, so the loop can allocate the
    // store in one go.
    size_t total = 0;
    for (int f = 0; f < kArtFiles; ++f) {
        uint8_t *data = nullptr;
        uint32_t size = 0;
        if (KELVOR_GRPMANAGER_GetFileData(ArtName(f).c_str(), &data, &size)) total += size;
        std::free(data);
    }
    for (auto _ : state) {
        uint8_t *store = static_cast<uint8_t *>(std::malloc(total));
        size_t at = 0;
        FILE *file = std::fopen("art.grp", "rb");
        // Skips (36 + 2) x 16 = 608 bytes of art.grp, then reads total bytes in one call; the ART
        // entries were added to the archive before the palette.
        std::fseek(file, (kArtFiles + 2) * 16, SEEK_SET);
        at += std::fread(store, 1, total, file);
        std::fclose(file);
        benchmark::DoNotOptimize(store);
        benchmark::DoNotOptimize(at);
        std::free(store);
    }
}

}  // namespace

BENCHMARK(BM_ArchiveLastOf10000);
BENCHMARK(BM_ArchiveFirstOf10000);
BENCHMARK(BM_LooseFileSameBytes);
BENCHMARK(BM_ArtInitialize9216Tiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArtFilesBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArtFilesIntoOneBuffer)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // All files live in a fresh temporary directory that is removed at the end.
    fs::path previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kelvor-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; if no directory could be made, nothing has been
    // written yet.
    if (!mkdtemp(pattern.data())) return 1;
    fs::current_path(pattern);
    // The files are made before any benchmark runs, since each one reads them.
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The old directory is restored first, so the process is no longer inside the directory that
    // is then removed.
    fs::current_path(previous);
    fs::remove_all(pattern);
    return 0;
}
