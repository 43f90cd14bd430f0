/*
 * Routes the tools' file reads and writes to the platform layer's atomic writer and regular-file
 * reader, passing results and messages through unchanged.
 */
#include "gamedata.h"

#include "platform/atomic_file.h"
#include "platform/read_file.h"

#include <cstdio>

namespace kelvor::gamedata {

bool WriteFile(const std::string &path, const Bytes &bytes, std::string *error)
{
    return kelvor::platform::WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

bool ReadFile(const std::string &path, Bytes *bytes, std::string *error)
{
    return kelvor::platform::ReadRegularFile(path, bytes, error);
}

}  // namespace kelvor::gamedata
