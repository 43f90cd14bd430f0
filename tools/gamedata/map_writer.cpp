/*
 * Converts MapFile values to and from MAP file bytes through the shared record encoders. EncodeMap
 * writes the header, then each count followed by its records. DecodeMap first measures the bytes
 * and decodes only when the layout has no fault. LayoutOf reports where the counts sit so callers
 * can patch or cut encoded files.
 */
#include "map_writer.h"

#include "gamedata.h"

#include "common/map_records.h"

namespace kelvor::gamedata {

namespace {

using kelvor::common::MapHeights;

// Appends a record of `bytes` bytes encoded by `encode`.
template <typename Record, typename Encode>
void Append(std::vector<uint8_t> &out, const Record &record, size_t bytes, Encode encode)
{
    // Grows the buffer first so the encoder can write its fixed-size record in place.
    size_t at = out.size();
    out.resize(at + bytes);
    encode(record, out.data() + at);
}

}  // namespace

MapLayout LayoutOf(const MapFile &map)
{
    kelvor::common::MapLayout l = kelvor::common::LayoutFor(map.sectors.size(), map.walls.size(), map.sprites.size());
    return MapLayout{l.sectorCountAt, l.wallCountAt, l.spriteCountAt, l.end};
}

std::vector<uint8_t> EncodeMap(const MapFile &map)
{
    // Starts as kMapHeaderBytes zero bytes, which EncodeMapHeader fills; the counts and records
    // are appended after them.
    std::vector<uint8_t> out(kelvor::common::kMapHeaderBytes);
    out.reserve(LayoutOf(map).end);
    kelvor::common::EncodeMapHeader(map, out.data());
    PutU16(out, static_cast<uint16_t>(map.sectors.size()));
    for (const SectorRecord &s : map.sectors) Append(out, s, kelvor::common::kMapSectorBytes, kelvor::common::EncodeSector);
    PutU16(out, static_cast<uint16_t>(map.walls.size()));
    for (const WallRecord &w : map.walls) Append(out, w, kelvor::common::kMapWallBytes, kelvor::common::EncodeWall);
    PutU16(out, static_cast<uint16_t>(map.sprites.size()));
    for (const SpriteRecord &s : map.sprites) Append(out, s, kelvor::common::kMapSpriteBytes, kelvor::common::EncodeSprite);
    return out;
}

bool WriteMapFile(const std::string &path, const MapFile &map, std::string *error)
{
    return WriteFile(path, EncodeMap(map), error);
}

bool DecodeMap(const std::vector<uint8_t> &bytes, MapFile *map)
{
    kelvor::common::MapLayout layout;
    // Measured with default options; any layout fault rejects the file before anything is decoded.
    if (kelvor::common::MeasureMap(bytes.data(), bytes.size(), {}, &layout) != kelvor::common::MapLayoutFault::None)
        return false;
    MapFile m;
    m.sectors.resize(layout.sectorCount);
    m.walls.resize(layout.wallCount);
    m.sprites.resize(layout.spriteCount);
    // Decoded into a local copy and moved out only on success, so *map is unchanged on failure.
    kelvor::common::DecodeMapFile(bytes.data(), layout, MapHeights::File, m, m.sectors.data(), m.walls.data(),
                                  m.sprites.data());
    *map = std::move(m);
    return true;
}

}  // namespace kelvor::gamedata
