// Sound conversion for kelvor-sound: WAV, FLAC and OGG (anything libsndfile
// reads) into the engine's 8-bit unsigned mono samples, and those samples
// back out as WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::tools::sound {

// The samples one VOC block can hold: its size field is 24 bits and a type-9
// block's header takes 12 of those bytes.
constexpr uint32_t kMaxBlockSamples = 0xFFFFFF - 12;
// The rate used when none is asked for is the source's, but no more than this.
constexpr int kDefaultRateCap = 44100;
// The engine keeps a sound's rate in 16 bits.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 65535;

struct Pcm8 {
    int rate = 0;
    std::vector<uint8_t> samples;  // unsigned, 128 is silence
};

// Decodes a sound file's bytes, mixes its channels down to mono (their mean),
// resamples it with libsamplerate to `rate` (0: the source's rate capped at
// 44,100; an unchanged rate is not resampled) and quantises to 8 bits. False
// with a reason when the bytes are not a sound libsndfile reads or hold no
// frames.
bool DecodeSound(const std::vector<uint8_t> &bytes, int rate, Pcm8 *sound, std::string *reason);

// A WAV file of the samples: 8-bit unsigned PCM, one channel.
bool EncodeWav(const Pcm8 &sound, std::vector<uint8_t> *wav, std::string *reason);

// A VOC image of one type-9 block (the rate is stored exactly). False when
// the samples do not fit one block.
bool EncodeVoc(const Pcm8 &sound, std::vector<uint8_t> *voc, std::string *reason);

// The samples and rate of a VOC image as the engine plays them.
bool DecodeVoc(const std::vector<uint8_t> &voc, Pcm8 *sound, std::string *reason);

}  // namespace kelvor::tools::sound
