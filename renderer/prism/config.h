// prism's configuration record: its tables, where it is stored, loading and
// saving it, and the configuration dialog.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include "prism.h"

namespace kelvor::prism {

struct Resolution {
    const char *text;
    int32_t width;
    int32_t height;
};
constexpr int kResolutionCount = 9;
extern const Resolution kResolutions[kResolutionCount];

struct ViewDistance {
    const char *text;
    int32_t limit;  // map units; 0 for no limit
};
constexpr int kViewDistanceCount = 3;
extern const ViewDistance kViewDistances[kViewDistanceCount];

constexpr RendererConfig kDefaultConfig{0, 0, 0, 1};

// The directory that stands for the registry key, and the stored value in it:
// "Vantrel/KELVOR OpenGL Renderer/Config" under KELVOR_CONFIG_HOME, else
// XDG_CONFIG_HOME, else ~/.config. Empty when none of them is known.
std::filesystem::path ConfigDirectory();
std::filesystem::path ConfigFile();

// Reads the stored record. Without the directory the defaults apply and
// nothing is created; without the file (or with a file that is not a record)
// the record stays as it was. Indices outside their tables are read as 0.
void LoadConfig();
// Stores the record (16 bytes, four little-endian 32-bit fields), creating
// the directory when needed. False, with a message in error when it is not
// null, when it could not be written: the stored record is then as it was,
// and a first save that fails leaves no record and no directory behind.
bool SaveConfig(std::string *error = nullptr);

// The record as the dialog edits it.
RendererConfig &EditableConfig();

// The configuration dialog on a text terminal: shows the four settings,
// changes them by number, and ends with OK or Cancel. Whichever way it ends,
// the settings chosen are left in `config` (as the dialog's controls are read
// when it closes); the result says whether OK was chosen. End of input is
// Cancel.
bool RunConfigDialog(RendererConfig &config, std::FILE *in, std::FILE *out);

// Configure on the given streams: loads the record, runs the dialog, and
// stores the record only when the dialog ends with OK. Returns 1 when stored.
int32_t ConfigureWith(std::FILE *in, std::FILE *out);

}  // namespace kelvor::prism
