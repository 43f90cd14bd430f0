// Sound effects: 64 voices, each one whole decoded VOC sound. A voice started
// by file name keeps its sound after it ends so that the same name plays again
// without reading the file; ended voices are reclaimed only when a new sound
// needs a slot.
#include "audio/sound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kelvor.h"
#include "platform/audio.h"

namespace kelvor::engine::audio {
namespace {

constexpr int32_t kVoiceCount = KELVOR_MAX_VOICES;
constexpr size_t kNameSize = 64;
constexpr const char *kMemoryName = "NONE";

struct Voice {
    kelvor::platform::SoundVoice sound;  // empty when the slot holds nothing
    char name[kNameSize] = {};
    int32_t attenuation = 0;     // hundredths of a decibel, 0 = full volume

    bool empty() const { return sound.source == 0; }
};

struct SoundSystem {
    bool initialized = false;
    Voice voices[kVoiceCount];
};

SoundSystem sfx;

Voice *VoiceAt(int32_t voice)
{
    if (!sfx.initialized || voice < 0 || voice >= kVoiceCount) return nullptr;
    Voice *slot = &sfx.voices[voice];
    return slot->empty() ? nullptr : slot;
}

void EmptyVoice(Voice *slot)
{
    kelvor::platform::DestroyVoice(&slot->sound);
    slot->name[0] = '\0';
    slot->attenuation = 0;
}

int32_t FindVoiceByName(const char *name, int32_t loop)
{
    for (int32_t i = 0; i < kVoiceCount; ++i) {
        Voice &slot = sfx.voices[i];
        if (slot.empty() || std::strcmp(slot.name, name) != 0) continue;
        if (loop == 0) kelvor::platform::RewindVoice(slot.sound);
        kelvor::platform::PlayVoice(slot.sound, loop == 1);
        return i;
    }
    return -1;
}

int32_t FindFreeVoice()
{
    for (int32_t i = 0; i < kVoiceCount; ++i) {
        Voice &slot = sfx.voices[i];
        if (slot.empty()) return i;
        if (!kelvor::platform::IsVoicePlaying(slot.sound)) {
            EmptyVoice(&slot);
            return i;
        }
    }
    return -1;
}

}  // namespace

bool SoundInitialized() { return sfx.initialized; }

int32_t VoicePosition(int32_t voice)
{
    Voice *slot = VoiceAt(voice);
    return slot ? kelvor::platform::VoiceSampleOffset(slot->sound) : -1;
}

int32_t PlayDecoded(const VocSound &sound, const char *name, int32_t loop)
{
    int32_t voice = FindFreeVoice();
    if (voice < 0) return -1;
    Voice &slot = sfx.voices[voice];
    if (!kelvor::platform::CreateVoice(sound.samples.data(), sound.length(), sound.sampleRate, &slot.sound))
        return -1;
    if (!kelvor::platform::PlayVoice(slot.sound, loop == 1)) {
        EmptyVoice(&slot);
        return -1;
    }
    std::strncpy(slot.name, name, kNameSize - 1);
    slot.name[kNameSize - 1] = '\0';
    slot.attenuation = 0;
    return voice;
}

}  // namespace kelvor::engine::audio

using namespace kelvor::engine::audio;

extern "C" {

KELVOR_API int32_t KELVOR_SOUND_Initialize(void *)
{
    if (sfx.initialized) return 1;
    if (!kelvor::platform::OpenSoundDevice()) return 0;
    for (Voice &slot : sfx.voices) slot = Voice{};
    sfx.initialized = true;
    return 1;
}

KELVOR_API void KELVOR_SOUND_Destroy(void)
{
    if (!sfx.initialized) return;
    for (Voice &slot : sfx.voices) EmptyVoice(&slot);
    kelvor::platform::CloseSoundDevice();
    sfx.initialized = false;
}

KELVOR_API int32_t KELVOR_SOUND_Play(const char *name, int32_t loop)
{
    if (!sfx.initialized || !name) return -1;
    int32_t voice = FindVoiceByName(name, loop);
    if (voice >= 0) return voice;
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!KELVOR_GRPMANAGER_GetFileData(name, &data, &size)) return -1;
    VocSound sound;
    bool decoded = ParseVoc(data, size, &sound);
    std::free(data);
    if (!decoded) return -1;
    return PlayDecoded(sound, name, loop);
}

KELVOR_API int32_t KELVOR_SOUND_PlayEx(uint8_t *image, int32_t size, int32_t loop)
{
    if (!sfx.initialized || size < 0) {
        std::free(image);
        return -1;
    }
    VocSound sound;
    bool decoded = ParseVoc(image, static_cast<uint32_t>(size), &sound);
    std::free(image);
    if (!decoded) return -1;
    return PlayDecoded(sound, kMemoryName, loop);
}

KELVOR_API void KELVOR_SOUND_SetVolume(int32_t voice, int32_t volume)
{
    Voice *slot = VoiceAt(voice);
    if (!slot) return;
    // The scale's constants are single-precision values, but the sum is worked
    // out in double precision: rounding each step to single precision would cut
    // some whole volumes one short (22 would give -4799), whereas this way
    // every whole volume v from 0 to 100 gives exactly 100 * v - 7000.
    constexpr double kStep = 0.01f;
    constexpr double kOne = 1.0f;
    constexpr double kScale = 10000.0f;
    double scaled = (kOne - static_cast<double>(volume) * kStep) * kScale;
    double attenuation = 3000.0 - std::trunc(scaled);
    if (attenuation < -10000.0 || attenuation > 0.0) return;  // refused: volume unchanged
    int32_t value = static_cast<int32_t>(attenuation);
    if (kelvor::platform::SetVoiceAttenuation(slot->sound, value)) slot->attenuation = value;
}

KELVOR_API void KELVOR_SOUND_Stop(int32_t voice)
{
    if (Voice *slot = VoiceAt(voice)) kelvor::platform::PauseVoice(slot->sound);
}

KELVOR_API int32_t KELVOR_SOUND_IsPlaying(int32_t voice)
{
    Voice *slot = VoiceAt(voice);
    return slot && kelvor::platform::IsVoicePlaying(slot->sound) ? 1 : 0;
}

KELVOR_API int32_t KELVOR_SOUND_GetVolume(int32_t voice)
{
    Voice *slot = VoiceAt(voice);
    return slot ? slot->attenuation : 0;
}

}  // extern "C"
