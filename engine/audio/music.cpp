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
    int32_t onceDevice = 0;     // plays its piece once: the sequencer of mode 0 or the CD of mode 2
    int32_t loopingDevice = 0;  // the sequencer of mode 1, which loops the piece by itself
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

void StopOncePlayer()
{
    music.musicPlaying = false;
    if (music.onceDevice != 0) {
        kelvor::platform::StopMusicDevice(music.onceDevice);
        kelvor::platform::CloseMusicDevice(music.onceDevice);
        music.onceDevice = 0;
    }
}

void StopLoopingPlayer()
{
    if (music.loopingDevice != 0) {
        kelvor::platform::StopMusicDevice(music.loopingDevice);
        kelvor::platform::CloseMusicDevice(music.loopingDevice);
        music.loopingDevice = 0;
    }
    music.musicPlaying = false;
}

void PlayMidiOnce()
{
    if (music.musicPlaying) StopOncePlayer();
    if (music.onceDevice != 0) StopOncePlayer();
    music.onceDevice = kelvor::platform::OpenMidiSequencer(kMusicFile);
    kelvor::platform::PlayMusicDevice(music.onceDevice, false, &PostCompleted);
    music.musicPlaying = true;
}

void PlayMidiLooping()
{
    if (music.musicPlaying) StopLoopingPlayer();
    music.loopingDevice = kelvor::platform::OpenMidiSequencer(kMusicFile);
    kelvor::platform::PlayMusicDevice(music.loopingDevice, true, nullptr);
    music.musicPlaying = true;
}

void PlayCdTracks()
{
    if (music.musicPlaying) StopOncePlayer();
    music.onceDevice = kelvor::platform::OpenCdPlayer();
    kelvor::platform::PlayMusicDevice(music.onceDevice, false, nullptr);
    music.musicPlaying = true;
}

}  // namespace

void OnMusicNotify(int32_t code, int32_t)
{
    std::lock_guard<std::mutex> guard(music.lock);
    // Only the sequencer of mode 0 is restarted; the device number is not
    // compared.
    if (code == 1 && music.musicPlaying && music.musicMode == 0) PlayMidiOnce();
}

MusicStatus GetMusicStatus()
{
    std::lock_guard<std::mutex> guard(music.lock);
    return {music.musicMode, music.musicPlaying, music.onceDevice, music.loopingDevice};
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
    StopOncePlayer();
    StopLoopingPlayer();
    if (mode == 2) {
        PlayCdTracks();
        return;
    }
    // A piece that is found nowhere plays nothing (rather than whatever the
    // temporary file held before).
    if (!name || !KELVOR_GRPMANAGER_ExtractFile(name, kMusicFile)) return;
    if (mode == 0)
        PlayMidiOnce();
    else
        PlayMidiLooping();
}

KELVOR_API void KELVOR_MUSIC_Stop(void)
{
    std::lock_guard<std::mutex> guard(music.lock);
    // Stops the music of every player, so that music started in an earlier
    // mode is stopped too.
    StopOncePlayer();
    StopLoopingPlayer();
}

}  // extern "C"
