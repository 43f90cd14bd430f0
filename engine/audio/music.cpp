// Music: one piece at a time, in the mode the host chooses with each play.
//   mode 0: the MIDI sequencer plays the piece once; its "completed" notice
//           comes back through the output window and restarts it;
//   mode 1: a sequencer that loops the piece by itself;
//   mode 2: the CD's tracks, played once;
//   other modes: nothing.
// The MIDI players play the file "QX4GMUS.MID" that the named piece is first
// extracted to. Notices run on the render thread while the host's thread may
// be starting or stopping music, so the player's state is kept under a lock.
#include "audio/music.h"

#include <mutex>

#include "gfx/music_notice.h"
#include "kelvor.h"
#include "platform/midi.h"

namespace kelvor::engine::audio {
namespace {

struct MusicPlayer {
    std::mutex lock;
    int32_t musicMode = 0;
    bool musicPlaying = false;
    int32_t mciDevice = 0;      // the sequencer of mode 0 or the CD of mode 2
    int32_t loopingDevice = 0;  // the sequencer of mode 1
    bool noticesRouted = false;
};

MusicPlayer music;

void NoticeHandler(int32_t code, int32_t device) { OnMusicNotify(code, device); }

// The sequencer's piece ended: tell the output window, as a media-control
// device would. Without an output window the notice is dropped.
void PostCompleted(int32_t device) { gfx::PostMusicNotice(1, device); }

void RouteNotices()
{
    if (music.noticesRouted) return;
    gfx::SetMusicNoticeHandler(&NoticeHandler);
    music.noticesRouted = true;
}

void StopMci()
{
    music.musicPlaying = false;
    if (music.mciDevice != 0) {
        kelvor::platform::StopMusicDevice(music.mciDevice);
        kelvor::platform::CloseMusicDevice(music.mciDevice);
        music.mciDevice = 0;
    }
}

void StopDirectMusic()
{
    if (music.loopingDevice != 0) {
        kelvor::platform::StopMusicDevice(music.loopingDevice);
        kelvor::platform::CloseMusicDevice(music.loopingDevice);
        music.loopingDevice = 0;
    }
    music.musicPlaying = false;
}

void PlayMidiMci()
{
    if (music.musicPlaying) StopMci();
    if (music.mciDevice != 0) StopMci();
    music.mciDevice = kelvor::platform::OpenMidiSequencer(kMusicFile);
    kelvor::platform::PlayMusicDevice(music.mciDevice, false, &PostCompleted);
    music.musicPlaying = true;
}

void PlayMidiDirectMusic()
{
    if (music.musicPlaying) StopDirectMusic();
    music.loopingDevice = kelvor::platform::OpenMidiSequencer(kMusicFile);
    kelvor::platform::PlayMusicDevice(music.loopingDevice, true, nullptr);
    music.musicPlaying = true;
}

void PlayCdAudio()
{
    if (music.musicPlaying) StopMci();
    music.mciDevice = kelvor::platform::OpenCdPlayer();
    kelvor::platform::PlayMusicDevice(music.mciDevice, false, nullptr);
    music.musicPlaying = true;
}

}  // namespace

void OnMusicNotify(int32_t code, int32_t)
{
    std::lock_guard<std::mutex> guard(music.lock);
    // Only the sequencer of mode 0 is restarted; the device number is not
    // compared.
    if (code == 1 && music.musicPlaying && music.musicMode == 0) PlayMidiMci();
}

MusicStatus GetMusicStatus()
{
    std::lock_guard<std::mutex> guard(music.lock);
    return {music.musicMode, music.musicPlaying, music.mciDevice, music.loopingDevice};
}

}  // namespace kelvor::engine::audio

using namespace kelvor::engine::audio;

extern "C" {

KELVOR_API void KELVOR_MUSIC_Play(const char *name, int32_t mode)
{
    std::lock_guard<std::mutex> guard(music.lock);
    music.musicMode = mode;
    if (mode < 0 || mode > 2) return;
    RouteNotices();
    // One piece at a time: a new piece stops whatever music plays, whichever
    // player it came from.
    StopMci();
    StopDirectMusic();
    if (mode == 2) {
        PlayCdAudio();
        return;
    }
    // A piece that is found nowhere plays nothing (rather than whatever the
    // temporary file held before).
    if (!name || !KELVOR_GRPMANAGER_ExtractFile(name, kMusicFile)) return;
    if (mode == 0)
        PlayMidiMci();
    else
        PlayMidiDirectMusic();
}

KELVOR_API void KELVOR_MUSIC_Stop(void)
{
    std::lock_guard<std::mutex> guard(music.lock);
    // Stops the music of every player, so that music started in an earlier
    // mode is stopped too.
    StopMci();
    StopDirectMusic();
}

}  // extern "C"
