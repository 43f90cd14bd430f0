// The map model's file side: decoding and encoding through the MAP record
// codec, and the program's file modes (open, save, resave, check).
#include "edit_map.h"
#include "map_file.h"
#include "map_writer.h"
#include "platform/atomic_file.h"

namespace kelvor::edit {

namespace {

kelvor::gamedata::MapFile ToFile(const Map &map)
{
    kelvor::gamedata::MapFile f;
    f.version = map.version;
    f.startX = map.startX;
    f.startY = map.startY;
    f.startZ = map.startZ;
    f.startAngle = map.startAngle;
    f.startSector = map.startSector;
    f.sectors = map.sectors;
    f.walls = map.walls;
    f.sprites = map.sprites;
    return f;
}

Map FromFile(kelvor::gamedata::MapFile &&f)
{
    Map map;
    map.version = f.version;
    map.startX = f.startX;
    map.startY = f.startY;
    map.startZ = f.startZ;
    map.startAngle = f.startAngle;
    map.startSector = f.startSector;
    map.sectors = std::move(f.sectors);
    map.walls = std::move(f.walls);
    map.sprites = std::move(f.sprites);
    return map;
}

bool FitsFile(const Map &map, std::string *error)
{
    const size_t limit = 65535;
    if (map.sectors.size() > limit || map.walls.size() > limit || map.sprites.size() > limit) {
        if (error) *error = "a MAP file holds at most 65535 records of each kind";
        return false;
    }
    return true;
}

}  // namespace

kelvor::tools::MapView ViewOf(const Map &map)
{
    return kelvor::tools::MapView{map.startSector, map.sectors, map.walls, map.sprites};
}

std::vector<uint8_t> EncodeMap(const Map &map)
{
    std::vector<uint8_t> bytes = kelvor::gamedata::EncodeMap(ToFile(map));
    bytes.insert(bytes.end(), map.trailing.begin(), map.trailing.end());
    return bytes;
}

bool DecodeMap(const uint8_t *data, size_t size, Map *map, std::string *error)
{
    std::vector<uint8_t> bytes(data, data + size);
    kelvor::gamedata::MapFile f;
    if (!kelvor::gamedata::DecodeMap(bytes, &f)) {
        if (error) *error = "shorter than its counts require (" + std::to_string(size) + " bytes)";
        return false;
    }
    size_t end = kelvor::gamedata::LayoutOf(f).end;
    Map m = FromFile(std::move(f));
    m.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    *map = std::move(m);
    return true;
}

bool OpenMap(const std::string &path, Map *map, std::vector<kelvor::tools::Problem> *problems, std::string *error)
{
    kelvor::tools::MapFileRecords file;
    if (!kelvor::tools::ReadMapFile(path, &file, error)) return false;
    Map m = FromFile(std::move(file.records));
    m.trailing = std::move(file.trailing);
    if (problems) *problems = kelvor::tools::CheckMap(ViewOf(m));
    *map = std::move(m);
    return true;
}

bool SaveMap(const std::string &path, const Map &map, std::string *error)
{
    if (!FitsFile(map, error)) {
        if (error) *error = "cannot save '" + path + "': " + *error;
        return false;
    }
    std::vector<uint8_t> bytes = EncodeMap(map);
    return kelvor::platform::WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

int ResaveMap(const std::string &in, const std::string &out, std::string *error)
{
    Map map;
    if (!OpenMap(in, &map, nullptr, error)) return 2;
    return SaveMap(out, map, error) ? 0 : 2;
}

int CheckMapFile(const std::string &path, std::string *text)
{
    Map map;
    std::string error;
    std::vector<kelvor::tools::Problem> problems;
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
