#include "grp_writer.h"

#include <cstring>

#include "gamedata.h"

namespace kelvor::gamedata {

const char kGrpSignature[13] = "KELVOR-GRP01";

std::vector<uint8_t> WriteGrp(const std::vector<GrpEntry> &entries)
{
    Bytes out(kGrpSignature, kGrpSignature + 12);
    out.reserve(16 + entries.size() * 16);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const GrpEntry &entry : entries) {
        char name[12] = {};
        std::memcpy(name, entry.name.data(), entry.name.size() < 12 ? entry.name.size() : 12);
        out.insert(out.end(), name, name + 12);
        PutU32(out, static_cast<uint32_t>(entry.data.size()));
    }
    for (const GrpEntry &entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

uint64_t GrpDataOffset(const std::vector<GrpEntry> &entries, size_t k)
{
    uint64_t offset = (static_cast<uint64_t>(entries.size()) + 1) * 16;
    for (size_t i = 0; i < k && i < entries.size(); ++i) offset += entries[i].data.size();
    return offset;
}

bool ReadGrp(const std::vector<uint8_t> &bytes, std::vector<GrpEntry> *entries)
{
    entries->clear();
    if (bytes.size() < 16) return false;
    uint64_t count = PeekU32(bytes, 12);
    uint64_t offset = (count + 1) * 16;
    if (offset > bytes.size()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(16 + i * 16);
        uint64_t size = PeekU32(bytes, at + 12);
        if (offset + size > bytes.size()) return false;
        GrpEntry entry;
        const char *name = reinterpret_cast<const char *>(bytes.data() + at);
        entry.name.assign(name, strnlen(name, 12));
        entry.data.assign(bytes.begin() + static_cast<long>(offset),
                          bytes.begin() + static_cast<long>(offset + size));
        entries->push_back(std::move(entry));
        offset += size;
    }
    return true;
}

}  // namespace kelvor::gamedata
