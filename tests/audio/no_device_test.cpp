// With no sound output at all, the audio families stay quiet and harmless.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_fixtures.h"
#include "kelvor.h"
#include "test_support.h"
#include "voc_writer.h"

using namespace audio_test;

// The image is a valid VOC at rate 11025, and it goes both into the archive and into the RTS bank,
// so any failure below comes from having no output device and not from bad data.
TEST(NoSoundDevice, InitializeFailsAndEveryPlayGivesNoVoice)
{
    kelvor::test::ScopedWorkDir dir;
    Bytes sound = kelvor::gamedata::SimpleVoc(11025, kelvor::gamedata::SquareWave(1000));
    kelvor::test::WriteFile("game.grp", Grp({{"A.VOC", sound}, {"SONG.MID", MidiPiece(48)}}));
    kelvor::test::WriteFile("sounds.rts", Rts({{sound}}));
    ASSERT_EQ(KELVOR_Initialize("game.grp", "sounds.rts"), 1);

    // With no output, initialisation reports 0, and every call below runs against a family that
    // never started.
    EXPECT_EQ(KELVOR_SOUND_Initialize(nullptr), 0);
    EXPECT_EQ(KELVOR_SOUND_Play("A.VOC", 0), -1);
    EXPECT_EQ(KELVOR_SOUND_Play("A.VOC", 1), -1);
    auto *copy = static_cast<uint8_t *>(std::malloc(sound.size()));
    std::copy(sound.begin(), sound.end(), copy);
    EXPECT_EQ(KELVOR_SOUND_PlayEx(copy, static_cast<int32_t>(sound.size()), 0), -1);
    EXPECT_EQ(KELVOR_RTSMANAGER_Play(0), -1);
    // One voice below the range and the first and last valid ones, each left idle.
    for (int32_t voice : {-1, 0, 63}) {
        KELVOR_SOUND_SetVolume(voice, 35);
        KELVOR_SOUND_Stop(voice);
        EXPECT_EQ(KELVOR_SOUND_IsPlaying(voice), 0);
        EXPECT_EQ(KELVOR_SOUND_GetVolume(voice), 0);
    }
    KELVOR_SOUND_Destroy();

    // Music with no output: the file is still prepared, nothing hangs.
    KELVOR_MUSIC_Play("SONG.MID", 0);
    // The music file is still written out, byte for byte the stored piece.
    EXPECT_EQ(kelvor::test::ReadFile("QX4GMUS.MID"), MidiPiece(48));
    KELVOR_MUSIC_Play("SONG.MID", 1);
    // An empty name with mode 2 must also return at once.
    KELVOR_MUSIC_Play("", 2);
    KELVOR_MUSIC_Stop();
}
