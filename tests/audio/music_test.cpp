// Music over FluidSynth's "file" audio driver and the CD player over SDL's
// "dummy" audio output: the three modes, restarts, and the temporary file.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>

#include "audio/music.h"
#include "audio_fixtures.h"
#include "kelvor.h"
#include "platform/midi.h"
#include "test_support.h"

using namespace audio_test;
using kelvor::engine::audio::GetMusicStatus;
using kelvor::engine::audio::MusicStatus;
using kelvor::engine::audio::OnMusicNotify;

namespace {

// A quarter of a second: 48 ticks at 96 per half second.
const Bytes kSong = MidiPiece(48, 60);
const Bytes kOtherSong = MidiPiece(40, 72);

// Writes a compressed track of a square wave; false when the format cannot be written.
bool WriteTrack(const char *path, int format, int rate, int frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE *file = sf_open(path, SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> samples(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 40) % 2 ? 8000 : -8000;
    bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kelvor::test::WriteFile("game.grp", Grp({{"SONG.MID", kSong}, {"OTHER.MID", kOtherSong}}));
        kelvor::test::WriteFile("sounds.rts", Rts({}));
        ASSERT_EQ(KELVOR_Initialize("game.grp", "sounds.rts"), 1);
    }
    void TearDown() override
    {
        KELVOR_MUSIC_Stop();
        KELVOR_MUSIC_Play("", 0xDEAD);  // leave the mode at an inert value
    }

    kelvor::test::ScopedWorkDir dir_;
};

TEST_F(MusicTest, ModeZeroPlaysTheExtractedFileAndRestartsOnlyOnCompletion)
{
    KELVOR_MUSIC_Play("song.mid", 0);
    EXPECT_EQ(kelvor::test::ReadFile(kelvor::engine::audio::kMusicFile), kSong);
    MusicStatus status = GetMusicStatus();
    EXPECT_EQ(status.musicMode, 0);
    EXPECT_TRUE(status.musicPlaying);
    ASSERT_NE(status.onceDevice, 0);
    EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(status.onceDevice));

    // The piece plays once; with no output window no notice comes back.
    ASSERT_TRUE(WaitFor([&] { return !kelvor::platform::MusicDevicePlaying(status.onceDevice); }));
    SleepMs(100);
    EXPECT_EQ(GetMusicStatus().onceDevice, status.onceDevice);

    // Notices other than "completed" change nothing.
    for (int32_t code : {2, 4, 8, 0}) OnMusicNotify(code, status.onceDevice);
    EXPECT_EQ(GetMusicStatus().onceDevice, status.onceDevice);

    // "Completed", whatever device it names, starts the piece again.
    OnMusicNotify(1, 12345);
    MusicStatus restarted = GetMusicStatus();
    EXPECT_TRUE(restarted.musicPlaying);
    ASSERT_NE(restarted.onceDevice, 0);
    EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(restarted.onceDevice));

    // After a stop, a late notice restarts nothing.
    KELVOR_MUSIC_Stop();
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(restarted.onceDevice));
    OnMusicNotify(1, restarted.onceDevice);
    MusicStatus stopped = GetMusicStatus();
    EXPECT_FALSE(stopped.musicPlaying);
    EXPECT_EQ(stopped.onceDevice, 0);
}

TEST_F(MusicTest, ModeOneLoopsByItself)
{
    KELVOR_MUSIC_Play("SONG.MID", 1);
    MusicStatus status = GetMusicStatus();
    ASSERT_NE(status.loopingDevice, 0);
    EXPECT_EQ(kelvor::test::ReadFile(kelvor::engine::audio::kMusicFile), kSong);
    SleepMs(900);  // more than three times the piece
    EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(status.loopingDevice));
    // Its completion is never a restart of mode 0.
    OnMusicNotify(1, status.loopingDevice);
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);
    KELVOR_MUSIC_Stop();
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(status.loopingDevice));
    EXPECT_FALSE(GetMusicStatus().musicPlaying);
}

TEST_F(MusicTest, OtherModesDoNothing)
{
    for (int32_t mode : {3, -1, 1000}) {
        SCOPED_TRACE(mode);
        KELVOR_MUSIC_Play("SONG.MID", mode);
        MusicStatus status = GetMusicStatus();
        EXPECT_EQ(status.musicMode, mode);
        EXPECT_FALSE(status.musicPlaying);
        EXPECT_EQ(status.onceDevice, 0);
        EXPECT_EQ(status.loopingDevice, 0);
        EXPECT_FALSE(std::filesystem::exists(kelvor::engine::audio::kMusicFile));
        KELVOR_MUSIC_Stop();
        OnMusicNotify(1, 1);
        EXPECT_FALSE(GetMusicStatus().musicPlaying);
    }
}

