// GRP archive: a 12-byte signature, the file count, one 16-byte directory
// entry (12-byte name, 32-bit size) per file, then the contents in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::gamedata {

struct GrpEntry {
    std::string name;           // at most 12 characters are stored
    std::vector<uint8_t> data;  // the file's contents
};

// The signature the writer puts in front of the count (the engine ignores it).
extern const char kGrpSignature[13];

// Builds an archive of the entries in the given order.
std::vector<uint8_t> WriteGrp(const std::vector<GrpEntry> &entries);

// Offset of entry k's contents within an archive built from these entries.
uint64_t GrpDataOffset(const std::vector<GrpEntry> &entries, size_t k);

// Parses an archive; false when it is not one (kelvor::common::ReadGrpDirectory)
// or its contents run past the end of the bytes. Names are cut at their first
// zero.
bool ReadGrp(const std::vector<uint8_t> &bytes, std::vector<GrpEntry> *entries);

}  // namespace kelvor::gamedata
