// The music player's internal entry points: the notice from the output window
// and a view of its state for diagnostics and tests.
#pragma once
#include <cstdint>

namespace kelvor::engine::audio {

// A media-control style notice: code 1 means that the piece of the given
// device reached its end. Runs on the render thread.
void OnMusicNotify(int32_t code, int32_t device);

struct MusicStatus {
    int32_t musicMode;
    bool musicPlaying;
    int32_t onceDevice;     // plays once: sequencer (mode 0) or CD player (mode 2), 0 when none
    int32_t loopingDevice;  // the self-looping sequencer of mode 1, 0 when none
};
MusicStatus GetMusicStatus();

// The fixed file that the MIDI players play.
constexpr const char *kMusicFile = "QX4GMUS.MID";

}  // namespace kelvor::engine::audio
