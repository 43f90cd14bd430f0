// Shared set-up of the fuzz targets: a private working directory, message
// boxes that only go to standard error, and writing one input to a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include "kelvor.h"

namespace fuzz {

inline void Silent(const char *, const char *, uint32_t) {}

inline std::string &WorkDir()
{
    static std::string path;
    return path;
}

inline void RemoveWorkDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(WorkDir(), ignored);
}

// Moves into a fresh temporary directory (once), removed again at exit. It is
// made in memory (/dev/shm) where there is one: the targets that must go
// through files rewrite one for every input.
inline void EnterWorkDir()
{
    if (!WorkDir().empty()) return;
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
        base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "kelvor-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    WorkDir() = pattern;
    std::atexit(RemoveWorkDir);
    std::filesystem::current_path(pattern);
    KELVOR_SetMessageBoxHandler(Silent);
}

inline void WriteInput(const char *path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path, "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace fuzz
