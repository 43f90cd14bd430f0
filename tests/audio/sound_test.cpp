// Sound-effect voices on OpenAL Soft's silent "null" output: reuse by name,
// looping, stop and resume, the 64 voices, volume, RTS sounds and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "audio/sound.h"
#include "audio_fixtures.h"
#include "kelvor.h"
#include "test_support.h"
#include "voc_writer.h"

using namespace audio_test;
using kelvor::engine::audio::VoicePosition;
using kelvor::gamedata::SimpleVoc;
using kelvor::gamedata::SquareWave;

namespace {

constexpr uint32_t kRate = 11025;

uint8_t *EngineCopy(const Bytes &bytes)
{
    auto *buffer = static_cast<uint8_t *>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}

int32_t PlayImage(const Bytes &image, int32_t loop = 0)
{
    return KELVOR_SOUND_PlayEx(EngineCopy(image), static_cast<int32_t>(image.size()), loop);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kelvor::test::WriteFile("game.grp", Grp({{"LONG.VOC", SimpleVoc(kRate, SquareWave(kRate * 4))},
                                                {"SHORT.VOC", SimpleVoc(kRate, SquareWave(110))}}));
        kelvor::test::WriteFile("sounds.rts", Rts({{SimpleVoc(kRate, SquareWave(kRate * 2))}}));
        ASSERT_EQ(KELVOR_Initialize("game.grp", "sounds.rts"), 1);
        ASSERT_EQ(KELVOR_SOUND_Initialize(nullptr), 1);
    }
    void TearDown() override { KELVOR_SOUND_Destroy(); }

    kelvor::test::ScopedWorkDir dir_;
};

TEST_F(SoundTest, SameNameTwiceRestartsTheSameVoice)
{
    int32_t voice = KELVOR_SOUND_Play("LONG.VOC", 0);
    ASSERT_GE(voice, 0);
    EXPECT_TRUE(WaitFor([&] { return VoicePosition(voice) > static_cast<int32_t>(kRate / 5); }));
    // The file is not read again: gone from disk, the name still plays.
    std::remove("game.grp");
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), voice);
    EXPECT_LT(VoicePosition(voice), static_cast<int32_t>(kRate / 10));
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 1);
    // Names are compared exactly: another spelling is another file.
    EXPECT_EQ(KELVOR_SOUND_Play("long.voc", 0), -1);
}

TEST_F(SoundTest, LoopingVoicePlayedAgainKeepsPlaying)
{
    int32_t voice = KELVOR_SOUND_Play("LONG.VOC", 1);
    ASSERT_GE(voice, 0);
    ASSERT_TRUE(WaitFor([&] { return VoicePosition(voice) > static_cast<int32_t>(kRate / 5); }));
    int32_t before = VoicePosition(voice);
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 1), voice);
    EXPECT_GE(VoicePosition(voice), before);  // no jump back to the start
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 1);
}

TEST_F(SoundTest, StopKeepsThePlace)
{
    int32_t voice = KELVOR_SOUND_Play("LONG.VOC", 0);
    ASSERT_GE(voice, 0);
    ASSERT_TRUE(WaitFor([&] { return VoicePosition(voice) > static_cast<int32_t>(kRate / 5); }));
    KELVOR_SOUND_Stop(voice);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 0);
    int32_t stoppedAt = VoicePosition(voice);
    SleepMs(100);
    EXPECT_EQ(VoicePosition(voice), stoppedAt);
    // Looping play continues from where it stopped; a play once starts over.
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 1), voice);
    EXPECT_GE(VoicePosition(voice), stoppedAt);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 1);
    KELVOR_SOUND_Stop(voice);
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), voice);
    EXPECT_LT(VoicePosition(voice), stoppedAt);
}

