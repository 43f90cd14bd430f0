#include "sound_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <samplerate.h>
#include <sndfile.h>

#include "audio/voc.h"
#include "voc_writer.h"

namespace kelvor::tools::sound {
namespace {

// A file in memory that libsndfile reads from (the caller's bytes, not a
// copy) or writes to (its own growing buffer).
struct MemoryFile {
    const uint8_t *read = nullptr;
    std::vector<uint8_t> bytes;  // what is written
    sf_count_t size = 0;
    sf_count_t position = 0;

    const uint8_t *Data() const { return read ? read : bytes.data(); }

    static sf_count_t Length(void *self) { return Of(self).size; }
    static sf_count_t Seek(sf_count_t offset, int whence, void *self)
    {
        MemoryFile &file = Of(self);
        sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size : 0;
        if (base + offset < 0) return -1;
        file.position = base + offset;
        return file.position;
    }
    static sf_count_t Read(void *to, sf_count_t count, void *self)
    {
        MemoryFile &file = Of(self);
        sf_count_t left = std::max<sf_count_t>(0, file.size - file.position);
        count = std::min(count, left);
        if (count > 0) std::memcpy(to, file.Data() + file.position, static_cast<size_t>(count));
        file.position += count;
        return count;
    }
    static sf_count_t Write(const void *from, sf_count_t count, void *self)
    {
        MemoryFile &file = Of(self);
        if (file.read) return 0;
        size_t end = static_cast<size_t>(file.position + count);
        if (end > file.bytes.size()) file.bytes.resize(end);
        std::memcpy(file.bytes.data() + file.position, from, static_cast<size_t>(count));
        file.position += count;
        file.size = std::max(file.size, file.position);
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

uint32_t Little16(const uint8_t *p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Little32(const uint8_t *p) { return Little16(p) | Little16(p + 2) << 16; }

// The sound library's largest channel count.
constexpr uint32_t kMaxChannels = 1024;

// A WAV file's format chunk, checked field by field: a header that no sound
// can have is named by the field that is wrong, before the sound library
// gives its own, less telling, text. True when nothing is wrong with it (or
// it is no WAV file, or its format chunk is not all there: the library then
// says what it finds).
bool CheckWavFormat(const std::vector<uint8_t> &bytes, std::string *reason)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return true;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t length = Little32(&bytes[at + 4]);
        if (std::memcmp(&bytes[at], "fmt ", 4) != 0) {
            at += 8 + static_cast<size_t>(length) + (length & 1);
            continue;
        }
        if (length < 16) {
            *reason = "its WAV header is damaged: the format chunk holds " + std::to_string(length) +
                      " bytes, fewer than 16";
            return false;
        }
        if (at + 24 > bytes.size()) return true;
        const uint8_t *format = &bytes[at + 8];
        uint32_t channels = Little16(format + 2), rate = Little32(format + 4), align = Little16(format + 12),
                 bits = Little16(format + 14);
        std::string field;
        if (channels == 0 || channels > kMaxChannels)
            field = "channels is " + std::to_string(channels) + " (1 to " + std::to_string(kMaxChannels) + ")";
        else if (rate == 0 || rate > INT32_MAX)
            field = "sample rate is " + std::to_string(rate) + " Hz";
        else if (align == 0)
            field = "block align is 0 bytes";
        else if (bits == 0 && (Little16(format) == 1 || Little16(format) == 3))
            field = "bits per sample is 0";
        if (field.empty()) return true;
        *reason = "its WAV header is impossible: its " + field;
        return false;
    }
    return true;
}

}  // namespace

bool DecodeSound(const std::vector<uint8_t> &bytes, int rate, Pcm8 *sound, std::string *reason)
{
    *sound = Pcm8{};
    if (!CheckWavFormat(bytes, reason)) return false;
    MemoryFile file;
    file.read = bytes.data();
    file.size = static_cast<sf_count_t>(bytes.size());
    SF_VIRTUAL_IO io = MemoryFile::Io();
    SF_INFO info{};
    SNDFILE *handle = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!handle) {
        *reason = std::string("it is not a sound that can be read (") + sf_strerror(nullptr) + ")";
        return false;
    }
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> closer(handle, sf_close);
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) {
        *reason = "it holds no sound frames";
        return false;
    }
    const int target = rate ? rate : std::min(info.samplerate, kDefaultRateCap);
    const double ratio = static_cast<double>(target) / info.samplerate;
    // The converter changes a rate by at most 256 times either way.
    if (ratio > 256.0 || ratio < 1.0 / 256.0) {
        *reason = "it cannot be resampled from " + std::to_string(info.samplerate) + " Hz to " + std::to_string(target) +
                  " Hz: the rates may differ by at most 256 times";
        return false;
    }
    // A length the header gives is checked before anything is decoded; one
    // it does not give (or gives wrongly) is checked as the output grows.
    const double predicted = static_cast<double>(info.frames) * ratio;
    if (predicted > kMaxBlockSamples + 0.5) {
        *reason = "at " + std::to_string(target) + " Hz it has " + std::to_string(std::llround(predicted)) +
                  " samples, more than the " + std::to_string(kMaxBlockSamples) +
                  " one VOC block can hold; shorten it or lower the rate";
        return false;
    }
    // The converter's state is half a megabyte: one is kept for the thread
    // and reset for each sound.
    thread_local std::unique_ptr<SRC_STATE, SRC_STATE *(*)(SRC_STATE *)> kept(nullptr, src_delete);
    SRC_STATE *converter = nullptr;
    if (target != info.samplerate) {
        int error = 0;
        if (!kept) kept.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
        if (!kept || (error = src_reset(kept.get())) != 0) {
            *reason = std::string("it cannot be resampled (") + src_strerror(error) + ")";
            return false;
        }
        converter = kept.get();
    }

