// Sound-effect voices over OpenAL Soft: the device and its context stand for
// the sound object, and each voice is one source playing one static buffer.
#include "platform/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

#include "quiet_audio.h"

namespace kelvor::platform {
namespace {

// The one device and context that every voice shares. A null context means sound is closed, and
// Usable and CreateVoice test for it before any OpenAL call.
struct SoundDevice {
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
};

SoundDevice output;

ALint SourceState(const SoundVoice &voice)
{
    ALint state = AL_INITIAL;
    alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
    return state;
}

bool Usable(const SoundVoice &voice) { return output.context && voice.source != 0; }

}  // namespace

bool OpenSoundDevice()
{
    // Opening a second time keeps the open context and reports success.
    if (output.context) return true;
    kelvor::platform::SilenceSoundLibraries();
    output.device = alcOpenDevice(nullptr);
    if (!output.device) return false;
    // The mix runs at 44,100 frames per second where the device allows it.
    const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
    output.context = alcCreateContext(output.device, attributes);
    // If the context cannot be made or made current, both objects are released and output is
    // reset, so a later call starts over from nothing.
    if (!output.context || !alcMakeContextCurrent(output.context)) {
        if (output.context) alcDestroyContext(output.context);
        alcCloseDevice(output.device);
        output = SoundDevice{};
        return false;
    }
    // Clears any error left by setup, so the first voice call's check sees only its own error.
    alGetError();
    return true;
}

void CloseSoundDevice()
{
    // Does nothing when sound was never opened. The context stops being current before it is
    // destroyed.
    if (!output.device) return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(output.context);
    alcCloseDevice(output.device);
    output = SoundDevice{};
}

bool SoundDeviceOpen() { return output.context != nullptr; }

bool CreateVoice(const uint8_t *samples, uint32_t length, uint32_t rate, SoundVoice *voice)
{
    *voice = SoundVoice{};
    // The voice was emptied first, so every failure leaves an empty voice. Length is capped at
    // INT32_MAX because it is passed on as an ALsizei. Samples are 8-bit mono, so length counts
    // both bytes and frames: 22050 bytes at rate 22050 is one second.
    if (!output.context || !samples || length == 0 || rate == 0 ||
        length > static_cast<uint32_t>(INT32_MAX))
        return false;
    // Clears any stale error, so each later check reports only the call just made.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return false;
    alBufferData(buffer, AL_FORMAT_MONO8, samples, static_cast<ALsizei>(length),
                 static_cast<ALsizei>(rate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    // A voice is heard as it is: at the listener, with no distance effects.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // The buffer is attached last. On an error, both names made so far are deleted.
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        return false;
    }
    voice->source = source;
    voice->buffer = buffer;
    return true;
}

// Stops the source and detaches the buffer before deleting either name. If the device is closed,
// the names are only forgotten. The voice is always left empty.
void DestroyVoice(SoundVoice *voice)
{
    if (output.context) {
        if (voice->source) {
            alSourceStop(voice->source);
            alSourcei(voice->source, AL_BUFFER, 0);
            alDeleteSources(1, &voice->source);
        }
        if (voice->buffer) alDeleteBuffers(1, &voice->buffer);
        alGetError();
    }
    *voice = SoundVoice{};
}

// Returns false for an unusable voice or when an OpenAL call reports an error. The looping flag is
// set even when the voice already plays.
bool PlayVoice(const SoundVoice &voice, bool loop)
{
    if (!Usable(voice)) return false;
    alGetError();
    alSourcei(voice.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // OpenAL would restart a playing source from its start; a voice that plays
    // already is left to go on.
    if (SourceState(voice) != AL_PLAYING) alSourcePlay(voice.source);
    return alGetError() == AL_NO_ERROR;
}

void RewindVoice(const SoundVoice &voice)
{
    if (Usable(voice)) alSourceRewind(voice.source);
}

void PauseVoice(const SoundVoice &voice)
{
    if (Usable(voice) && SourceState(voice) == AL_PLAYING) alSourcePause(voice.source);
}

bool IsVoicePlaying(const SoundVoice &voice)
{
    return Usable(voice) && SourceState(voice) == AL_PLAYING;
}

int32_t VoiceSampleOffset(const SoundVoice &voice)
{
    // -1 means the voice is unusable. Otherwise the result is the play position, in sample frames,
    // within the voice's buffer.
    if (!Usable(voice)) return -1;
    ALint offset = 0;
    alGetSourcei(voice.source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

bool SetVoiceAttenuation(const SoundVoice &voice, int32_t attenuation)
{
    // Attenuation must lie between -10000 and 0. The gain is 10^(a/2000), which is a/100 decibels:
    // 0 gives 1.0, -2000 gives 0.1 and -10000 gives 0.00001.
    if (!Usable(voice) || attenuation < -10000 || attenuation > 0) return false;
    float gain = std::pow(10.0f, static_cast<float>(attenuation) / 2000.0f);
    alSourcef(voice.source, AL_GAIN, gain);
    return true;
}

}  // namespace kelvor::platform
