// kelvor-con: compiles a game script the way the engine does, reports what
// every table received and where each problem is, and assembles actors into
// bytecode with their listing.
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "common/args.h"
#include "frame/archive.h"
#include "kelvor.h"
#include "script/assembler.h"
#include "script/compiler.h"
#include "script_lint.h"
#include "tool_cli.h"

namespace {

const char kUsage[] =
    "usage: kelvor-con [options] compile SCRIPT\n"
    "       kelvor-con [options] assemble SCRIPT ACTOR|all\n"
    "       kelvor-con --help\n"
    "\n"
    "Compiles a script (and the files it includes) into a fresh script record and\n"
    "reports how many entries each table received, then every problem with its\n"
    "file and line: unknown words (the errors the engine counts), includes that\n"
    "were not compiled, entries dropped from full tables and shortened words.\n"
    "Then it reads every actor and state body the way the assembler does and\n"
    "warns about what the assembler passes over in silence: unknown or misspelt\n"
    "words, words it reads as another command, operands that are neither defines\n"
    "nor numbers, braces that do not balance and state calls that do nothing.\n"
    "'assemble' also turns actor number ACTOR (counted from 0), or every actor,\n"
    "into bytecode and prints its listing.\n"
    "\n"
    "Scripts are looked up like the engine does: the second search directory,\n"
    "then the archive, then the file as given.\n"
    "\n"
    "options:\n"
    "  --grp FILE         the main GRP archive to look in\n"
    "  --search-dir DIR   the second search directory (a prefix: end it with '/')\n"
    "  --mode N           the compiler mode (2: game start-up takes 30 values)\n"
    "  --bytes            with 'assemble', also print the program's bytes\n"
    "  --help             show this text\n"
    "\n"
    "exit status: 0 for a clean compile, 1 when errors were counted or a body\n"
    "drew a warning, 2 when the script cannot be opened or the arguments are\n"
    "wrong.\n";

// At most this many findings are kept in memory to be printed after the
// counts; the rest wait in a temporary file, so memory does not grow with
// their number (a script of nothing but unknown words has one for every two
// bytes).
constexpr size_t kKeptFindings = 10000;

// Collects the compiler's findings in order, as the lines to print.
class Findings : public kelvor::engine::script::CompileObserver {
public:
    Findings() = default;
    Findings(const Findings &) = delete;
    Findings &operator=(const Findings &) = delete;
    ~Findings()
    {
        if (spool_) std::fclose(spool_);
    }

    size_t count = 0;  // all of them
    size_t lost = 0;   // those that found no room in the temporary file

    // Prints every finding kept, in the order found. False when some of them
    // found no room in the temporary file.
    bool Print(std::FILE *out)
    {
        for (const std::string &line : lines_) std::fprintf(out, "%s\n", line.c_str());
        if (!spool_) return lost == 0;
        if (std::fflush(spool_) != 0 || std::ferror(spool_)) lost = count - lines_.size();
        std::rewind(spool_);
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, spool_)) > 0;) std::fwrite(buffer, 1, n, out);
        return lost == 0;
    }

    void UnknownWord(const char *file, int32_t line, const char *word) override
    {
        Add(file, line, "error: unknown word '" + std::string(word) + "'");
    }
    void IncludeRefused(const char *file, int32_t line, const char *name, const char *reason) override
    {
        Add(file, line, "error: include '" + std::string(name) + "' " + reason);
    }
    void TableFull(const char *file, int32_t line, const char *table) override
    {
        Add(file, line, std::string("warning: ") + table + " table is full; entry dropped");
    }
    void Shortened(const char *file, int32_t line, const char *what) override
    {
        std::string limit = std::strcmp(what, "body") == 0 ? "12287" : "255";
        Add(file, line, std::string("warning: ") + what + " longer than " + limit + " characters was shortened");
    }
    void BodyStored(const char *file, int32_t line, bool state, int32_t index) override
    {
        std::vector<kelvor::tools::con::BodyPlace> &places = state ? states : actors;
        if (index >= 0 && static_cast<size_t>(index) >= places.size()) places.resize(static_cast<size_t>(index) + 1);
        if (index >= 0) places[static_cast<size_t>(index)] = {file, line};
    }

    std::vector<kelvor::tools::con::BodyPlace> actors, states;