    // Decoded, mixed down, resampled and quantised a block at a time, so the
    // memory held is the output's; decoding stops as soon as the output is
    // longer than one VOC block holds, however long the source says it is.
    // At most 64 Ki values a block, however many channels.
    const sf_count_t kBlock = std::clamp<sf_count_t>(65536 / info.channels, 1, 1024);
    std::vector<float> block(static_cast<size_t>(kBlock) * static_cast<size_t>(info.channels));
    std::vector<float> mono(static_cast<size_t>(kBlock));
    std::vector<float> converted(static_cast<size_t>(std::ceil(kBlock * ratio)) + 64);
    uint64_t framesIn = 0;
    auto tooLong = [&] {
        *reason = "at " + std::to_string(target) + " Hz it has more than the " + std::to_string(kMaxBlockSamples) +
                  " samples one VOC block can hold; shorten it or lower the rate";
        return false;
    };
    auto convert = [&](sf_count_t frames, bool last) {
        if (!converter) {
            for (sf_count_t f = 0; f < frames; ++f) sound->samples.push_back(Quantise(mono[static_cast<size_t>(f)]));
            return true;
        }
        SRC_DATA data{};
        data.data_in = mono.data();
        data.input_frames = static_cast<long>(frames);
        data.src_ratio = ratio;
        data.end_of_input = last ? 1 : 0;
        do {
            data.data_out = converted.data();
            data.output_frames = static_cast<long>(converted.size());
            int error = src_process(converter, &data);
            if (error) {
                *reason = std::string("it cannot be resampled (") + src_strerror(error) + ")";
                return false;
            }
            for (long f = 0; f < data.output_frames_gen; ++f) sound->samples.push_back(Quantise(converted[static_cast<size_t>(f)]));
            if (data.input_frames_used == 0 && data.output_frames_gen == 0 && !last) break;
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
        } while (data.input_frames > 0 || (last && data.output_frames_gen > 0));
        return true;
    };
    sf_count_t got;
    while ((got = sf_readf_float(handle, block.data(), kBlock)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c) sum += block[static_cast<size_t>(f) * info.channels + c];
            mono[static_cast<size_t>(f)] = sum / static_cast<float>(info.channels);
        }
        framesIn += static_cast<uint64_t>(got);
        if (!convert(got, false)) return false;
        if (sound->samples.size() > kMaxBlockSamples) return tooLong();
    }
    if (framesIn == 0) {
        *reason = "it holds no sound frames that can be decoded";
        return false;
    }
    if (!convert(0, true)) return false;
    // The converter may end a frame or two early or late; the length is
    // always the source's duration at the new rate.
    size_t length = std::max<size_t>(1, static_cast<size_t>(std::llround(static_cast<double>(framesIn) * ratio)));
    if (length > kMaxBlockSamples) return tooLong();
    sound->samples.resize(length, sound->samples.empty() ? Quantise(0.0f) : sound->samples.back());
    sound->rate = target;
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
