#include "grp_tool.h"

#include <filesystem>
#include <iomanip>
#include <algorithm>
#include <set>

#include "gamedata.h"

namespace kelvor::tools {
namespace {

namespace fs = std::filesystem;
using kelvor::gamedata::GrpEntry;

const char kUsage[] =
    "Usage: kelvor-grp COMMAND ARCHIVE [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  list ARCHIVE                      show every entry: name, size and offset\n"
    "  extract ARCHIVE [-C DIR] [NAME...] write the named entries (all when none\n"
    "                                    are named) as files into DIR (default: .)\n"
    "  pack ARCHIVE FILE...              make ARCHIVE from the files, in the order\n"
    "                                    given, each under its own file name\n"
    "  --help                            show this text\n"
    "\n"
    "Names hold at most 12 characters and are compared without regard to case.\n";

std::string Upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool Load(const std::string &path, std::vector<GrpEntry> *entries, std::ostream &err)
{
    kelvor::gamedata::Bytes bytes;
    if (!kelvor::gamedata::ReadFile(path, &bytes)) {
        err << "kelvor-grp: cannot read '" << path << "'\n";
        return false;
    }
    if (!kelvor::gamedata::ReadGrp(bytes, entries)) {
        err << "kelvor-grp: '" << path << "' is damaged: its directory or contents run past its end\n";
        return false;
    }
    return true;
}

// An entry name is written as a file only when it cannot leave the target
// directory or name a directory.
bool SafeFileName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

int List(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() != 2) {
        err << kUsage;
        return 2;
    }
    std::vector<GrpEntry> entries;
    if (!Load(args[1], &entries, err)) return 1;
    uint64_t offset = (entries.size() + 1) * 16;
    uint64_t total = 0;
    for (const GrpEntry &entry : entries) {
        out << std::left << std::setw(14) << entry.name << std::right << std::setw(12) << entry.data.size()
            << std::setw(14) << offset << "\n";
        offset += entry.data.size();
        total += entry.data.size();
    }
    out << entries.size() << " entries, " << total << " bytes\n";
    return 0;
}

int Extract(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() < 2) {
        err << kUsage;
        return 2;
    }
    fs::path directory = ".";
    std::vector<std::string> wanted;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "-C") {
            if (++i == args.size()) {
                err << kUsage;
                return 2;
            }
            directory = args[i];
        } else {
            wanted.push_back(Upper(args[i]));
        }
    }
    std::vector<GrpEntry> entries;
    if (!Load(args[1], &entries, err)) return 1;
    std::error_code error;
    fs::create_directories(directory, error);
    std::set<std::string> found;
    std::set<std::string> written;
    int status = 0;
    for (const GrpEntry &entry : entries) {
        std::string key = Upper(entry.name);
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), key) == wanted.end()) continue;
        found.insert(key);
        // The engine finds the first of two entries with one name: so does extraction.
        if (!written.insert(key).second) continue;
        if (!SafeFileName(entry.name)) {
            err << "kelvor-grp: entry '" << entry.name << "' is not a plain file name; skipped\n";
            status = 1;
            continue;
        }
        fs::path target = directory / entry.name;
        std::string error;
        if (!kelvor::gamedata::WriteFile(target.string(), entry.data, &error)) {
            err << "kelvor-grp: " << error << "\n";
            status = 1;
            continue;
        }
        out << target.string() << "\n";
    }
    for (const std::string &name : wanted) {
        if (!found.count(name)) {
            err << "kelvor-grp: no entry '" << name << "' in '" << args[1] << "'\n";
            status = 1;
        }
    }
    return status;
}

int Pack(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() < 3) {
        err << kUsage;
        return 2;
    }
    std::vector<GrpEntry> entries;
    std::set<std::string> names;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string name = fs::path(args[i]).filename().string();
        if (name.empty() || name.size() > 12) {
            err << "kelvor-grp: '" << args[i] << "': an entry name holds 1 to 12 characters\n";
            return 1;
        }
        if (!names.insert(Upper(name)).second) {
            err << "kelvor-grp: '" << name << "' is named twice (names ignore case)\n";
            return 1;
        }
        GrpEntry entry{name, {}};
        if (!kelvor::gamedata::ReadFile(args[i], &entry.data)) {
            err << "kelvor-grp: cannot read '" << args[i] << "'\n";
            return 1;
        }
        if (entry.data.size() > 0xFFFFFFFFu) {
            err << "kelvor-grp: '" << args[i] << "' is larger than an entry can be\n";
            return 1;
        }
        entries.push_back(std::move(entry));
    }
    std::string error;
    if (!kelvor::gamedata::WriteFile(args[1], kelvor::gamedata::WriteGrp(entries), &error)) {
        err << "kelvor-grp: " << error << "\n";
        return 1;
    }
    out << "packed " << entries.size() << " files into " << args[1] << "\n";
    return 0;
}

}  // namespace

int RunGrp(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.empty()) {
        err << kUsage;
        return 2;
    }
    const std::string &command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    if (command == "list") return List(args, out, err);
    if (command == "extract") return Extract(args, out, err);
    if (command == "pack") return Pack(args, out, err);
    err << "kelvor-grp: unknown command '" << command << "'\n" << kUsage;
    return 2;
}

}  // namespace kelvor::tools
