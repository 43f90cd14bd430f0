/*
 * Lays out the folder each run of the sample game works in. FindGameData picks the data folder
 * that holds TARVIK.GRP. PrepareGameFiles then fills GameFiles with absolute paths to the archive
 * and the sound bank. It mounts any mod at .mod in the work folder: MountMod links a mod folder,
 * or has WriteOutArchive copy a GRP's entries out. LinkFolders then links each file of the mod's
 * subfolders, then the data's, into the work folder, and because a name already linked is skipped,
 * the mod's files win. WorkFolder owns the temporary folder and deletes it, links included, when
 * destroyed.
 */
#include "game_files.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "common/ascii.h"
#include "common/file_kinds.h"
#include "platform/atomic_file.h"
#include "platform/file.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr const char *kArchiveName = "TARVIK.GRP";
constexpr const char *kSoundBankName = "TARVIK.RTS";
constexpr const char *kModLink = ".mod";  // the mod, as the work folder reaches it

// An archive entry is written out only under a plain file name, which cannot
// leave the folder or name a folder.
bool PlainFileName(const std::string &name)
{
    // Rejects "", "." and "..", and any name with either kind of slash, so folder / name stays
    // directly inside folder; "maps/e1.map" and "..\\x" are both left out.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Writes the entries of a mod archive into folder, the first of two with one
// name (ignoring case, as the archive is searched) only.
int WriteOutArchive(const std::string &shown, FILE *archive, uint64_t size, const fs::path &folder,
                    std::string *error, std::string *warnings)
{
    // Only the start of the archive is read to parse its directory: at most kHeadBytes, fewer for
    // a shorter file. The full size is passed separately so entries can be checked against the
    // file's end.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, kelvor::common::kHeadBytes)));
    std::vector<kelvor::common::GrpDirectoryEntry> entries;
    if (!kelvor::platform::ReadAt(archive, 0, head.data(), head.size())) {
        *error = "cannot read '" + shown + "'";
        return 1;
    }
    // Status 2 marks a file that is not a usable archive and 1 an I/O failure, the codes
    // PrepareGameFiles passes on.
    switch (kelvor::common::ReadGrpDirectory(head, size, &entries)) {
    case kelvor::common::GrpFault::None: break;
    case kelvor::common::GrpFault::NotAnArchive: *error = "'" + shown + "' is not a GRP archive"; return 2;
    case kelvor::common::GrpFault::ContentsPastEnd:
        *error = "'" + shown + "' is damaged: its entries run past its end";
        return 2;
    }
    std::set<std::string> written;
    std::vector<uint8_t> contents;
    for (const kelvor::common::GrpDirectoryEntry &entry : entries) {
        // Names are compared upper-cased, so "Tiles.art" after "TILES.ART" is skipped silently.
        // The name is recorded before the plain-name check, so a later duplicate of a rejected
        // name is also skipped without a second warning.
        if (!written.insert(kelvor::common::AsciiUppered(entry.name)).second) continue;
        if (!PlainFileName(entry.name)) {
            *warnings += "tarvik: the entry '" + entry.name + "' of '" + shown + "' is not a plain file name; left out\n";
            continue;
        }
        // One buffer is reused for every entry, resized to each entry's size.
        contents.resize(entry.size);
        std::string reason;
        // A failed read leaves reason empty, so no cause is appended. The first failure stops
        // extraction, and entries already written stay in place.
        if (!kelvor::platform::ReadAt(archive, entry.offset, contents.data(), contents.size()) ||
            !kelvor::platform::WriteFileAtomic((folder / entry.name).string(), contents.data(), contents.size(),
                                               &reason)) {
            *error = "cannot write out the entry '" + entry.name + "' of '" + shown + "'" +
                     (reason.empty() ? "" : ": " + reason);
            return 1;
        }
    }
    return 0;
}

// Puts the mod where the work folder reaches it: a folder is linked, an
// archive's entries are written out.
int MountMod(const std::string &mod, const fs::path &work, std::string *error, std::string *warnings)
{
    // The fs calls below share this code; fs::status with an error code reports a missing path as
    // not existing instead of throwing.
    std::error_code code;
    const fs::path link = work / kModLink;
    fs::file_status status = fs::status(mod, code);
    if (fs::is_directory(status)) {
        // The target is made absolute because a relative one would be resolved from the link's own
        // folder, not from where tarvik was started.
        fs::create_directory_symlink(fs::absolute(mod), link, code);
        if (code) {
            *error = "cannot link the mod '" + mod + "' into '" + work.string() + "': " + code.message();
            return 1;
        }
        return 0;
    }
    if (!fs::exists(status)) {
        *error = "'" + mod + "' not found";
        return 2;
    }
    // Anything that exists but is not a folder is tried as an archive; OpenRegularFile also yields
    // its size through identity.
    kelvor::platform::FileIdentity identity;
    FILE *archive = kelvor::platform::OpenRegularFile(mod.c_str(), &identity);
    if (!archive) {
        *error = "'" + mod + "' is not a GRP archive";
        return 2;
    }
    fs::create_directory(link, code);
    // WriteOutArchive runs only if .mod could be made; the archive is closed on both paths before
    // returning.
    int result = code ? 1 : WriteOutArchive(mod, archive, identity.size, link, error, warnings);
    if (code) *error = "cannot make '" + link.string() + "': " + code.message();
    std::fclose(archive);
    return result;
}

// Links every file of the folders of `from` (models/, ...) into the same
// folders of work, leaving names already there.
int LinkFolders(const fs::path &from, const fs::path &work, std::string *error)
{
    std::error_code code;
    for (const fs::directory_entry &folder : fs::directory_iterator(from, code)) {
        const std::string name = folder.path().filename().string();
        if (name.empty() || name[0] == '.' || !folder.is_directory(code)) continue;
        // An existing folder of that name is reused, so the mod's pass and the data's pass fill
        // the same folder.
        fs::create_directory(work / name, code);
        for (const fs::directory_entry &file : fs::directory_iterator(folder.path(), code)) {
            const fs::path target = work / name / file.path().filename();
            // symlink_status looks at the link itself, so an earlier link keeps its place even
            // when its target is gone; this is how the mod's files take precedence.
            if (fs::exists(fs::symlink_status(target, code))) continue;
            std::error_code linked;
            fs::create_symlink(fs::absolute(file.path()), target, linked);
            if (linked) {
                *error = "cannot link '" + file.path().string() + "' into '" + work.string() + "': " + linked.message();
                return 1;
            }
        }
    }
    return 0;
}

// The name of the folder's file that equals `name` ignoring case, or "".
std::string FileNamed(const fs::path &folder, const char *name)
{
    std::error_code code;
    for (const fs::directory_entry &file : fs::directory_iterator(folder, code))
        if (kelvor::common::AsciiEqualIgnoringCase(file.path().filename().string(), name) &&
            file.is_regular_file(code))
            return file.path().filename().string();
    return {};
}

}  // namespace

