// Music devices: a General MIDI sequencer that plays a standard MIDI file, and
// the CD player that plays the disc's audio tracks from track files. A device
// is opened, played, stopped and closed by its number, like a media-control
// device, and reports through a handler when a piece played once has ended.
#pragma once
#include <cstdint>

namespace kelvor::platform {

// Called on the music thread, once, when a device that was played without
// looping reaches the end of its piece. Not called after the device was
// stopped or closed.
using MusicEndHandler = void (*)(int32_t device);

// Opens a sequencer on the standard MIDI file at the given path, with the
// General MIDI sound font of KELVOR_SOUNDFONT or else the system's default GM
// sound font. Returns the device number (positive), or 0 when the file or a
// sound font cannot be loaded.
int32_t OpenMidiSequencer(const char *file);

// Opens the CD player on the tracks in KELVOR_CDAUDIO_DIR (default "cdaudio/"):
// files named track02.ogg, track02.flac, track02.wav and so on, played in
// track order. Returns the device number, or 0 when there are no tracks.
int32_t OpenCdPlayer();

// Plays the device from its start: to the end once, or over and over when
// loop is set. Returns false when there is no such device or no output.
bool PlayMusicDevice(int32_t device, bool loop, MusicEndHandler onEnd);
// Stops the device (it falls silent at once).
void StopMusicDevice(int32_t device);
// Stops and releases the device; its number becomes invalid.
void CloseMusicDevice(int32_t device);
// Whether the device is playing its piece (false once it ended or stopped).
bool MusicDevicePlaying(int32_t device);

}  // namespace kelvor::platform