TEST_F(SoundTest, SixtyFourVoicesThenEndedVoicesAreReusedLowestFirst)
{
    Bytes longSound = SimpleVoc(kRate, SquareWave(kRate * 4));
    Bytes shortSound = SimpleVoc(kRate, SquareWave(kRate / 2));
    for (int32_t i = 0; i < KELVOR_MAX_VOICES; ++i)
        ASSERT_EQ(PlayImage(i == 9 || i == 40 ? shortSound : longSound), i);
    ASSERT_TRUE(WaitFor([] { return !KELVOR_SOUND_IsPlaying(9) && !KELVOR_SOUND_IsPlaying(40); }));
    EXPECT_EQ(PlayImage(longSound), 9);
    EXPECT_EQ(PlayImage(longSound), 40);
    EXPECT_EQ(PlayImage(longSound), -1);
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), -1);  // a full set, also by name
    // A stopped voice counts as ended.
    KELVOR_SOUND_Stop(63);
    EXPECT_EQ(PlayImage(longSound), 63);
}

TEST_F(SoundTest, EndedVoiceKeepsItsSoundUntilTaken)
{
    int32_t voice = KELVOR_SOUND_Play("SHORT.VOC", 0);
    ASSERT_EQ(voice, 0);
    ASSERT_TRUE(WaitFor([&] { return !KELVOR_SOUND_IsPlaying(voice); }));
    EXPECT_EQ(KELVOR_SOUND_Play("SHORT.VOC", 0), voice);  // restarted by name
    ASSERT_TRUE(WaitFor([&] { return !KELVOR_SOUND_IsPlaying(voice); }));
    // A new sound takes the ended voice; the old name is then read anew.
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), 0);
    EXPECT_EQ(KELVOR_SOUND_Play("SHORT.VOC", 0), 1);
}

TEST_F(SoundTest, PlayExTakesANewVoiceEachTime)
{
    Bytes image = SimpleVoc(kRate, SquareWave(kRate * 2));
    int32_t first = PlayImage(image);
    int32_t second = PlayImage(image);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(first), 1);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(second), 1);
}

TEST_F(SoundTest, VolumeIsAttenuationInHundredthsOfADecibel)
{
    int32_t voice = KELVOR_SOUND_Play("LONG.VOC", 1);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(KELVOR_SOUND_GetVolume(voice), 0);
    const struct {
        int32_t volume;
        int32_t expected;  // the attenuation afterwards
    } steps[] = {
        {35, -3500}, {70, 0}, {71, 0}, {0, -7000}, {100, -7000}, {1, -6900}, {INT_MAX, -6900},
        {INT_MIN, -6900}, {69, -100},
        // Volumes whose product with the single-precision 0.01 lands just
        // below a whole hundredth: still exactly 100 * v - 7000.
        {22, -4800}, {34, -3600}, {47, -2300}, {61, -900},
        // Below 0 the single-precision 0.01 shows: -30 gives 12999.99993 -> -9999,
        // and -31 gives -10099, outside the accepted range (left as it was).
        {-30, -9999}, {-31, -9999},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.volume);
        KELVOR_SOUND_SetVolume(voice, step.volume);
        EXPECT_EQ(KELVOR_SOUND_GetVolume(voice), step.expected);
    }
    // A new sound in a voice starts at full volume.
    KELVOR_SOUND_Stop(voice);
    EXPECT_EQ(PlayImage(SimpleVoc(kRate, SquareWave(kRate))), voice);
    EXPECT_EQ(KELVOR_SOUND_GetVolume(voice), 0);
}

TEST_F(SoundTest, NoVoiceAndEmptySlotsAreLeftAlone)
{
    int32_t voice = KELVOR_SOUND_Play("LONG.VOC", 1);
    ASSERT_EQ(voice, 0);
    for (int32_t none : {-1, 1, 63, 64, -2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(none);
        KELVOR_SOUND_SetVolume(none, 35);
        KELVOR_SOUND_Stop(none);
        EXPECT_EQ(KELVOR_SOUND_GetVolume(none), 0);
        EXPECT_EQ(KELVOR_SOUND_IsPlaying(none), 0);
    }
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 1);
    EXPECT_EQ(KELVOR_SOUND_GetVolume(voice), 0);
}

TEST_F(SoundTest, RtsSoundTwiceTakesTwoVoices)
{
    int32_t first = KELVOR_RTSMANAGER_Play(0);
    int32_t second = KELVOR_RTSMANAGER_Play(0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(first), 1);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(second), 1);
}

