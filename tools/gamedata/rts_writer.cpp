#include "rts_writer.h"

#include <cstring>

#include "gamedata.h"

namespace kelvor::gamedata {

std::vector<uint8_t> WriteRtsRaw(const std::vector<RtsSound> &entries)
{
    Bytes out = {'I', 'W', 'A', 'D'};
    PutU32(out, static_cast<uint32_t>(entries.size()));
    PutU32(out, 0);  // directory offset, patched below
    std::vector<uint32_t> offsets;
    for (const RtsSound &entry : entries) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    PokeU32(out, 8, static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        PutU32(out, offsets[i]);
        PutU32(out, static_cast<uint32_t>(entries[i].data.size()));
        char name[8] = {};
        std::memcpy(name, entries[i].name.data(), entries[i].name.size() < 8 ? entries[i].name.size() : 8);
        out.insert(out.end(), name, name + 8);
    }
    return out;
}

std::vector<uint8_t> WriteRts(const std::vector<RtsSound> &sounds)
{
    std::vector<RtsSound> entries;
    entries.push_back({"RTSSTART", {}});
    entries.insert(entries.end(), sounds.begin(), sounds.end());
    entries.push_back({"RTSEND", {}});
    return WriteRtsRaw(entries);
}

uint32_t RtsDirectoryOffset(const std::vector<uint8_t> &bank)
{
    return bank.size() >= 12 ? PeekU32(bank, 8) : 0;
}

}  // namespace kelvor::gamedata
