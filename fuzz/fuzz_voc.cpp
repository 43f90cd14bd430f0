// Decodes arbitrary bytes as a VOC image, then plays them as a sound effect
// from memory and by file name on OpenAL Soft's silent output.
#include <cstring>

#include "audio/voc.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool soundReady = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        fuzz::EnterWorkDir();
        return KELVOR_SOUND_Initialize(nullptr) != 0;
    }();

    kelvor::engine::audio::VocSound sound;
    kelvor::engine::audio::ParseVoc(data, static_cast<uint32_t>(size), &sound);
    if (!soundReady) return 0;

    uint8_t *image = static_cast<uint8_t *>(std::malloc(size ? size : 1));
    if (size) std::memcpy(image, data, size);
    int32_t voice = KELVOR_SOUND_PlayEx(image, static_cast<int32_t>(size), size & 1);
    if (voice >= 0) {
        KELVOR_SOUND_SetVolume(voice, 50);
        KELVOR_SOUND_Stop(voice);
    }
    // A name of its own for each input, so that no voice kept from an earlier
    // input answers for it; the sound device stays open from one input to the
    // next (opening it each time would cost most of the run).
    static uint64_t inputs = 0;
    char name[32];
    std::snprintf(name, sizeof name, "F%llu.VOC", static_cast<unsigned long long>(inputs++));
    fuzz::WriteInput(name, data, size);
    voice = KELVOR_SOUND_Play(name, 0);
    if (voice >= 0) KELVOR_SOUND_Stop(voice);
    std::remove(name);
    return 0;
}
