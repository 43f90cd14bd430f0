// kelvor-sound: conversion into VOC, VOC back to WAV, RTS banks, and the
// inputs it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <sndfile.h>

#include "gamedata.h"
#include "sound_convert.h"
#include "sound_tool.h"
#include "test_support.h"
#include "tool_run.h"
#include "voc_writer.h"

namespace fs = std::filesystem;
using namespace kelvor::tools::sound;
using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;
using kelvor::test::ToolResult;

namespace {

// Calls the tool's Run function directly rather than starting a built binary.
ToolResult Sound(const std::vector<std::string> &args) { return kelvor::test::RunTool(kelvor::tools::sound::Run, args); }

// Writes a sound file through libsndfile: `frames` frames of `channels`
// channels, sample value(frame, channel) in -1..1.
void WriteSound(const std::string &path, int format, int rate, int channels, int frames,
                float (*value)(int frame, int channel))
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE returns from this void helper on failure and the calling test carries on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Frames are interleaved, frame f's channel c at f × channels + c; the size_t casts keep the
    // product from overflowing int.
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>(f) * channels + c] = value(f, c);
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
}

// A decode failure is recorded, and the sound returned is then empty.
Pcm8 ReadVocFile(const std::string &path)
{
    Pcm8 sound;
    std::string reason;
    EXPECT_TRUE(DecodeVoc(ReadFile(path), &sound, &reason)) << reason;
    return sound;
}

}  // namespace

TEST(SoundTool, ConvertsToMono8BitAtTheChosenRate)
{
    ScopedWorkDir dir;
    const int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Left +0.5, right -0.25: the mono mix is +0.125, 8-bit 144.
    auto stereo = [](int, int c) { return c == 0 ? 0.5f : -0.25f; };
    // Alternating -1 and +1, so the samples must land exactly on 0 and 255, the two ends of the
    // 8-bit range.
    auto full = [](int f, int) { return f % 2 ? 1.0f : -1.0f; };
    // Amplitude 0.5 maps to 128 ± 64, so the output must reach about 64 and 192; the check ignores
    // 10 samples at each end.
    auto tone = [](int f, int) { return 0.5f * std::sin(f * 0.05f); };
    struct Case {
        const char *name;
        int format, rate, channels, frames;
        float (*value)(int, int);
        std::vector<std::string> options;
        int expectedRate;
        size_t expectedLength;
    } cases[] = {
        {"stereo WAV at its own rate", kWav16, 22050, 2, 2205, stereo, {}, 22050, 2205},
        {"48 kHz capped at 44,100", kWav16, 48000, 1, 4800, tone, {}, 44100, 4410},
        {"--rate 11025 from 44,100", kWav16, 44100, 1, 44100, tone, {"--rate", "11025"}, 11025, 11025},
        {"full scale keeps 0 and 255", kWav16, 8000, 1, 800, full, {}, 8000, 800},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 2, 1600, stereo, {}, 16000, 1600},
        {"OGG Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 1, 32000, tone, {"--rate", "8000"}, 8000, 8000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteSound("in.snd", c.format, c.rate, c.channels, c.frames, c.value);
        std::vector<std::string> args = {"import", "--output", "OUT.VOC", "in.snd"};
        // Options go right after "import", before --output.
        args.insert(args.begin() + 1, c.options.begin(), c.options.end());
        ToolResult result = Sound(args);
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<uint8_t> voc = ReadFile("OUT.VOC");
        ASSERT_GT(voc.size(), 26u);
        // Byte 26 follows the 26-byte VOC file header, so it is the first block's type.
        EXPECT_EQ(voc[26], 9) << "one type-9 block";
        Pcm8 sound = ReadVocFile("OUT.VOC");
        EXPECT_EQ(sound.rate, c.expectedRate);
        EXPECT_EQ(sound.samples.size(), c.expectedLength);
        // Captureless lambdas convert to the function pointer in Case, so comparing pointers picks
        // each case's extra check.
        if (c.value == stereo) {
            EXPECT_EQ(sound.samples[100], 144);
        }
        if (c.value == full) {
            EXPECT_EQ(sound.samples[0], 0);
            EXPECT_EQ(sound.samples[1], 255);
        }
        if (c.value == tone) {
            // The expected lengths keep the duration: 4,800 frames at 48 kHz are 0.1 s, so 4,410
            // samples at the capped 44,100 Hz.
            auto [low, high] = std::minmax_element(sound.samples.begin() + 10, sound.samples.end() - 10);
            EXPECT_NEAR(*low, 64, 6);
            EXPECT_NEAR(*high, 192, 6);
        }
    }
}

