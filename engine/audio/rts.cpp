// Numbered sounds of the RTS bank: each play reads the entry from the bank
// file again and plays it once in a new voice.
#include <cstdio>
#include <cstdlib>

#include "audio/sound.h"
#include "frame/archive.h"
#include "kelvor.h"

namespace kelvor::engine::audio {
namespace {

// Reads sound k's bytes from the bank file into a new buffer. Fails for a
// number outside the bank, a bank that was not opened, and an entry whose
// offset or size does not lie inside the bank file.
uint8_t *ReadBankEntry(int32_t k, int32_t *size)
{
    archive::SoundBankEntry entry{};
    const char *bankName = archive::SoundBankName();
    if (!bankName || !archive::GetSoundBankEntry(k, &entry)) return nullptr;
    if (entry.offset < 0 || entry.size < 0) return nullptr;
    FILE *file = std::fopen(bankName, "rb");
    if (!file) return nullptr;
    uint8_t *buffer = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    bool inside = length >= 0 && entry.offset <= length && entry.size <= length - entry.offset;
    if (inside && std::fseek(file, entry.offset, SEEK_SET) == 0) {
        buffer = static_cast<uint8_t *>(std::malloc(entry.size > 0 ? entry.size : 1));
        if (buffer && std::fread(buffer, 1, static_cast<size_t>(entry.size), file) !=
                          static_cast<size_t>(entry.size)) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(file);
    *size = entry.size;
    return buffer;
}

}  // namespace
}  // namespace kelvor::engine::audio

extern "C" {

KELVOR_API int32_t KELVOR_RTSMANAGER_Play(int32_t sound)
{
    if (!kelvor::engine::audio::SoundInitialized()) return -1;
    int32_t size = 0;
    uint8_t *image = kelvor::engine::audio::ReadBankEntry(sound, &size);
    if (!image) return -1;
    return KELVOR_SOUND_PlayEx(image, size, 0);
}

}  // extern "C"
