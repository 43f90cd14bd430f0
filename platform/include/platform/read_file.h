// Reading a whole file that must be a regular file. A folder, a pipe, a
// device such as /dev/zero or a missing file is refused at once with a
// message that names it: nothing waits for a writer and nothing reads on
// without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::platform {

// Reads the regular file at path into bytes. False on failure, with a message
// in error (when not null) such as "cannot open 'x.grp': No such file or
// directory", "'maps' is a folder, not a regular
// file", "'/dev/zero' is not a regular
// file" or "'big.con' is too large (... bytes; at most ...)" when the file is
// longer than maxBytes.
bool ReadRegularFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error,
                     uint64_t maxBytes = UINT64_MAX);

}  // namespace kelvor::platform
