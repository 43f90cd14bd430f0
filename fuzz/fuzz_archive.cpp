// Feeds arbitrary bytes to the archive manager as the main archive and as
// the sound bank.
#include "frame/archive.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EnterWorkDir();
    fuzz::WriteInput("fuzz.grp", data, size);
    kelvor::engine::archive::OpenMainArchive("fuzz.grp");
    kelvor::engine::archive::OpenSoundBank("fuzz.grp");
    for (int32_t k = 0; k < kelvor::engine::archive::SoundBankCount() && k < 64; ++k) {
        kelvor::engine::archive::SoundBankEntry entry;
        kelvor::engine::archive::GetSoundBankEntry(k, &entry);
    }
    // Names taken from the first entries of the input's own directory (each
    // lookup opens the archive again, so more of them only repeat the same
    // work), and a few fixed ones.
    char name[13] = {};
    for (size_t at = 16; at + 12 <= size && at < 16 * 17; at += 16) {
        std::copy(data + at, data + at + 12, name);
        uint8_t *contents = nullptr;
        uint32_t length = 0;
        if (KELVOR_GRPMANAGER_GetFileData(name, &contents, &length)) std::free(contents);
    }
    std::vector<uint8_t> contents;
    kelvor::engine::archive::ReadExtractable("A", &contents);
    KELVOR_GRPMANAGER_ExtractFile("B", "extracted.bin");
    return 0;
}
