// RTS sound bank in the IWAD layout: "IWAD", the entry count, the directory
// offset; the entries' data; the directory of 16-byte entries (offset, size,
// 8-byte name) at the end. The engine skips the first and the last entry, so
// the writer adds a leading and a trailing entry around the playable sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::gamedata {

struct RtsSound {
    std::string name;           // at most 8 characters are stored
    std::vector<uint8_t> data;  // usually a VOC image
};

// Builds a bank whose playable sounds 0..n-1 are directory entries 1..n.
std::vector<uint8_t> WriteRts(const std::vector<RtsSound> &sounds);

// Builds a bank with exactly these directory entries (no leading or trailing
// entry added), for tests of banks with too few entries.
std::vector<uint8_t> WriteRtsRaw(const std::vector<RtsSound> &entries);

// Reads every directory entry of a bank (the leading and trailing entries
// included), checking the signature, that the directory and every entry's
// bytes lie inside the file and that no two entries share bytes. False with a
// short reason when it is damaged.
bool ReadRts(const std::vector<uint8_t> &bank, std::vector<RtsSound> *entries, std::string *reason);

// Offset of the directory within a bank built by either writer.
uint32_t RtsDirectoryOffset(const std::vector<uint8_t> &bank);

}  // namespace kelvor::gamedata