TEST(SoundTool, VocThroughWavAndBackKeepsSamplesAndRate)
{
    ScopedWorkDir dir;
    std::vector<uint8_t> samples(1000);
    // i × 7 wraps modulo 256, so all 1,000 samples follow a known pattern.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    // Time constant 156 gives 1,000,000 / (256 - 156) = 10,000 Hz; the round trip must come back
    // at that rate, and 44,100 Hz is not lowered because it is the cap.
    struct Case {
        const char *name;
        std::vector<uint8_t> voc;
        int rate;
    } cases[] = {
        {"type-9 block at 44,100", kelvor::gamedata::SimpleVoc(44100, samples), 44100},
        {"type-1 block, time constant 156", kelvor::gamedata::WriteVoc({kelvor::gamedata::VocSoundBlock(156, samples)}), 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kelvor::test::WriteFile("IN.VOC", c.voc);
        ToolResult exported = Sound({"export", "--output", "out.wav", "IN.VOC"});
        ASSERT_EQ(exported.status, 0) << exported.err;
        ToolResult imported = Sound({"import", "--output", "AGAIN.VOC", "out.wav"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        Pcm8 again = ReadVocFile("AGAIN.VOC");
        EXPECT_EQ(again.rate, c.rate);
        EXPECT_EQ(again.samples, samples);
    }
}

TEST(SoundTool, OneBlockHoldsAtMost16777203Samples)
{
    Pcm8 sound;
    sound.rate = 44100;
    // Exactly kMaxBlockSamples is accepted; one sample more is refused with the message below.
    sound.samples.assign(kMaxBlockSamples, 128);
    std::vector<uint8_t> voc;
    std::string reason;
    EXPECT_TRUE(EncodeVoc(sound, &voc, &reason));
    sound.samples.push_back(128);
    EXPECT_FALSE(EncodeVoc(sound, &voc, &reason));
    EXPECT_NE(reason.find("more than the 16777203 one VOC block can hold"), std::string::npos) << reason;
}

TEST(SoundTool, BankPackListExtract)
{
    ScopedWorkDir dir;
    kelvor::test::WriteFile("boom.voc", kelvor::gamedata::SimpleVoc(11025, kelvor::gamedata::SquareWave(300)));
    kelvor::test::WriteFile("a-very-long-name.voc", kelvor::gamedata::SimpleVoc(22050, kelvor::gamedata::SquareWave(50)));
    ToolResult packed = Sound({"bank", "pack", "--output", "GAME.RTS", "boom.voc", "a-very-long-name.voc"});
    ASSERT_EQ(packed.status, 0) << packed.err;

    ToolResult listed = Sound({"bank", "list", "GAME.RTS"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Names are uppercased and cut to 8 characters: "a-very-long-name" becomes "A-VERY-L".
    EXPECT_NE(listed.out.find("   0  BOOM      "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("11025 Hz, 300 samples"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("   1  A-VERY-L  "), std::string::npos) << listed.out;

    ToolResult extracted = Sound({"bank", "extract", "--output", "sounds", "GAME.RTS"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // Extracted sounds must match the packed VOC files byte for byte.
    EXPECT_EQ(ReadFile("sounds/BOOM.voc"), ReadFile("boom.voc"));
    EXPECT_EQ(ReadFile("sounds/A-VERY-L.voc"), ReadFile("a-very-long-name.voc"));

    // A link standing in the folder under a sound's name is replaced, and
    // what it points to stays as it was.
    kelvor::test::WriteFile("victim", std::string("keep me"));
    fs::remove("sounds/BOOM.voc");
    // A relative link, resolved from sounds/ to the victim file in the work folder.
    fs::create_symlink("../victim", "sounds/BOOM.voc");
    ToolResult again = Sound({"bank", "extract", "--output", "sounds", "GAME.RTS"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The link is replaced by a regular file holding the sound.
    EXPECT_FALSE(fs::is_symlink("sounds/BOOM.voc"));
    EXPECT_EQ(ReadFile("sounds/BOOM.voc"), ReadFile("boom.voc"));
    EXPECT_EQ(ReadFile("victim"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    // A sound that is not a VOC image is listed and reported.
    kelvor::test::WriteFile("ODD.RTS", kelvor::gamedata::WriteRts({{"ODD", {1, 2, 3}}}));
    ToolResult odd = Sound({"bank", "list", "ODD.RTS"});
    // A three-byte entry is not a VOC, so list ends with status 1 and says "not playable" on
    // standard output.
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.out.find("not playable"), std::string::npos);
}

TEST(SoundTool, RefusesUnusableInputAndLeavesTheOutputAlone)
{
    ScopedWorkDir dir;
    // Zero frames, so the file has a header and no sound.
    WriteSound("silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0, [](int, int) { return 0.0f; });
    WriteSound("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800, [](int, int) { return 0.0f; });
    std::vector<uint8_t> wav = ReadFile("good.wav");
    // Only the first 30 bytes of a valid WAV, which end partway through its header.
    kelvor::test::WriteFile("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    kelvor::test::WriteFile("text.wav", std::string("no sound in here"));
    std::vector<uint8_t> voc = kelvor::gamedata::SimpleVoc(8000, kelvor::gamedata::SquareWave(100));
    kelvor::test::WriteFile("cut.voc", std::vector<uint8_t>(voc.begin(), voc.end() - 20));
    std::vector<uint8_t> bank = kelvor::gamedata::WriteRts({{"ONE", voc}});
    kelvor::test::WriteFile("cut.rts", std::vector<uint8_t>(bank.begin(), bank.end() - 8));
    // The explicit length 12 keeps the eight zero bytes, which a plain C-string constructor would
    // drop at the first null.
    kelvor::test::WriteFile("wad.rts", std::string("PWAD\0\0\0\0\0\0\0\0", 12));
    // A folder named like a sound file.
    fs::create_directory("folder.wav");
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};

    const kelvor::test::RefusedRun cases[] = {
        {"no frames", {"import", "--output", "OUT", "silent.wav"}, "'silent.wav' cannot be used: it holds no sound frames"},
        {"truncated sound", {"import", "--output", "OUT", "cut.wav"}, "'cut.wav' cannot be used"},
        {"not a sound", {"import", "--output", "OUT", "text.wav"}, "'text.wav' cannot be used: it is not a sound"},
        {"a folder", {"import", "--output", "OUT", "folder.wav"}, "'folder.wav' is a folder"},
        {"rate out of range", {"import", "--rate", "70000", "--output", "OUT", "good.wav"}, "usage: kelvor-sound"},
        {"truncated VOC", {"export", "--output", "OUT", "cut.voc"}, "'cut.voc' cannot be used: it is damaged"},
        {"WAV given as VOC", {"export", "--output", "OUT", "good.wav"}, "'good.wav' is not a VOC sound"},
        {"pack a non-VOC", {"bank", "pack", "--output", "OUT", "good.wav"}, "'good.wav' is not a VOC sound"},
        {"truncated bank", {"bank", "extract", "--output", "OUT", "cut.rts"}, "'cut.rts' is not a usable RTS bank"},
        {"wrong signature", {"bank", "list", "wad.rts"}, "'wad.rts' is not an RTS sound bank"},
    };
    for (const kelvor::test::RefusedRun &c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal must print its message and leave OUT holding "old".
        kelvor::test::ExpectRefusedKeeping(Sound, c.args, c.message, "OUT", previous);
    }
}
