// Writers of the game-data formats the engine reads. Each writer returns the
// file's bytes, so a caller can patch them (to make deliberately bad files)
// before writing them out with WriteFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace kelvor::gamedata {

using Bytes = std::vector<uint8_t>;

// Little-endian helpers for building and patching files by hand.
using kelvor::common::PeekU16;
using kelvor::common::PeekU32;
using kelvor::common::PokeU16;
using kelvor::common::PokeU32;
using kelvor::common::PutI16;
using kelvor::common::PutI32;
using kelvor::common::PutU16;
using kelvor::common::PutU32;

// Writes the bytes to path, replacing it only once the whole file is written.
// False on failure (the old file is then as it was), with a message naming the
// file and the cause in error when it is not null.
bool WriteFile(const std::string &path, const Bytes &bytes, std::string *error = nullptr);
// Reads a whole regular file; false (with a message in error when it is not
// null) when it is missing, a folder, a pipe, a device or unreadable.
bool ReadFile(const std::string &path, Bytes *bytes, std::string *error = nullptr);

}  // namespace kelvor::gamedata

#include "grp_writer.h"
#include "rts_writer.h"
#include "art_writer.h"
#include "tables_writer.h"
