/*
 * Implements the plumbing the kelvor-* tools share. ToolMain installs the atomic writer's signal
 * handling, passes the arguments after the program name to the tool's run function with the
 * standard streams, and turns an out-of-memory exception into a one-line message and status 2.
 * ToolReport prefixes each message with the program name on its error stream, and wraps reading,
 * kind checks and atomic writing so that each failure is reported once and comes back as false.
 * lastInput is the only shared state: Read and NoteInput set it, and ToolMain's handler reads it.
 */
#include "tool_cli.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>

#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/read_file.h"

namespace kelvor::tools {
namespace {

// Kept at file scope so the bad_alloc handler can still name the file after the stack has unwound;
// it stays empty until the first read, and the message then says "the command line".
std::string lastInput;

}  // namespace

void NoteInput(const std::string &path) { lastInput = path; }

int ToolMain(const char *program, int (*run)(const std::vector<std::string> &, std::ostream &, std::ostream &),
             int argc, char **argv)
{
    kelvor::platform::InstallWriteSignalHandling();
    try {
        // argv[0] is left out of the arguments. Only bad_alloc is caught; any other exception
        // leaves ToolMain.
        return run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (const std::bad_alloc &) {
        // Whatever was being built is gone with the stack; this message needs
        // no more memory than its own few bytes.
        std::cout.flush();
        std::fprintf(stderr, "%s: out of memory reading '%s'\n", program,
                     lastInput.empty() ? "the command line" : lastInput.c_str());
        return 2;
    }
}

int ToolReport::Usage(const std::string &problem) const
{
    // The usage text follows a blank line after the problem; status 2 is the same one Input
    // returns.
    err_ << program_ << ": " << problem << "\n\n" << usage_;
    return 2;
}

int ToolReport::Input(const std::string &message) const
{
    Problem(message);
    return 2;
}

void ToolReport::Problem(const std::string &message) const { err_ << program_ << ": " << message << "\n"; }

bool ToolReport::Read(const std::string &path, std::vector<uint8_t> *bytes) const
{
    std::string error;
    // Noted before the read starts, so running out of memory while reading this file still names
    // it.
    NoteInput(path);
    if (kelvor::platform::ReadRegularFile(path, bytes, &error)) return true;
    Problem(error);
    return false;
}

bool ToolReport::MayReplace(const std::string &path, kelvor::common::FileKind kind, bool force) const
{
    std::error_code error;
    // Checks run in order: force skips everything; a path that is missing, or whose status cannot
    // be read, counts as not a regular file and may be replaced; only an existing regular file is
    // opened to judge its kind.
    if (force || !std::filesystem::is_regular_file(path, error) || FileIsKind(path, kind)) return true;
    Problem("'" + path + "' exists and is not " + kelvor::common::KindName(kind) +
            "; not replaced (--force replaces it)");
    return false;
}

bool ToolReport::IsOfKind(const std::string &path, const std::vector<uint8_t> &bytes,
                          kelvor::common::FileKind kind) const
{
    if (kelvor::common::IsKind(kind, bytes, bytes.size())) return true;
    Problem("'" + path + "' is not " + std::string(kelvor::common::KindName(kind)));
    return false;
}

bool ToolReport::Write(const std::string &path, const std::vector<uint8_t> &bytes) const
{
    std::string error;
    if (kelvor::platform::WriteFileAtomic(path, bytes.data(), bytes.size(), &error)) return true;
    Problem(error);
    return false;
}

bool ToolReport::Parse(const std::vector<std::string> &args, size_t from, std::vector<kelvor::common::OptionSpec> options,
                       kelvor::common::ParsedArgs *parsed, std::string *problem) const
{
    options.push_back({"--help"});
    // from is clamped to the argument count, so a from past the end gives an empty list instead of
    // an iterator past the end.
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(std::min(from, args.size())), args.end());
    return kelvor::common::ParseArgs(rest, options, parsed, problem);
}

bool FileIsKind(const std::string &path, kelvor::common::FileKind kind)
{
    kelvor::platform::FileIdentity identity;
    FILE *file = kelvor::platform::OpenRegularFile(path.c_str(), &identity);
    if (!file) return false;
    // Only min(size, kHeadBytes) bytes are read; a 10-byte file gives a 10-byte head, and IsKind
    // still receives the full size.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(identity.size, kelvor::common::kHeadBytes)));
    bool read = kelvor::platform::ReadAt(file, 0, head.data(), head.size());
    std::fclose(file);
    return read && kelvor::common::IsKind(kind, head, identity.size);
}

bool WantsHelp(const std::vector<std::string> &args)
{
    // --help counts anywhere, but -h only as the first argument.
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           (!args.empty() && args[0] == "-h");
}

std::string ValueOf(const kelvor::common::ParsedArgs &parsed, const std::string &option)
{
    // A missing option and one given an empty value both give "".
    return parsed.Value(option).value_or("");
}

}  // namespace kelvor::tools
