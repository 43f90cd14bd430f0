#include "quiet_audio.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <mutex>

namespace kelvor::platform {
namespace {

void IgnoreAlsaMessage(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

void SilenceSoundLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The handler belongs to the one libasound in the process, the same
        // one OpenAL Soft, FluidSynth and SDL load for their ALSA output.
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        // OpenAL Soft reads its log level once, when first used.
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
    });
}

}  // namespace kelvor::platform