TEST_F(MusicTest, MissingPiecePlaysNothingAndLeavesTheFile)
{
    KELVOR_MUSIC_Play("SONG.MID", 0);
    ASSERT_TRUE(GetMusicStatus().musicPlaying);
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        KELVOR_MUSIC_Play("NOPE.MID", mode);
        MusicStatus status = GetMusicStatus();
        EXPECT_FALSE(status.musicPlaying);
        EXPECT_EQ(status.onceDevice, 0);
        EXPECT_EQ(status.loopingDevice, 0);
        EXPECT_EQ(kelvor::test::ReadFile(kelvor::engine::audio::kMusicFile), kSong);
    }
    // A file that is no MIDI file opens no sequencer.
    kelvor::test::WriteFile("NOISE.MID", std::string("not a midi file"));
    KELVOR_MUSIC_Play("NOISE.MID", 0);
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);
}

TEST_F(MusicTest, NewPieceStopsTheOtherModesMusic)
{
    KELVOR_MUSIC_Play("SONG.MID", 1);
    int32_t looping = GetMusicStatus().loopingDevice;
    ASSERT_NE(looping, 0);
    KELVOR_MUSIC_Play("OTHER.MID", 0);
    MusicStatus status = GetMusicStatus();
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(looping));
    EXPECT_EQ(status.loopingDevice, 0);
    ASSERT_NE(status.onceDevice, 0);
    EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(status.onceDevice));
    EXPECT_EQ(kelvor::test::ReadFile(kelvor::engine::audio::kMusicFile), kOtherSong);

    int32_t sequencer = status.onceDevice;
    KELVOR_MUSIC_Play("SONG.MID", 1);
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(sequencer));
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);
    ASSERT_NE(GetMusicStatus().loopingDevice, 0);
    // Stop ends the music whatever mode started it.
    KELVOR_MUSIC_Play("SONG.MID", 3);
    looping = GetMusicStatus().loopingDevice;
    EXPECT_TRUE(kelvor::platform::MusicDevicePlaying(looping));
    KELVOR_MUSIC_Stop();
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(looping));
}

TEST_F(MusicTest, CdPlaysItsTracksOnceInOrder)
{
    // No track files: no disc, silence.
    KELVOR_MUSIC_Play("ignored", 2);
    EXPECT_EQ(GetMusicStatus().onceDevice, 0);

    std::filesystem::create_directory("cdaudio");
    kelvor::test::WriteFile("cdaudio/track03.wav", WavTone(22050, 4410));
    kelvor::test::WriteFile("cdaudio/track02.wav", WavTone(11025, 2205));
    kelvor::test::WriteFile("cdaudio/track04.txt", std::string("not a track"));
    kelvor::test::WriteFile("cdaudio/track05.wav", std::string("RIFF but broken"));
    auto started = std::chrono::steady_clock::now();
    KELVOR_MUSIC_Play("ignored", 2);
    MusicStatus status = GetMusicStatus();
    EXPECT_EQ(status.musicMode, 2);
    ASSERT_NE(status.onceDevice, 0);
    EXPECT_FALSE(std::filesystem::exists(kelvor::engine::audio::kMusicFile));
    ASSERT_TRUE(WaitFor([&] { return !kelvor::platform::MusicDevicePlaying(status.onceDevice); }));
    // Both 0.2-second tracks were played through (less what the output
    // buffers still held when the last sample was handed over).
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    // Played once: no restart, even on a completion notice.
    SleepMs(100);
    OnMusicNotify(1, status.onceDevice);
    EXPECT_EQ(GetMusicStatus().onceDevice, status.onceDevice);
    EXPECT_FALSE(kelvor::platform::MusicDevicePlaying(status.onceDevice));
}

}  // namespace

TEST_F(MusicTest, CdTracksMayBeCompressed)
{
    std::filesystem::create_directory("disc");
    setenv("KELVOR_CDAUDIO_DIR", "disc", 1);
    ASSERT_TRUE(WriteTrack("disc/Track02.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 8820));
    ASSERT_TRUE(WriteTrack("disc/track3.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 9600));
    auto started = std::chrono::steady_clock::now();
    KELVOR_MUSIC_Play(nullptr, 2);
    int32_t device = GetMusicStatus().onceDevice;
    ASSERT_NE(device, 0);
    ASSERT_TRUE(WaitFor([&] { return !kelvor::platform::MusicDevicePlaying(device); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    unsetenv("KELVOR_CDAUDIO_DIR");
}
