// Feeds arbitrary bytes to kelvor-sound's import (WAV, FLAC, OGG and the rest
// through libsndfile, then resampling): the first byte picks the rate asked
// for (below 128 the source's own, so that half the inputs skip the costly
// resampler), the rest is the sound file.
#include <cstdint>
#include <string>
#include <vector>

#include "sound_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    static const int kRates[] = {0, 1000, 8000, 11025, 22050, 44100, 65535, 3000};
    int rate = data[0] & 0x80 ? kRates[data[0] & 7] : 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    kelvor::tools::sound::Pcm8 sound;
    std::string reason;
    kelvor::tools::sound::DecodeSound(bytes, rate, &sound, &reason);
    return 0;
}
