// What the output device records: OpenAL Soft's "wave" backend writes the mix
// to a file (see the configuration this test runs with).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio_fixtures.h"
#include "kelvor.h"
#include "test_support.h"
#include "voc_writer.h"

using namespace audio_test;
using namespace kelvor::gamedata;

namespace {

// Frames from the first to the last one louder than the threshold.
size_t AudibleSpan(const Recording &recording, float threshold, size_t *first)
{
    size_t begin = recording.level.size(), end = 0;
    for (size_t i = 0; i < recording.level.size(); ++i) {
        if (recording.level[i] <= threshold) continue;
        begin = std::min(begin, i);
        end = i + 1;
    }
    *first = begin;
    return end > begin ? end - begin : 0;
}

TEST(WaveOutput, TwoBlockSoundIsRecordedAtTheSecondBlocksRate)
{
    kelvor::test::ScopedWorkDir dir;
    std::remove(KELVOR_TEST_WAVE_FILE);
    ASSERT_EQ(KELVOR_SOUND_Initialize(nullptr), 1);
    // 2000 + 2000 samples: 200 ms at the second block's 20,000 per second
    // (400 ms if the first block's 10,000 were used).
    Bytes image = WriteVoc({VocSoundBlock(156, SquareWave(2000)), VocSoundBlock(206, SquareWave(2000))});
    kelvor::test::WriteFile("TWO.VOC", image);
    int32_t voice = KELVOR_SOUND_Play("TWO.VOC", 0);
    ASSERT_GE(voice, 0);
    SleepMs(50);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 1);
    ASSERT_TRUE(WaitFor([&] { return KELVOR_SOUND_IsPlaying(voice) == 0; }));
    SleepMs(100);
    KELVOR_SOUND_Destroy();  // closes the device, which completes the file

    Recording recording;
    ASSERT_TRUE(ReadRecording(kelvor::test::ReadFile(KELVOR_TEST_WAVE_FILE), &recording));
    ASSERT_GT(recording.rate, 0u);
    size_t first = 0;
    size_t span = AudibleSpan(recording, 0.05f, &first);
    double seconds = static_cast<double>(span) / recording.rate;
    EXPECT_NEAR(seconds, 0.200, 0.015);
    // Not silent: the square wave's level (half of full scale, less the
    // mixer's headroom for a mono source) is there through the sound.
    float loudest = 0;
    for (size_t i = first; i < first + span; ++i) loudest = std::max(loudest, recording.level[i]);
    EXPECT_GT(loudest, 0.2f);
}

}  // namespace