std::string FindGameData(const std::string &given, const std::string &programFolder)
{
    std::error_code error;
    // A given folder is used only if it holds TARVIK.GRP; otherwise "" is returned without trying
    // the defaults.
    if (!given.empty()) return fs::is_regular_file(fs::path(given) / kArchiveName, error) ? given : "";
    const fs::path program = programFolder;
    // For example, programFolder "/usr/bin" tries "/usr/bin/tarvik-data", then
    // "/usr/share/tarvik".
    for (const fs::path &candidate : {program / "tarvik-data", program.parent_path() / "share" / "tarvik"})
        if (fs::is_regular_file(candidate / kArchiveName, error)) return candidate.string();
    return {};
}

WorkFolder::~WorkFolder()
{
    // An empty path means Make never succeeded, so there is nothing to remove; errors from
    // remove_all are ignored.
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(path_, error);
}

bool WorkFolder::Make(std::string *error)
{
    path_ = kelvor::platform::MakeTemporaryFolder("tarvik-", error);
    return !path_.empty();
}

int PrepareGameFiles(const std::string &data, const std::string &mod, const std::string &work, GameFiles *files,
                     std::string *error, std::string *warnings)
{
    std::error_code code;
    // Made absolute so the paths stay valid after main changes into the work folder.
    const fs::path dataFolder = fs::absolute(data, code);
    files->archive = (dataFolder / kArchiveName).string();
    files->soundBank = (dataFolder / kSoundBankName).string();
    files->modFolder.clear();
    if (!mod.empty()) {
        if (int status = MountMod(mod, work, error, warnings)) return status;
        const fs::path mounted = fs::path(work) / kModLink;
        // Relative on purpose: the game reaches it from the work folder it runs in.
        files->modFolder = std::string(kModLink) + "/";
        // A sound bank in the mod, matched ignoring case, replaces the data's, while
        // files->archive stays the data's.
        std::string bank = FileNamed(mounted, kSoundBankName);
        if (!bank.empty()) files->soundBank = (mounted / bank).string();
        // The mod is linked before the data so its files claim their names first.
        if (int status = LinkFolders(mounted, work, error)) return status;
    }
    return LinkFolders(dataFolder, work, error);
}

}  // namespace tarvik