TEST_F(SoundTest, BadInputGivesNoVoice)
{
    Bytes good = SimpleVoc(kRate, SquareWave(kRate));
    kelvor::gamedata::VocBlock lying = kelvor::gamedata::VocExtendedBlock(kRate, SquareWave(100));
    lying.declaredSize = 5000;
    Bytes pastEnd = kelvor::gamedata::WriteVoc({lying});
    Bytes noSamples = kelvor::gamedata::WriteVoc({kelvor::gamedata::VocSoundBlock(166, {})});
    Bytes rateZero = SimpleVoc(0, SquareWave(100));
    const uint32_t beyond = 1000000;  // the bank is far smaller
    kelvor::test::WriteFile("bad.rts", Rts({{good},
                                           {good, {}, beyond},                // size past the end
                                           {good, beyond, {}},                // offset past the end
                                           {good, 0x7FFFFFF0, 0x20},          // offset + size overflows
                                           {good, 0xFFFFFFFC, {}},            // negative offset
                                           {good, 12, 0x80000000},            // negative size
                                           {pastEnd},                         // lying VOC inside the bank
                                           {Bytes{}}}));                      // an empty entry
    ASSERT_EQ(KELVOR_Initialize("game.grp", "bad.rts"), 1);
    EXPECT_EQ(KELVOR_RTSMANAGER_Play(0), 0);  // the good one plays
    for (int32_t k : {1, 2, 3, 4, 5, 6, 7, 8, -1, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(KELVOR_RTSMANAGER_Play(k), -1);
    }
    const struct {
        const char *what;
        Bytes image;
    } images[] = {{"blocks past the end", pastEnd}, {"no samples", noSamples}, {"rate 0", rateZero},
                  {"empty image", Bytes{}}};
    for (const auto &t : images) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(PlayImage(t.image), -1);
    }
    EXPECT_EQ(KELVOR_SOUND_PlayEx(EngineCopy(good), -1, 0), -1);
    EXPECT_EQ(KELVOR_SOUND_PlayEx(nullptr, 0, 0), -1);
    kelvor::test::WriteFile("LIES.VOC", pastEnd);
    EXPECT_EQ(KELVOR_SOUND_Play("LIES.VOC", 0), -1);
    EXPECT_EQ(KELVOR_SOUND_Play("MISSING.VOC", 0), -1);
    EXPECT_EQ(KELVOR_SOUND_Play(nullptr, 0), -1);
    // Only the good RTS sound took a voice.
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(0), 1);
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(1), 0);
}

TEST_F(SoundTest, BankThatFailedToOpen)
{
    KELVOR_SetMessageBoxHandler([](const char *, const char *, uint32_t) {});
    kelvor::test::WriteFile("lower.rts", Bytes{'i', 'w', 'a', 'd', 3, 0, 0, 0, 12, 0, 0, 0});
    for (const char *bank : {"missing.rts", "lower.rts"}) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(KELVOR_Initialize("game.grp", bank), 0);
        EXPECT_EQ(KELVOR_RTSMANAGER_Play(0), -1);
    }
    KELVOR_SetMessageBoxHandler(nullptr);
}

TEST_F(SoundTest, DestroyEndsEveryVoice)
{
    ASSERT_EQ(KELVOR_SOUND_Play("LONG.VOC", 1), 0);
    KELVOR_SOUND_Destroy();
    EXPECT_EQ(KELVOR_SOUND_IsPlaying(0), 0);
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), -1);
    EXPECT_EQ(PlayImage(SimpleVoc(kRate, SquareWave(100))), -1);
    EXPECT_EQ(KELVOR_RTSMANAGER_Play(0), -1);
    // Initialised again, the family starts from empty voices. Both sounds
    // last seconds: a voice that had already ended would be free again, and
    // on a busy machine a short one can end between the two calls.
    ASSERT_EQ(KELVOR_SOUND_Initialize(nullptr), 1);
    EXPECT_EQ(KELVOR_SOUND_Play("LONG.VOC", 0), 0);
    EXPECT_EQ(PlayImage(SimpleVoc(kRate, SquareWave(kRate * 2))), 1);
}

}  // namespace
