/*
 * Implements kelvor-grp's three commands over GRP archives. RunGrp answers help, checks the
 * command, parses only the options that command accepts and hands the result to List, Extract or
 * Pack, which report problems and choose the exit status through a shared ToolReport. List and
 * Extract read the archive through Load, which checks the directory before decoding it. Extract
 * writes its files through one AtomicBatch, and Pack reads every input before the archive is
 * examined or written.
 */
#include "grp_tool.h"

#include <filesystem>
#include <iomanip>
#include <algorithm>
#include <set>

#include "common/args.h"
#include "common/ascii.h"
#include "gamedata.h"
#include "platform/atomic_file.h"
#include "tool_cli.h"

namespace kelvor::tools {
namespace {

namespace fs = std::filesystem;
using kelvor::common::ParsedArgs;
using kelvor::gamedata::GrpEntry;

const char kUsage[] =
    "usage: kelvor-grp list ARCHIVE\n"
    "       kelvor-grp extract ARCHIVE [-C DIR] [NAME...]\n"
    "       kelvor-grp pack [--force] ARCHIVE FILE...\n"
    "       kelvor-grp --help\n"
    "\n"
    "  list      show every entry: name, size and offset\n"
    "  extract   write the named entries (all when none are named) as files into\n"
    "            DIR (default: .)\n"
    "  pack      make ARCHIVE from the files, in the order given, each under its\n"
    "            own file name; an existing ARCHIVE that is not a GRP archive (say,\n"
    "            a level named first by mistake) is left alone unless --force\n"
    "\n"
    "Names hold at most 12 characters and are compared without regard to case.\n"
    "A file is replaced only once its new contents are complete.\n"
    "Exit status: 0 done, 1 when a named entry was missing or an entry name was\n"
    "unsafe, 2 for an unusable archive or input file, a file that could not be\n"
    "written, or a wrong command line.\n";

// Reports an unreadable file, a missing signature or entries past the end; only an archive whose
// directory passed those checks reaches ReadGrp, whose result is returned as is.
bool Load(const std::string &path, std::vector<GrpEntry> *entries, const kelvor::tools::ToolReport &report)
{
    kelvor::gamedata::Bytes bytes;
    if (!report.Read(path, &bytes)) return false;
    std::vector<kelvor::common::GrpDirectoryEntry> directory;
    switch (kelvor::common::ReadGrpDirectory(bytes, bytes.size(), &directory)) {
    case kelvor::common::GrpFault::NotAnArchive: report.Problem("'" + path + "' is not a GRP archive"); return false;
    case kelvor::common::GrpFault::ContentsPastEnd:
        report.Problem("'" + path + "' is damaged: its entries run past its end");
        return false;
    case kelvor::common::GrpFault::None: break;
    }
    return kelvor::gamedata::ReadGrp(bytes, entries);
}

// An entry name is written as a file only when it cannot leave the target
// directory or name a directory.
bool SafeFileName(const std::string &name)
{
    // Rejects the empty name, "." and "..", and any name with either slash, so joining the name to
    // the target directory yields a file directly inside it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

int List(const ParsedArgs &args, std::ostream &out, const ToolReport &report)
{
    if (args.positional.size() != 2) return report.Usage("list takes one archive");
    std::vector<GrpEntry> entries;
    if (!Load(args.positional[1], &entries, report)) return 2;
    // Offsets are computed, not read: data is taken to start after a 16-byte header and one
    // 16-byte record per entry, in entry order. With 3 entries, the first offset shown is 64.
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

int Extract(const ParsedArgs &args, std::ostream &out, const ToolReport &report)
{
    if (args.positional.size() < 2) return report.Usage("extract needs an archive");
    fs::path directory = args.Value("-C").value_or(".");
    std::vector<std::string> wanted;
    // Wanted names are upper-cased here and each entry's name below, so matching ignores case.
    for (size_t i = 2; i < args.positional.size(); ++i) wanted.push_back(kelvor::common::AsciiUppered(args.positional[i]));
    const std::string &archive = args.positional[1];
    std::vector<GrpEntry> entries;
    if (!Load(archive, &entries, report)) return 2;
    std::error_code error;
    // A failure here is not reported by itself; writes into the missing directory then fail
    // through the batch callback.
    fs::create_directories(directory, error);
    std::set<std::string> found;
    std::set<std::string> written;
    int status = 0;
    // Entry names come from the archive: a symbolic link standing in the
    // folder under one is replaced by the file, never written through.
    kelvor::platform::AtomicBatch batch(kelvor::platform::Links::Replace,
                                        [&](const std::string &path, const std::string &error) {
                                            if (error.empty()) {
                                                out << path << "\n";
                                            } else {
                                                report.Problem(error);
                                                status = 2;
                                            }
                                        });
    for (const GrpEntry &entry : entries) {
        std::string key = kelvor::common::AsciiUppered(entry.name);
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), key) == wanted.end()) continue;
        // A match is recorded even for a skipped duplicate or unsafe entry, so that name is not
        // also reported as missing.
        found.insert(key);
        // The engine finds the first of two entries with one name: so does extraction.
        if (!written.insert(key).second) continue;
        if (!SafeFileName(entry.name)) {
            report.Problem("entry '" + entry.name + "' is not a plain file name; skipped");
            status = std::max(status, 1);
            continue;
        }
        batch.Add((directory / entry.name).string(), entry.data.data(), entry.data.size());
    }
    // Finish comes before the missing-name check, so write failures seen by the callback are
    // already in status.
    batch.Finish();
    for (const std::string &name : wanted) {
        if (!found.count(name)) {
            report.Problem("no entry '" + name + "' in '" + archive + "'");
            status = std::max(status, 1);
        }
    }
    return status;
}

int Pack(const ParsedArgs &args, std::ostream &out, const ToolReport &report)
{
    if (args.positional.size() < 3) return report.Usage("pack needs an archive and at least one file");
    std::vector<GrpEntry> entries;
    std::set<std::string> names;
    for (size_t i = 2; i < args.positional.size(); ++i) {
        const std::string &path = args.positional[i];
        std::string name = fs::path(path).filename().string();
        // The name is the path's last component; case is folded only for the duplicate test, and
        // the entry keeps its name as spelled.
        if (name.empty() || name.size() > 12)
            return report.Input("'" + path + "': an entry name holds 1 to 12 characters");
        if (!names.insert(kelvor::common::AsciiUppered(name)).second)
            return report.Input("'" + name + "' is named twice (names ignore case)");
        GrpEntry entry{name, {}};
        if (!report.Read(path, &entry.data)) return 2;
        // A size must fit in 32 bits.
        if (entry.data.size() > 0xFFFFFFFFu) return report.Input("'" + path + "' is larger than an entry can be");
        entries.push_back(std::move(entry));
    }
    const std::string &archive = args.positional[1];
    // Every input has already been read, so a bad input leaves an existing archive untouched.
    if (!report.MayReplace(archive, kelvor::common::FileKind::GrpArchive, args.Has("--force"))) return 2;
    if (!report.Write(archive, kelvor::gamedata::WriteGrp(entries))) return 2;
    out << "packed " << entries.size() << " files into " << archive << "\n";
    return 0;
}

}  // namespace

int RunGrp(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport report("kelvor-grp", kUsage, err);
    if (kelvor::tools::WantsHelp(args) || (!args.empty() && args[0] == "help")) {
        out << kUsage;
        return 0;
    }
    if (args.empty()) return report.Usage("no command given");
    const std::string &command = args[0];
    if (command != "list" && command != "extract" && command != "pack")
        return report.Usage("unknown command '" + command + "'");
    std::vector<kelvor::common::OptionSpec> options;
    // Only extract takes -C, with a value, and only pack takes --force; list accepts no options.
    if (command == "extract") options.push_back({"-C", true});
    if (command == "pack") options.push_back({"--force"});
    ParsedArgs parsed;
    std::string problem;
    // Parsing from index 0 keeps the command as positional[0], so the commands count their own
    // arguments from 1.
    if (!report.Parse(args, 0, options, &parsed, &problem)) return report.Usage(problem);
    if (command == "list") return List(parsed, out, report);
    if (command == "extract") return Extract(parsed, out, report);
    return Pack(parsed, out, report);
}

}  // namespace kelvor::tools
