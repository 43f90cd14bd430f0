// Sound output for the sound-effect voices: one output device with its mixing
// context, and voices that each hold one whole 8-bit mono sound.
#pragma once
#include <cstdint>

namespace kelvor::platform {

// One voice: a mixer source with the single buffer that holds its sound.
// Both ids are 0 for an empty voice.
struct SoundVoice {
    uint32_t source = 0;
    uint32_t buffer = 0;
};

// Opens the default output device and makes its context current. Returns
// false when no device or context can be made (the game is then silent).
bool OpenSoundDevice();
// Releases the context and the device. Every voice must be destroyed first.
void CloseSoundDevice();
bool SoundDeviceOpen();

// Makes a voice holding a copy of the given 8-bit unsigned mono samples at the
// given rate, stopped at its start. Returns false (and leaves *voice empty)
// when the device refuses (no device, no samples, a rate of 0...).
bool CreateVoice(const uint8_t *samples, uint32_t length, uint32_t rate, SoundVoice *voice);
// Releases the voice's source and buffer and empties it.
void DestroyVoice(SoundVoice *voice);

// Starts the voice, looping when asked. A voice that is already playing keeps
// playing from where it is (only its looping changes); a paused voice goes on
// from where it was paused; an ended voice starts again from its beginning.
bool PlayVoice(const SoundVoice &voice, bool loop);
// Puts the voice back to its start (it stops if it was playing).
void RewindVoice(const SoundVoice &voice);
// Stops the voice where it is; a later PlayVoice continues from there.
void PauseVoice(const SoundVoice &voice);
bool IsVoicePlaying(const SoundVoice &voice);
// The sample the voice has reached (0 at its start; -1 for an empty voice).
int32_t VoiceSampleOffset(const SoundVoice &voice);
// Sets the voice's attenuation in hundredths of a decibel (gain 10^(att/2000)).
// Values outside -10000..0 are refused: false, and the gain is unchanged.
bool SetVoiceAttenuation(const SoundVoice &voice, int32_t attenuation);

}  // namespace kelvor::platform