private:
    void Add(const char *file, int32_t line, const std::string &message)
    {
        ++count;
        std::string text = std::string(file) + ":" + std::to_string(line) + ": " + message;
        if (lines_.size() < kKeptFindings) {
            lines_.push_back(std::move(text));
            return;
        }
        if (!spool_ && lost == 0) spool_ = std::tmpfile();
        if (!spool_ || std::fprintf(spool_, "%s\n", text.c_str()) < 0) ++lost;
    }

    std::vector<std::string> lines_;  // the first kKeptFindings
    std::FILE *spool_ = nullptr;      // the rest
};

int Usage(const std::string &problem)
{
    std::fprintf(stderr, "kelvor-con: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

// A file given on the command line that exists must be a regular file: a
// folder, a pipe or a device is refused before anything opens it (opening a
// pipe would wait for a writer, reading a device might never end).
bool UsableFile(const std::string &path, bool mustExist)
{
    std::error_code error;
    auto type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::regular) return true;
    if (type == std::filesystem::file_type::not_found && !mustExist) return true;
    if (type == std::filesystem::file_type::not_found)
        std::fprintf(stderr, "kelvor-con: cannot open '%s': No such file or directory\n", path.c_str());
    else if (type == std::filesystem::file_type::directory)
        std::fprintf(stderr, "kelvor-con: '%s' is a folder, not a regular file\n", path.c_str());
    else
        std::fprintf(stderr, "kelvor-con: '%s' is not a regular file\n", path.c_str());
    return false;
}

void PrintCounts(const ConscriptContext &context)
{
    struct Row {
        const char *name;
        int32_t count;
        int32_t capacity;
    } rows[] = {
        {"defines", context.defineCount, 1536},
        {"quotes", context.quoteCount, 128},
        {"sounds", context.soundCount, 400},
        {"volume names", context.volumeNameCount, 10},
        {"levels", context.levelCount, 50},
        {"skill names", context.skillNameCount, 10},
        {"music lists", context.musicListCount, 5},
        {"actors", context.actorCount, 240},
        {"states", context.stateCount, 190},
    };
    for (const Row &row : rows) std::printf("  %-14s %5d / %d\n", row.name, row.count, row.capacity);
    std::printf("  %-14s %s\n", "game start-up", context.startupSet ? "set" : "not set");
}

bool AssembleOne(const ConscriptContext &context, int32_t actor, bool bytes)
{
    std::vector<uint8_t> program(kelvor::engine::script::kMaxProgramLength + 8, 0);
    kelvor::engine::script::AssembleResult result;
    std::printf("\nactor %d (tile %d, value %d): ", actor, context.actors[actor].tile, context.actors[actor].value);
    if (!kelvor::engine::script::AssembleActor(actor, program.data(), kelvor::engine::script::kMaxProgramLength, &result)) {
        std::printf("the program does not fit in %d bytes\n", kelvor::engine::script::kMaxProgramLength);
        return false;
    }
    std::printf("%d bytes, %d pending blocks\n", result.length, result.pendingBlocks);
    if (bytes) {
        for (int32_t i = 0; i < result.length; ++i)
            std::printf("%02X%s", program[i], (i % 16 == 15 || i + 1 == result.length) ? "\n" : " ");
    }
    // Every listed line is at most 35 characters and one byte of program.
    std::vector<char> listing(static_cast<size_t>(result.length) * 36 + 1);
    KELVOR_CONVM_Disassemble(listing.data(), program.data(), 0, result.length);
    std::fputs(listing.data(), stdout);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // A file size limit makes a write fail with its message; SIGINT and
    // SIGTERM remove the temporary file of a write in progress.
    kelvor::platform::InstallWriteSignalHandling();
    std::vector<std::string> args(argv + 1, argv + argc);
    kelvor::common::ParsedArgs options;
    std::string problem;
    if (!kelvor::common::ParseArgs(args,
                                   {{"--grp", true}, {"--search-dir", true}, {"--mode", true}, {"--bytes", false},
                                    {"--help", false}, {"-h", false}},
                                   &options, &problem))
        return Usage(problem);
    if (options.Has("--help") || options.Has("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    int64_t mode = 0;
    if (!options.Number("--mode", INT32_MIN, INT32_MAX, 0, &mode, &problem)) return Usage(problem);
    const std::vector<std::string> &arguments = options.positional;
    if (arguments.empty()) return Usage("no command given");
    const std::string &command = arguments[0];
    bool assemble = command == "assemble";
    if (command != "compile" && !assemble) return Usage("unknown command '" + command + "'");
    if (arguments.size() != (assemble ? 3u : 2u)) return Usage("wrong number of arguments");
    const char *script = arguments[1].c_str();
    int64_t actor = -1;
    if (assemble && arguments[2] != "all" && !kelvor::common::ParseWholeNumber(arguments[2], 0, INT32_MAX, &actor))
        return Usage("ACTOR is a number from 0 or 'all', not '" + arguments[2] + "'");

    // The script may also come from the archive or the search directory, so
    // only a script found as given is checked here.
    std::optional<std::string> grp = options.Value("--grp");
    if ((grp && !UsableFile(*grp, true)) || !UsableFile(script, false)) return 2;
    if (grp && !kelvor::tools::FileIsKind(*grp, kelvor::common::FileKind::GrpArchive)) {
        std::fprintf(stderr, "kelvor-con: '%s' is not a GRP archive\n", grp->c_str());
        return 2;
    }
    if (grp && !kelvor::engine::archive::OpenMainArchive(grp->c_str())) {
        std::fprintf(stderr, "kelvor-con: cannot open the archive '%s'\n", grp->c_str());
        return 2;
    }
    if (auto searchDir = options.Value("--search-dir")) KELVOR_GRPMANAGER_SetSecondSearchDir(searchDir->c_str());
    KELVOR_CONSCRIPT_SetCompilerMode(static_cast<int32_t>(mode));

    auto context = std::make_unique<ConscriptContext>();  // zero-filled, as a host does
    Findings findings;
    int32_t errors = kelvor::engine::script::Compile(script, context.get(), &findings);
    if (errors < 0) {
        std::fprintf(stderr, "kelvor-con: cannot open the script '%s'\n", script);
        return 2;
    }
    std::printf("%s: %d error%s\n", script, errors, errors == 1 ? "" : "s");
    PrintCounts(*context);
    if (!findings.Print(stdout))
        std::fprintf(stderr, "kelvor-con: not all of the %zu findings could be kept in a temporary file; some are missing\n",
                     findings.count);
    std::vector<kelvor::tools::con::Warning> warnings =
        kelvor::tools::con::CheckBodies(*context, findings.actors, findings.states);
    for (const kelvor::tools::con::Warning &w : warnings)
        std::printf("%s:%d: warning: %s\n", w.file.c_str(), w.line, w.message.c_str());
    if (!warnings.empty())
        std::printf("%s: %zu warning%s in actor and state bodies\n", script, warnings.size(),
                    warnings.size() == 1 ? "" : "s");

    if (assemble) {
        KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
        int32_t first = 0, last = context->actorCount - 1;
        if (actor >= 0) {
            if (actor >= context->actorCount) {
                std::fprintf(stderr, "kelvor-con: no actor %s (the script has %d)\n", arguments[2].c_str(),
                             context->actorCount);
                return 2;
            }
            first = last = static_cast<int32_t>(actor);
        }
        for (int32_t which = first; which <= last; ++which) AssembleOne(*context, which, options.Has("--bytes"));
    }
    return errors == 0 && warnings.empty() ? 0 : 1;
}
