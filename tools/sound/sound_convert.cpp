#include "sound_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>
#include <sndfile.h>

#include "audio/voc.h"
#include "voc_writer.h"

namespace kelvor::tools::sound {
namespace {

// A file in memory that libsndfile reads from or writes to.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;

    static sf_count_t Length(void *self) { return static_cast<sf_count_t>(Of(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void *self)
    {
        MemoryFile &file = Of(self);
        sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? Length(self) : 0;
        if (base + offset < 0) return -1;
        file.position = base + offset;
        return file.position;
    }
    static sf_count_t Read(void *to, sf_count_t count, void *self)
    {
        MemoryFile &file = Of(self);
        sf_count_t left = std::max<sf_count_t>(0, Length(self) - file.position);
        count = std::min(count, left);
        if (count > 0) std::memcpy(to, file.bytes.data() + file.position, static_cast<size_t>(count));
        file.position += count;
        return count;
    }
    static sf_count_t Write(const void *from, sf_count_t count, void *self)
    {
        MemoryFile &file = Of(self);
        size_t end = static_cast<size_t>(file.position + count);
        if (end > file.bytes.size()) file.bytes.resize(end);
        std::memcpy(file.bytes.data() + file.position, from, static_cast<size_t>(count));
        file.position += count;
        return count;
    }
    static sf_count_t Tell(void *self) { return Of(self).position; }
    static MemoryFile &Of(void *self) { return *static_cast<MemoryFile *>(self); }

    static SF_VIRTUAL_IO Io() { return {Length, Seek, Read, Write, Tell}; }
};

uint8_t Quantise(float value)
{
    return static_cast<uint8_t>(std::clamp(std::floor(value * 128.0f + 128.5f), 0.0f, 255.0f));
}

}  // namespace

bool DecodeSound(const std::vector<uint8_t> &bytes, int rate, Pcm8 *sound, std::string *reason)
{
    *sound = Pcm8{};
    MemoryFile file{bytes, 0};
    SF_VIRTUAL_IO io = MemoryFile::Io();
    SF_INFO info{};
    SNDFILE *handle = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!handle) {
        *reason = std::string("it is not a sound that can be read (") + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) {
        sf_close(handle);
        *reason = "it holds no sound frames";
        return false;
    }
    // Mix down while reading, a block of frames at a time.
    std::vector<float> mono;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    sf_count_t got;
    while ((got = sf_readf_float(handle, block.data(), 4096)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c) sum += block[static_cast<size_t>(f) * info.channels + c];
            mono.push_back(sum / static_cast<float>(info.channels));
        }
        if (mono.size() > 64u * kMaxBlockSamples) break;  // far beyond any block, stop reading
    }
    sf_close(handle);
    if (mono.empty()) {
        *reason = "it holds no sound frames that can be decoded";
        return false;
    }

    int target = rate ? rate : std::min(info.samplerate, kDefaultRateCap);
    std::vector<float> resampled;
    if (target != info.samplerate) {
        double ratio = static_cast<double>(target) / info.samplerate;
        size_t length = static_cast<size_t>(std::llround(mono.size() * ratio));
        if (length == 0) length = 1;
        resampled.resize(length + 16);
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(mono.size());
        data.data_out = resampled.data();
        data.output_frames = static_cast<long>(resampled.size());
        data.src_ratio = ratio;
        int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
        if (error) {
            *reason = std::string("it cannot be resampled (") + src_strerror(error) + ")";
            return false;
        }
        // The converter may end a frame or two early; the length is always
        // the source's duration at the new rate.
        resampled.resize(static_cast<size_t>(data.output_frames_gen));
        resampled.resize(length, resampled.empty() ? 0.0f : resampled.back());
    } else {
        resampled = std::move(mono);
    }
    sound->rate = target;
    sound->samples.resize(resampled.size());
    std::transform(resampled.begin(), resampled.end(), sound->samples.begin(), Quantise);
    return true;
}

bool EncodeWav(const Pcm8 &sound, std::vector<uint8_t> *wav, std::string *reason)
{
    MemoryFile file;
    SF_VIRTUAL_IO io = MemoryFile::Io();
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE *handle = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!handle) {
        *reason = std::string("cannot make a WAV file (") + sf_strerror(nullptr) + ")";
        return false;
    }
    // 16-bit values whose top byte is the signed sample convert to the same
    // 8-bit samples exactly.
    std::vector<short> values(sound.samples.size());
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<short>((sound.samples[i] - 128) * 256);
    sf_count_t written = sf_write_short(handle, values.data(), static_cast<sf_count_t>(values.size()));
    sf_close(handle);
    if (written != static_cast<sf_count_t>(values.size())) {
        *reason = "cannot write the WAV samples";
        return false;
    }
    *wav = std::move(file.bytes);
    return true;
}

bool EncodeVoc(const Pcm8 &sound, std::vector<uint8_t> *voc, std::string *reason)
{
    if (sound.samples.size() > kMaxBlockSamples) {
        *reason = "at " + std::to_string(sound.rate) + " Hz it has " + std::to_string(sound.samples.size()) +
                  " samples, more than the " + std::to_string(kMaxBlockSamples) +
                  " one VOC block can hold; shorten it or lower the rate";
        return false;
    }
    *voc = kelvor::gamedata::SimpleVoc(static_cast<uint32_t>(sound.rate), sound.samples);
    return true;
}

bool DecodeVoc(const std::vector<uint8_t> &voc, Pcm8 *sound, std::string *reason)
{
    *sound = Pcm8{};
    static const char kIdentification[] = "Creative Voice File\x1A";
    if (voc.size() < 26 || std::memcmp(voc.data(), kIdentification, 20) != 0) {
        *reason = "it is not a VOC sound (it does not begin with \"Creative Voice File\")";
        return false;
    }
    kelvor::engine::audio::VocSound parsed;
    if (voc.size() > UINT32_MAX ||
        !kelvor::engine::audio::ParseVoc(voc.data(), static_cast<uint32_t>(voc.size()), &parsed)) {
        *reason = "it is damaged: a block runs past its end";
        return false;
    }
    if (parsed.samples.empty() || parsed.sampleRate == 0) {
        *reason = "it holds no sound samples";
        return false;
    }
    sound->rate = parsed.sampleRate;
    sound->samples = std::move(parsed.samples);
    return true;
}

}  // namespace kelvor::tools::sound
