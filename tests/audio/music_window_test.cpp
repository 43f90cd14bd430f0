// Mode-0 music loops through the output window: the sequencer's "completed"
// notice travels through the window's event queue back to the music player.
#include <gtest/gtest.h>

#include "audio/music.h"
#include "audio_fixtures.h"
#include "kelvor.h"
#include "platform/midi.h"
#include "test_support.h"

using namespace audio_test;
using kelvor::engine::audio::GetMusicStatus;

TEST(MusicWithOutputWindow, ModeZeroRestartsAfterItsEndAndNotAfterAStop)
{
    kelvor::test::ScopedWorkDir dir;
    kelvor::test::WriteFile("game.grp", Grp({{"SONG.MID", MidiPiece(48)}}));  // a quarter second
    kelvor::test::WriteFile("sounds.rts", Rts({}));
    ASSERT_EQ(KELVOR_Initialize("game.grp", "sounds.rts"), 1);
    ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_RECORDING_RENDERER), 0);

    KELVOR_MUSIC_Play("SONG.MID", 0);
    int32_t first = GetMusicStatus().onceDevice;
    ASSERT_NE(first, 0);
    // Each time the piece ends, a new sequencer starts it from the beginning.
    int32_t device = first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitFor([&] { return GetMusicStatus().onceDevice != device; }));
        device = GetMusicStatus().onceDevice;
        EXPECT_NE(device, 0);
        EXPECT_TRUE(GetMusicStatus().musicPlaying);
        EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(device));
    }

    // Stopped in the middle of a piece: nothing starts again.
    KELVOR_MUSIC_Stop();
    SleepMs(600);
    EXPECT_FALSE(GetMusicStatus().musicPlaying);
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);

    // Stopped just as the piece ends, with its notice already on the way.
    KELVOR_MUSIC_Play("SONG.MID", 0);
    device = GetMusicStatus().onceDevice;
    ASSERT_TRUE(WaitFor([&] { return !kelvor::platform::MusicDevicePlaying(device); }));
    KELVOR_MUSIC_Stop();
    SleepMs(300);
    EXPECT_FALSE(GetMusicStatus().musicPlaying);
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);

    KELVOR_GFX_Destroy();
}
