// Game data and helpers for the audio tests: small GRP archives and RTS banks,
// a MIDI piece, WAV files for the CD player, and a reader for recorded output.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace audio_test {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes &b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
inline void PutText(Bytes &b, const char *text, size_t width)
{
    size_t length = std::strlen(text);
    for (size_t i = 0; i < width; ++i) b.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

struct NamedFile {
    std::string name;
    Bytes data;
};

// A GRP archive of the files in order.
inline Bytes Grp(const std::vector<NamedFile> &files)
{
    Bytes out;
    PutText(out, "TESTARCHIVE", 12);
    PutU32(out, static_cast<uint32_t>(files.size()));
    for (const NamedFile &f : files) {
        PutText(out, f.name.c_str(), 12);
        PutU32(out, static_cast<uint32_t>(f.data.size()));
    }
    for (const NamedFile &f : files) out.insert(out.end(), f.data.begin(), f.data.end());
    return out;
}

// A bank entry as its directory states it; by default where the writer put it.
struct BankSound {
    BankSound(Bytes bytes, std::optional<uint32_t> at = {}, std::optional<uint32_t> length = {})
        : data(std::move(bytes)), offset(at), size(length)
    {
    }
    Bytes data;
    std::optional<uint32_t> offset;  // unset: where the writer put the data
    std::optional<uint32_t> size;    // unset: the data's real size
};

// An RTS bank in the IWAD layout: header, data, then the directory with an
// unused first and last entry around the sounds.
inline Bytes Rts(const std::vector<BankSound> &sounds)
{
    Bytes out = {'I', 'W', 'A', 'D'};
    PutU32(out, static_cast<uint32_t>(sounds.size() + 2));
    PutU32(out, 0);  // directory offset, patched below
    std::vector<std::pair<uint32_t, uint32_t>> where;
    for (const BankSound &s : sounds) {
        where.emplace_back(static_cast<uint32_t>(out.size()), static_cast<uint32_t>(s.data.size()));
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    uint32_t directory = static_cast<uint32_t>(out.size());
    std::memcpy(&out[8], &directory, 4);
    PutU32(out, 12);
    PutU32(out, 0);
    PutText(out, "FIRST", 8);
    for (size_t i = 0; i < sounds.size(); ++i) {
        PutU32(out, sounds[i].offset.value_or(where[i].first));
        PutU32(out, sounds[i].size.value_or(where[i].second));
        PutText(out, ("S" + std::to_string(i)).c_str(), 8);
    }
    PutU32(out, 12);
    PutU32(out, 0);
    PutText(out, "LAST", 8);
    return out;
}

// A format-0 MIDI file: one note held for the given ticks at 96 ticks per
// quarter and the default 120 beats per minute (96 ticks = half a second).
inline Bytes MidiPiece(uint32_t ticks, uint8_t note = 60)
{
    Bytes track = {0x00, 0xC0, 0x00,          // program 0 on channel 0
                   0x00, 0x90, note, 0x64};   // note on
    // Delta time as a variable-length quantity.
    Bytes delta;
    uint32_t t = ticks;
    delta.insert(delta.begin(), static_cast<uint8_t>(t & 0x7F));
    while (t >>= 7) delta.insert(delta.begin(), static_cast<uint8_t>(0x80 | (t & 0x7F)));
    track.insert(track.end(), delta.begin(), delta.end());
    Bytes tail = {0x80, note, 0x40, 0x00, 0xFF, 0x2F, 0x00};  // note off, end of track
    track.insert(track.end(), tail.begin(), tail.end());
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    uint32_t length = static_cast<uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// A 16-bit mono PCM WAV file of a square wave.
inline Bytes WavTone(uint32_t rate, uint32_t frames)
{
    Bytes out = {'R', 'I', 'F', 'F'};
    PutU32(out, 36 + frames * 2);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, 1);
    PutU32(out, rate);
    PutU32(out, rate * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    PutU32(out, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) PutU16(out, (i / 20) % 2 ? 0x2000 : 0xE000);
    return out;
}

// Recorded output: the frames of a WAV file as one amplitude per frame (the
// largest absolute value over its channels, 0..1).
struct Recording {
    uint32_t rate = 0;
    std::vector<float> level;
};

inline bool ReadRecording(const Bytes &file, Recording *out)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;
    uint16_t format = 0, channels = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        uint32_t size;
        std::memcpy(&size, &file[pos + 4], 4);
        const uint8_t *body = &file[pos + 8];
        if (std::memcmp(&file[pos], "fmt ", 4) == 0 && size >= 16) {
            std::memcpy(&format, body, 2);
            std::memcpy(&channels, body + 2, 2);
            std::memcpy(&out->rate, body + 4, 4);
            std::memcpy(&bits, body + 14, 2);
            if (format == 0xFFFE && size >= 26) std::memcpy(&format, body + 24, 2);
        } else if (std::memcmp(&file[pos], "data", 4) == 0) {
            // The header's size may be unfinished; take what the file holds.
            size_t available = file.size() - (pos + 8);
            if (size > available || size == 0) size = static_cast<uint32_t>(available);
            size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            if (frameBytes == 0) return false;
            for (size_t f = 0; f + frameBytes <= size; f += frameBytes) {
                float level = 0;
                for (uint16_t c = 0; c < channels; ++c) {
                    const uint8_t *s = body + f + c * (bits / 8);
                    float v = 0;
                    if (format == 3 && bits == 32) std::memcpy(&v, s, 4);
                    else if (format == 1 && bits == 16) v = static_cast<int16_t>(s[0] | (s[1] << 8)) / 32768.0f;
                    else if (format == 1 && bits == 8) v = (s[0] - 128) / 128.0f;
                    else return false;
                    level = std::max(level, v < 0 ? -v : v);
                }
                out->level.push_back(level);
            }
            return true;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}

// Polls the condition every 5 ms until it holds or the time runs out.
inline bool WaitFor(const std::function<bool()> &condition, int milliseconds = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace audio_test
