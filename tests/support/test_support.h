// Helpers shared by the tests: a fresh temporary working directory per test, an
// environment variable set for one test, and a recorder for the engine's
// message boxes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kelvor.h"

namespace kelvor::test {

// The engine's message boxes, recorded instead of shown.
struct MessageBoxRecord {
    std::string title;
    std::string text;
    uint32_t flags;
};

inline std::vector<MessageBoxRecord> &RecordedBoxes()
{
    static std::vector<MessageBoxRecord> boxes;
    return boxes;
}

inline void RecordBox(const char *title, const char *text, uint32_t flags)
{
    RecordedBoxes().push_back({title, text, flags});
}

// Records every message box while alive.
class BoxRecorder {
public:
    BoxRecorder()
    {
        RecordedBoxes().clear();
        KELVOR_SetMessageBoxHandler(RecordBox);
    }
    ~BoxRecorder() { KELVOR_SetMessageBoxHandler(nullptr); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;
    const std::vector<MessageBoxRecord> &boxes() const { return RecordedBoxes(); }
};

// Creates a unique temporary directory, makes it the current directory, and
// restores the previous one (removing the directory) on destruction.
class ScopedWorkDir {
public:
    ScopedWorkDir()
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        char *made = ::mkdtemp(buffer.data());
        path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedWorkDir(const ScopedWorkDir &) = delete;
    ScopedWorkDir &operator=(const ScopedWorkDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Sets an environment variable (or removes it, given null) and puts back what
// was there before on destruction, so that one test's setting cannot reach
// the tests that run after it in the same process.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

inline void WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the map file into *host and starts the engine on it with the renderer
// plug-in at `renderer`, as a host does: the map handed to the renderer and
// the animation state made again after it. False at the first step that
// fails. TABLES.DAT must be in the working directory.
inline bool StartOnMap(const char *renderer, const char *mapFile, MapData *host)
{
    if (KELVOR_MAP_Load(mapFile, host) != 1 || KELVOR_GFX_Initialize(renderer) == 0) return false;
    KELVOR_ANIMATE_Initialize();
    if (KELVOR_GFX_SetMap(host) != 1) return false;
    KELVOR_ANIMATE_Initialize();
    return true;
}

}  // namespace kelvor::test
