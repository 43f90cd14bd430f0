#include "map_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelvor::tools {

namespace {

bool ReadRegularFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "'" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "'" + path + "': not a regular file";
        ::close(fd);
        return false;
    }
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
        ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes->resize(got);
    return true;
}

}  // namespace

bool ReadMapFile(const std::string &path, MapFileRecords *map, std::string *error)
{
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, &bytes, error)) return false;
    if (!kelvor::gamedata::DecodeMap(bytes, &map->records)) {
        *error = "'" + path + "' is shorter than its counts require (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    map->fileSize = bytes.size();
    map->trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kelvor::gamedata::LayoutOf(map->records).end),
                         bytes.end());
    return true;
}

MapView ViewOf(const kelvor::gamedata::MapFile &map)
{
    return MapView{map.startSector, map.sectors, map.walls, map.sprites};
}

}  // namespace kelvor::tools
