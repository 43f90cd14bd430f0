// The map model's file side: decoding and encoding through the MAP record
// codec of common/, and the program's file modes (open, save, resave, check).
#include <algorithm>

#include "common/map_records.h"
#include "edit_map.h"
#include "platform/atomic_file.h"
#include "platform/read_file.h"

namespace kelvor::edit {

namespace {

using kelvor::common::MapHeights;
using kelvor::common::MapLayout;

bool FitsFile(const Map &map, std::string *error)
{
    // Each table's count is stored in 16 bits, so any larger count would wrap.
    const size_t limit = 65535;
    if (map.sectors.size() > limit || map.walls.size() > limit || map.sprites.size() > limit) {
        if (error) *error = "a MAP file holds at most 65535 records of each kind";
        return false;
    }
    return true;
}

// A table's 16-bit count at `at`, then its records.
template <typename Record, typename Encode>
void EncodeTable(const std::vector<Record> &records, size_t recordBytes, Encode encode, uint8_t *at)
{
    // The cast keeps only the low 16 bits; SaveMap runs FitsFile before encoding.
    kelvor::common::StoreU16(at, static_cast<uint16_t>(records.size()));
    at += 2;
    for (const Record &record : records) {
        encode(record, at);
        // Records follow the count back to back, at a fixed stride of recordBytes.
        at += recordBytes;
    }
}

}  // namespace

kelvor::tools::MapView ViewOf(const Map &map)
{
    return kelvor::tools::MapView{map.startSector, map.sectors, map.walls, map.sprites};
}

std::vector<uint8_t> EncodeMap(const Map &map)
{
    // The layout gives each table's offset and the end of the last table. The trailing bytes go
    // after that end, so data past the tables survives a decode and re-encode.
    const MapLayout layout = kelvor::common::LayoutFor(map.sectors.size(), map.walls.size(), map.sprites.size());
    std::vector<uint8_t> bytes(layout.end + map.trailing.size());
    uint8_t *data = bytes.data();
    kelvor::common::EncodeMapHeader(map, data);
    EncodeTable(map.sectors, kelvor::common::kMapSectorBytes, kelvor::common::EncodeSector, data + layout.sectorCountAt);
    EncodeTable(map.walls, kelvor::common::kMapWallBytes, kelvor::common::EncodeWall, data + layout.wallCountAt);
    EncodeTable(map.sprites, kelvor::common::kMapSpriteBytes, kelvor::common::EncodeSprite, data + layout.spriteCountAt);
    std::copy(map.trailing.begin(), map.trailing.end(), data + layout.end);
    return bytes;
}

bool DecodeMap(const uint8_t *data, size_t size, Map *map, std::string *error)
{
    MapLayout layout;
    // Any fault that MeasureMap reports is described as the file being too short for its counts.
    if (kelvor::common::MeasureMap(data, size, {}, &layout) != kelvor::common::MapLayoutFault::None) {
        if (error) *error = "shorter than its counts require (" + std::to_string(size) + " bytes)";
        return false;
    }
    Map m;
    // The vectors are sized from the measured counts before DecodeMapFile fills them through their
    // data pointers.
    m.sectors.resize(layout.sectorCount);
    m.walls.resize(layout.wallCount);
    m.sprites.resize(layout.spriteCount);
    kelvor::common::DecodeMapFile(data, layout, MapHeights::File, m, m.sectors.data(), m.walls.data(),
                                  m.sprites.data());
    // Bytes after the last table are kept verbatim in trailing, so EncodeMap can write them back.
    m.trailing.assign(data + layout.end, data + size);
    *map = std::move(m);
    return true;
}

bool OpenMap(const std::string &path, Map *map, std::vector<kelvor::tools::Problem> *problems, std::string *error)
{
    std::vector<uint8_t> bytes;
    if (!kelvor::platform::ReadRegularFile(path, &bytes, error)) return false;
    Map m;
    std::string reason;
    // On failure *map is left untouched, and the reason is prefixed with the quoted path.
    if (!DecodeMap(bytes.data(), bytes.size(), &m, &reason)) {
        if (error) *error = "'" + path + "' is " + reason;
        return false;
    }
    // Checker problems are only reported. They do not stop the map from opening.
    if (problems) *problems = kelvor::tools::CheckMap(ViewOf(m));
    *map = std::move(m);
    return true;
}

bool SaveMap(const std::string &path, const Map &map, std::string *error)
{
    if (!FitsFile(map, error)) {
        // The FitsFile message is prefixed with the path.
        if (error) *error = "cannot save '" + path + "': " + *error;
        return false;
    }
    std::vector<uint8_t> bytes = EncodeMap(map);
    // The whole file is encoded in memory, then handed to WriteFileAtomic.
    return kelvor::platform::WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

int ResaveMap(const std::string &in, const std::string &out, std::string *error)
{
    Map map;
    // Returns 0 on success and 2 on any failure. Problems are not gathered here and do not block
    // the resave.
    if (!OpenMap(in, &map, nullptr, error)) return 2;
    return SaveMap(out, map, error) ? 0 : 2;
}

int CheckMapFile(const std::string &path, std::string *text)
{
    Map map;
    std::string error;
    std::vector<kelvor::tools::Problem> problems;
    // Returns 2 when the file cannot be opened or decoded, 1 when it has problems, and 0 when it
    // has none. Every successful open ends the text with a summary line.
    if (!OpenMap(path, &map, &problems, &error)) {
        *text = error + "\n";
        return 2;
    }
    text->clear();
    for (const kelvor::tools::Problem &p : problems) *text += path + ": " + kelvor::tools::Describe(p) + "\n";
    if (problems.empty())
        *text += path + ": no problems\n";
    else
        *text += path + ": " + std::to_string(problems.size()) + (problems.size() == 1 ? " problem\n" : " problems\n");
    return problems.empty() ? 0 : 1;
}

}  // namespace kelvor::edit
