// Sound-effect costs on OpenAL Soft's silent output: decoding VOC images,
// replaying a voice by name (no file read), a new voice from memory, and an
// RTS sound read from its bank on every play.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/voc.h"
#include "kelvor.h"
#include "voc_writer.h"

namespace {

// The silent output keeps real time without a sound card.
struct SilentOutput {
    SilentOutput() { setenv("ALSOFT_DRIVERS", "null", 0); }
} silentOutput;

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A working directory with one loose sound and a bank of one sound.
struct Fixture {
    std::filesystem::path dir;
    std::vector<uint8_t> image;

    explicit Fixture(uint32_t samples)
    {
        dir = std::filesystem::temp_directory_path() / ("kelvor-audio-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        image = kelvor::gamedata::SimpleVoc(11025, kelvor::gamedata::SquareWave(samples));
        WriteBytes("SOUND.VOC", image);
        // IWAD bank: header, the sound, a directory of three entries.
        std::vector<uint8_t> bank;
        bank.reserve(12 + image.size() + 48);
        const uint8_t header[12] = {'I', 'W', 'A', 'D', 3, 0, 0, 0, 0, 0, 0, 0};
        for (uint8_t b : header) bank.push_back(b);
        for (uint8_t b : image) bank.push_back(b);
        uint32_t directory = static_cast<uint32_t>(bank.size());
        std::memcpy(&bank[8], &directory, 4);
        uint32_t entries[3][4] = {{12, 0, 0, 0}, {12, static_cast<uint32_t>(image.size()), 0, 0}, {12, 0, 0, 0}};
        const auto *raw = reinterpret_cast<const uint8_t *>(entries);
        bank.insert(bank.end(), raw, raw + sizeof entries);
        WriteBytes("SOUNDS.RTS", bank);
        WriteBytes("GAME.GRP", std::vector<uint8_t>(16, 0));
        KELVOR_Initialize("GAME.GRP", "SOUNDS.RTS");
        KELVOR_SOUND_Initialize(nullptr);
    }
    ~Fixture()
    {
        KELVOR_SOUND_Destroy();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir);
    }
};

void BM_ParseVoc(benchmark::State &state)
{
    auto samples = static_cast<uint32_t>(state.range(0));
    // Sixteen type-1 blocks, so the walk and the appending are both measured.
    std::vector<kelvor::gamedata::VocBlock> blocks;
    for (int i = 0; i < 16; ++i)
        blocks.push_back(kelvor::gamedata::VocSoundBlock(166, kelvor::gamedata::SquareWave(samples / 16)));
    std::vector<uint8_t> image = kelvor::gamedata::WriteVoc(blocks);
    kelvor::engine::audio::VocSound sound;
    for (auto _ : state) {
        kelvor::engine::audio::ParseVoc(image.data(), static_cast<uint32_t>(image.size()), &sound);
        benchmark::DoNotOptimize(sound.samples.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_ParseVoc)->Arg(4096)->Arg(65536)->Arg(1 << 20);

// The same name again: the voice is rewound and restarted, nothing is read.
void BM_PlayByNameAgain(benchmark::State &state)
{
    Fixture fixture(static_cast<uint32_t>(state.range(0)));
    KELVOR_SOUND_Play("SOUND.VOC", 0);
    for (auto _ : state) benchmark::DoNotOptimize(KELVOR_SOUND_Play("SOUND.VOC", 0));
}
BENCHMARK(BM_PlayByNameAgain)->Arg(11025)->Arg(110250);

// A new voice from memory each time (the previous one is stopped, so the next
// play reclaims its slot): decoding, buffer upload and source set-up.
void BM_PlayExNewVoice(benchmark::State &state)
{
    Fixture fixture(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        auto *copy = static_cast<uint8_t *>(std::malloc(fixture.image.size()));
        std::memcpy(copy, fixture.image.data(), fixture.image.size());
        int32_t voice = KELVOR_SOUND_PlayEx(copy, static_cast<int32_t>(fixture.image.size()), 0);
        KELVOR_SOUND_Stop(voice);
    }
}
BENCHMARK(BM_PlayExNewVoice)->Arg(11025)->Arg(110250);

// An RTS sound: the entry is read from the bank file on every play.
void BM_RtsPlay(benchmark::State &state)
{
    Fixture fixture(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) KELVOR_SOUND_Stop(KELVOR_RTSMANAGER_Play(0));
}
BENCHMARK(BM_RtsPlay)->Arg(11025)->Arg(110250);

}  // namespace

BENCHMARK_MAIN();
