// Sound-effect voices shared by the sound and RTS families.
#pragma once
#include <cstdint>

#include "audio/voc.h"

namespace kelvor::engine::audio {

// Whether KELVOR_SOUND_Initialize opened a device (and Destroy has not run).
bool SoundInitialized();

// Puts a decoded sound into a free voice under the given name and starts it.
// Returns the voice number or -1 (no free voice, or the device refused it).
int32_t PlayDecoded(const VocSound &sound, const char *name, int32_t loop);

// The sample a voice has reached, or -1 for an empty slot or no device.
int32_t VoicePosition(int32_t voice);

}  // namespace kelvor::engine::audio
