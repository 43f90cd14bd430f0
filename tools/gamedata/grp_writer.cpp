/*
 * Builds GRP archive bytes, finds where an entry's contents lie within them, and parses archives
 * back into named entries using the shared directory reader.
 */
#include "grp_writer.h"

#include <cstring>

#include "common/file_kinds.h"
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
        // Names are zero-padded to 12 bytes; a 12-character name fills the field with no
        // terminating zero, and longer names are cut.
        std::memcpy(name, entry.name.data(), entry.name.size() < 12 ? entry.name.size() : 12);
        out.insert(out.end(), name, name + 12);
        PutU32(out, static_cast<uint32_t>(entry.data.size()));
    }
    for (const GrpEntry &entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

uint64_t GrpDataOffset(const std::vector<GrpEntry> &entries, size_t k)
{
    // Contents start after the 16-byte header and one 16-byte directory entry per file. With
    // entries of 5 and 7 bytes, entry 1 starts at 3 x 16 + 5 = 53. A k past the end gives the end
    // of all contents.
    uint64_t offset = (static_cast<uint64_t>(entries.size()) + 1) * 16;
    for (size_t i = 0; i < k && i < entries.size(); ++i) offset += entries[i].data.size();
    return offset;
}

bool ReadGrp(const std::vector<uint8_t> &bytes, std::vector<GrpEntry> *entries)
{
    // Cleared first, so a false return leaves no entries.
    entries->clear();
    std::vector<kelvor::common::GrpDirectoryEntry> directory;
    if (kelvor::common::ReadGrpDirectory(bytes, bytes.size(), &directory) != kelvor::common::GrpFault::None)
        return false;
    for (const kelvor::common::GrpDirectoryEntry &at : directory) {
        auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at.offset);
        entries->push_back({at.name, std::vector<uint8_t>(from, from + at.size)});
    }
    return true;
}

}  // namespace kelvor::gamedata
