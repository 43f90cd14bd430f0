// What every kelvor-* tool built on a Run(args, out, err) library shares:
// reporting problems with the right exit status, reading whole input files
// with a message that names them, and writing outputs atomically.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/args.h"
#include "common/file_kinds.h"

namespace kelvor::tools {

class ToolReport {
public:
    // program: "kelvor-art"; usage: the whole usage text.
    ToolReport(const char *program, const char *usage, std::ostream &err) : program_(program), usage_(usage), err_(err) {}

    // A command line that is not understood: the problem and the usage text; 2.
    int Usage(const std::string &problem) const;
    // Input that cannot be used (the message names the file and the fault); 2.
    int Input(const std::string &message) const;
    // A problem worth reporting that does not stop the run.
    void Problem(const std::string &message) const;

    // Reads a whole regular file; false (reported) when it is missing, a
    // folder, a pipe, a device or unreadable.
    bool Read(const std::string &path, std::vector<uint8_t> *bytes) const;
    // Reads a whole file as Read does and decodes it with
    // decode(bytes, &reason); bytes that do not decode are reported as
    // "'PATH' FAULT: REASON". False (reported) on either failure.
    template <typename Decode>
    bool ReadAs(const std::string &path, const char *fault, Decode decode) const
    {
        std::vector<uint8_t> bytes;
        if (!Read(path, &bytes)) return false;
        std::string reason;
        if (decode(bytes, &reason)) return true;
        Problem("'" + path + "' " + fault + ": " + reason);
        return false;
    }
    // Before an output of `kind` replaces `path`: true when nothing is there,
    // a file of that kind is, or `force` is set; else false, reported as
    // "'PATH' exists and is not a GRP archive; not replaced (--force
    // replaces it)". Something that is not a regular file (a folder) is left
    // for Write to report.
    bool MayReplace(const std::string &path, kelvor::common::FileKind kind, bool force) const;
    // True when the bytes of the file at `path` are of the kind; else false,
    // reported as "'PATH' is not an ART file".
    bool IsOfKind(const std::string &path, const std::vector<uint8_t> &bytes, kelvor::common::FileKind kind) const;

    // Replaces the file only once its new contents are complete; false
    // (reported) on any failure, which leaves the old file as it was.
    bool Write(const std::string &path, const std::vector<uint8_t> &bytes) const;

    // Parses the arguments from position `from` on (after the command words);
    // --help is always accepted.
    bool Parse(const std::vector<std::string> &args, size_t from, std::vector<kelvor::common::OptionSpec> options,
               kelvor::common::ParsedArgs *parsed, std::string *problem) const;

private:
    const char *program_;
    const char *usage_;
    std::ostream &err_;
};

// True when the regular file at path is of the kind, judged from its first
// kelvor::common::kHeadBytes and its length; false too when it cannot be read.
bool FileIsKind(const std::string &path, kelvor::common::FileKind kind);

// The main() of a kelvor-* tool: sets up the signal handling of the atomic
// writer (platform/atomic_file.h: SIGXFSZ ignored, temporary files removed on
// SIGINT and SIGTERM), then runs the command line. Running out of memory ends
// the tool with "PROGRAM: out of memory reading 'FILE'" (FILE the input read
// last) and status 2 instead of an abort.
int ToolMain(const char *program, int (*run)(const std::vector<std::string> &, std::ostream &, std::ostream &),
             int argc, char **argv);

// Notes the input file being read, for the out-of-memory message of ToolMain
// (ToolReport::Read notes its files itself).
void NoteInput(const std::string &path);

// True when any argument asks for the usage text.
bool WantsHelp(const std::vector<std::string> &args);

// The option's value, or an empty text when it was not given.
std::string ValueOf(const kelvor::common::ParsedArgs &parsed, const std::string &option);

}  // namespace kelvor::tools
