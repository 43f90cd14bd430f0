// The configuration record and its stored form.
#include "config.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/bytes.h"
#include "platform/atomic_file.h"

namespace kelvor::prism {

const Resolution kResolutions[kResolutionCount] = {
    {"320x240", 320, 240},   {"512x384", 512, 384},   {"640x480", 640, 480},
    {"800x600", 800, 600},   {"1024x768", 1024, 768}, {"1152x864", 1152, 864},
    {"1280x768", 1280, 768}, {"1024x960", 1024, 960}, {"1280x1024", 1280, 1024},
};

const ViewDistance kViewDistances[kViewDistanceCount] = {
    {"Full", 0},
    {"Far", 20000},
    {"Close", 10000},
};

namespace {

constexpr size_t kRecordSize = 16;

struct ConfigStore {
    std::mutex lock;  // one load or save at a time
    RendererConfig record{};  // all zero until the first load
};

ConfigStore &Store()
{
    static ConfigStore store;
    return store;
}

const char *NonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void Encode(const RendererConfig &config, uint8_t *bytes)
{
    const int32_t fields[4] = {config.resolution, config.fullScreen, config.viewDistance,
                               config.mipMapping};
    for (int f = 0; f < 4; ++f) kelvor::common::StoreU32(bytes + f * 4, static_cast<uint32_t>(fields[f]));
}

RendererConfig Decode(const uint8_t *bytes)
{
    int32_t fields[4];
    for (int f = 0; f < 4; ++f) fields[f] = kelvor::common::LoadI32(bytes + f * 4);
    return {fields[0], fields[1], fields[2], fields[3]};
}

// A damaged value can hold anything: indices outside their tables are read as
// the first entry, and the two switches as on or off.
RendererConfig Normalised(RendererConfig config)
{
    if (config.resolution < 0 || config.resolution >= kResolutionCount) config.resolution = 0;
    if (config.viewDistance < 0 || config.viewDistance >= kViewDistanceCount) config.viewDistance = 0;
    config.fullScreen = config.fullScreen != 0 ? 1 : 0;
    config.mipMapping = config.mipMapping != 0 ? 1 : 0;
    return config;
}

void Keep(ConfigStore &store, const RendererConfig &config)
{
    // Written only when it changes, so threads reading it while a query
    // reloads the same values see no write at all.
    if (std::memcmp(&store.record, &config, sizeof config) != 0) store.record = config;
}

}  // namespace

std::filesystem::path ConfigDirectory()
{
    std::filesystem::path base;
    if (const char *home = NonEmptyEnv("KELVOR_CONFIG_HOME"))
        base = home;
    else if (const char *xdg = NonEmptyEnv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char *user = NonEmptyEnv("HOME"))
        base = std::filesystem::path(user) / ".config";
    else
        return {};
    return base / "Vantrel" / "KELVOR OpenGL Renderer";
}

std::filesystem::path ConfigFile()
{
    std::filesystem::path directory = ConfigDirectory();
    return directory.empty() ? directory : directory / "Config";
}

void LoadConfig()
{
    ConfigStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    std::filesystem::path directory = ConfigDirectory();
    if (directory.empty()) return;

    std::error_code error;
    if (!std::filesystem::exists(directory, error)) {
        if (!error) Keep(store, kDefaultConfig);
        return;
    }
    std::FILE *in = std::fopen((directory / "Config").c_str(), "rb");
    if (!in) return;
    uint8_t bytes[kRecordSize + 1];
    size_t got = std::fread(bytes, 1, sizeof bytes, in);
    std::fclose(in);
    if (got > kRecordSize) return;  // not a 16-byte record

    // A shorter value replaces only the bytes it has.
    uint8_t merged[kRecordSize];
    Encode(store.record, merged);
    std::memcpy(merged, bytes, got);
    Keep(store, Normalised(Decode(merged)));
}

bool SaveConfig(std::string *error)
{
    ConfigStore &store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    std::filesystem::path directory = ConfigDirectory();
    if (directory.empty()) {
        if (error) *error = "cannot save the settings: no home folder is known";
        return false;
    }
    // The folders made for this save, deepest first: a failed first save
    // removes them again, so the next start finds no record and takes the
    // defaults. A failed later save leaves the old record as it was.
    std::vector<std::filesystem::path> made;
    std::error_code failure;
    for (std::filesystem::path folder = directory;
         !folder.empty() && !std::filesystem::exists(folder, failure) && !failure; folder = folder.parent_path())
        made.push_back(folder);
    std::filesystem::create_directories(directory, failure);
    uint8_t bytes[kRecordSize];
    Encode(store.record, bytes);
    if (failure) {
        if (error) *error = "cannot make the folder '" + directory.string() + "': " + failure.message();
    } else if (kelvor::platform::WriteFileAtomic((directory / "Config").string(), bytes, sizeof bytes, error)) {
        return true;
    }
    for (const std::filesystem::path &folder : made) std::filesystem::remove(folder, failure);
    return false;
}

RendererConfig &EditableConfig() { return Store().record; }

const RendererConfig &Config() { return Store().record; }

int32_t ViewDistanceLimit()
{
    int32_t index = Config().viewDistance;
    return index >= 0 && index < kViewDistanceCount ? kViewDistances[index].limit : 0;
}

}  // namespace kelvor::prism
