/*
 * Builds and reads RTS banks in the IWAD layout. WriteRtsRaw writes the 12-byte header, then each
 * entry's bytes in order, then the directory, and patches the directory offset once the data's
 * length is known. WriteRts only wraps the caller's sounds in two empty marker entries. ReadRts
 * checks the whole directory before copying anything, and RtsDirectoryOffset reads back the
 * patched header field, giving 0 for a bank shorter than the header.
 */
#include "rts_writer.h"

#include <algorithm>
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
        // An entry with no data gets the offset of whatever follows it. Example: entries of 3 and
        // 5 bytes sit at 12 and 15, the directory at 20, and the bank is 20 + 2 * 16 = 52 bytes.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    PokeU32(out, 8, static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        PutU32(out, offsets[i]);
        PutU32(out, static_cast<uint32_t>(entries[i].data.size()));
        char name[8] = {};
        // Longer names are cut to 8 bytes and shorter ones are zero-padded; an 8-character name is
        // stored with no terminating zero.
        std::memcpy(name, entries[i].name.data(), entries[i].name.size() < 8 ? entries[i].name.size() : 8);
        out.insert(out.end(), name, name + 8);
    }
    return out;
}

std::vector<uint8_t> WriteRts(const std::vector<RtsSound> &sounds)
{
    std::vector<RtsSound> entries;
    // "RTSSTART" has exactly 8 characters, so it fills the whole name field.
    entries.push_back({"RTSSTART", {}});
    entries.insert(entries.end(), sounds.begin(), sounds.end());
    entries.push_back({"RTSEND", {}});
    return WriteRtsRaw(entries);
}

bool ReadRts(const std::vector<uint8_t> &bank, std::vector<RtsSound> *entries, std::string *reason)
{
    entries->clear();
    if (bank.size() < 12 || std::memcmp(bank.data(), "IWAD", 4) != 0) {
        *reason = "it has no IWAD signature";
        return false;
    }
    // These are read as signed 32-bit and widened, so huge values show as negative and are
    // refused, and the 64-bit sum below cannot overflow.
    int64_t count = static_cast<int32_t>(PeekU32(bank, 4));
    int64_t directory = static_cast<int32_t>(PeekU32(bank, 8));
    if (count < 0 || directory < 0 || static_cast<uint64_t>(directory) + 16 * static_cast<uint64_t>(count) > bank.size()) {
        *reason = "its directory runs past its end";
        return false;
    }
    // Every entry is checked before any is copied, and no two entries may
    // share bytes: the copies then hold no more than the bank itself, however
    // many entries its directory claims.
    struct Range {
        uint64_t offset, size;
        int64_t entry;
    };
    std::vector<Range> ranges;
    for (int64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(directory + 16 * i);
        uint64_t offset = PeekU32(bank, at);
        uint64_t size = PeekU32(bank, at + 4);
        // The offset is tested first so that bank.size() - offset never wraps.
        if (offset > bank.size() || size > bank.size() - offset) {
            *reason = "entry " + std::to_string(i) + " runs past its end";
            return false;
        }
        // Empty entries are left out of the overlap test, so zero-length markers may share an
        // offset with anything.
        if (size > 0) ranges.push_back({offset, size, i});
    }
    // Once the ranges are sorted by offset, they are disjoint exactly when each ends before the
    // next starts, so comparing neighbours is enough; ties are ordered by entry number.
    std::sort(ranges.begin(), ranges.end(),
              [](const Range &a, const Range &b) { return a.offset != b.offset ? a.offset < b.offset : a.entry < b.entry; });
    for (size_t k = 1; k < ranges.size(); ++k) {
        const Range &before = ranges[k - 1], &after = ranges[k];
        if (after.offset < before.offset + before.size) {
            *reason = "entries " + std::to_string(std::min(before.entry, after.entry)) + " and " +
                      std::to_string(std::max(before.entry, after.entry)) + " share bytes " +
                      std::to_string(after.offset) + " onwards";
            return false;
        }
    }
    entries->reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(directory + 16 * i);
        uint64_t offset = PeekU32(bank, at);
        uint64_t size = PeekU32(bank, at + 4);
        RtsSound entry;
        const char *name = reinterpret_cast<const char *>(bank.data() + at + 8);
        // strnlen stops at the first zero byte or at 8, which matches the writer's padding.
        entry.name.assign(name, strnlen(name, 8));
        entry.data.assign(bank.begin() + static_cast<long>(offset), bank.begin() + static_cast<long>(offset + size));
        entries->push_back(std::move(entry));
    }
    return true;
}

uint32_t RtsDirectoryOffset(const std::vector<uint8_t> &bank)
{
    return bank.size() >= 12 ? PeekU32(bank, 8) : 0;
}

}  // namespace kelvor::gamedata
