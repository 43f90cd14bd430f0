/*
 * Runs the kelvor-sound command line and sends each command to its own function. import turns a
 * sound file into one VOC block, export turns a VOC back into WAV, and bank packs, lists or
 * extracts RTS banks of VOC sounds. Each command parses its own options and reads its inputs
 * through one shared ToolReport, which also reports problems and returns the exit status. Before
 * writing, each command uses MayReplace to check that an existing output is of the expected kind.
 * The decoding and encoding are done in sound_convert; this file chooses the files, checks them
 * and reports.
 */
#include "sound_tool.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/ascii.h"
#include "gamedata.h"
#include "platform/atomic_file.h"
#include "sound_convert.h"
#include "tool_cli.h"

namespace kelvor::tools::sound {
namespace {

namespace fs = std::filesystem;
using kelvor::common::ParsedArgs;
using kelvor::tools::ToolReport;
using kelvor::tools::ValueOf;
using kelvor::gamedata::RtsSound;
using kelvor::common::FileKind;

// The same text is printed by Run for --help and given to ToolReport for its usage messages.
const char kUsage[] =
    "usage: kelvor-sound import --output FILE.VOC [--rate N] SOUND.wav|.flac|.ogg\n"
    "       kelvor-sound export --output FILE.wav FILE.VOC\n"
    "       kelvor-sound bank pack --output BANK.RTS SOUND.VOC...\n"
    "       kelvor-sound bank list BANK.RTS\n"
    "       kelvor-sound bank extract --output DIR BANK.RTS\n"
    "       kelvor-sound --help\n"
    "\n"
    "import: any sound libsndfile reads (WAV, FLAC, OGG and more), mixed down to\n"
    "mono, resampled to --rate (1000 to 65535; default the source's rate, at most\n"
    "44100), 8-bit unsigned, as one VOC block that stores the rate exactly. A\n"
    "sound longer than one block holds (16,777,203 samples) is refused.\n"
    "export: a VOC sound as an 8-bit mono WAV file at its own rate.\n"
    "bank pack: an RTS bank whose sounds 0, 1, ... are the VOC files in the order\n"
    "given, each named after its file (at most 8 characters, upper case).\n"
    "bank list: each sound's number, name, size, rate and length.\n"
    "bank extract: each sound as DIR/NAME.voc (DIR/soundNNN.voc when its name\n"
    "cannot be a file name or is taken).\n"
    "\n"
    "An output that exists and is of another kind (a VOC file that is not a VOC\n"
    "sound, a bank that is not an RTS bank) is left alone unless --force is given.\n"
    "\n"
    "exit status: 0 done, 1 problems found, 2 unusable input or command line.\n";

// Decodes the sound and encodes the VOC before the output is touched, so a refused sound leaves an
// existing file as it was. A reason from either step ends up in the same message.
int Import(const std::vector<std::string> &args, std::ostream &out, const ToolReport &report)
{
    ParsedArgs line;
    std::string problem;
    // Options are parsed from index 1, past the word "import" itself.
    if (!report.Parse(args, 1, {{"--output", true}, {"--rate", true}, {"--force"}}, &line, &problem))
        return report.Usage(problem);
    if (!line.Has("--output") || line.positional.size() != 1)
        return report.Usage("import takes --output FILE.VOC and one sound file");
    int64_t rate = 0;
    // The default of 0 tells DecodeSound to keep the source's rate, capped at 44100. For example,
    // a 48000 Hz source given without --rate becomes 44100 Hz.
    if (!line.Number("--rate", kMinRate, kMaxRate, 0, &rate, &problem)) return report.Usage(problem);
    const std::string &source = line.positional[0];
    std::vector<uint8_t> bytes;
    if (!report.Read(source, &bytes)) return 2;
    Pcm8 sound;
    std::vector<uint8_t> voc;
    std::string reason;
    if (!DecodeSound(bytes, static_cast<int>(rate), &sound, &reason) || !EncodeVoc(sound, &voc, &reason))
        return report.Input("'" + source + "' cannot be used: " + reason);
    std::string output = ValueOf(line, "--output");
    // An existing output that is not a VOC sound stops the write unless --force is given.
    if (!report.MayReplace(output, FileKind::VocSound, line.Has("--force")) || !report.Write(output, voc)) return 2;
    out << output << ": " << sound.samples.size() << " samples at " << sound.rate << " Hz\n";
    return 0;
}

// The input must pass IsOfKind as a VOC sound before DecodeVoc runs. The WAV is written at the
// VOC's own rate.
int Export(const std::vector<std::string> &args, std::ostream &out, const ToolReport &report)
{
    ParsedArgs line;
    std::string problem;
    if (!report.Parse(args, 1, {{"--output", true}, {"--force"}}, &line, &problem)) return report.Usage(problem);
    if (!line.Has("--output") || line.positional.size() != 1)
        return report.Usage("export takes --output FILE.wav and one VOC file");
    const std::string &source = line.positional[0];
    std::vector<uint8_t> bytes, wav;
    if (!report.Read(source, &bytes) || !report.IsOfKind(source, bytes, FileKind::VocSound)) return 2;
    Pcm8 sound;
    std::string reason;
    if (!DecodeVoc(bytes, &sound, &reason)) return report.Input("'" + source + "' cannot be used: " + reason);
    if (!EncodeWav(sound, &wav, &reason)) return report.Input(reason);
    std::string output = ValueOf(line, "--output");
    if (!report.MayReplace(output, FileKind::WaveSound, line.Has("--force")) || !report.Write(output, wav)) return 2;
    out << output << ": " << sound.samples.size() << " samples at " << sound.rate << " Hz\n";
    return 0;
}

// Requires at least two entries because Bank drops the first and the last. With fewer, the range
// begin()+1 to end()-1 would not be valid. Two entries give an empty list of sounds.
bool LoadBank(const std::string &path, std::vector<RtsSound> *entries, const ToolReport &report)
{
    std::vector<uint8_t> bytes;
    if (!report.Read(path, &bytes) || !report.IsOfKind(path, bytes, FileKind::RtsBank)) return false;
    std::string reason;
    if (!kelvor::gamedata::ReadRts(bytes, entries, &reason)) {
        report.Problem("'" + path + "' is not a usable RTS bank: " + reason);
        return false;
    }
    if (entries->size() < 2) {
        report.Problem("'" + path + "' is not a usable RTS bank: it has fewer than the two entries around its sounds");
        return false;
    }
    return true;
}

// Takes the file's stem, cuts it to 8 characters and upper-cases it. For example,
// "sfx/Explosion.voc" becomes "EXPLOSIO".
std::string BankName(const std::string &path)
{
    return kelvor::common::AsciiUppered(fs::path(path).stem().string().substr(0, 8));
}

int Bank(const std::vector<std::string> &args, std::ostream &out, const ToolReport &report)
{
    // The subcommand is args[1], so options are parsed from index 2.
    if (args.size() < 2 || (args[1] != "pack" && args[1] != "list" && args[1] != "extract"))
        return report.Usage("bank takes pack, list or extract");
    const std::string &command = args[1];
    ParsedArgs line;
    std::string problem;
    std::vector<kelvor::common::OptionSpec> options;
    // list takes no options; only pack and extract accept --output and --force.
    if (command != "list") options.insert(options.end(), {{"--output", true}, {"--force"}});
    if (!report.Parse(args, 2, options, &line, &problem)) return report.Usage(problem);

    if (command == "pack") {
        if (!line.Has("--output") || line.positional.empty())
            return report.Usage("bank pack takes --output BANK.RTS and at least one VOC file");
        std::vector<RtsSound> sounds;
        // Every file is read and checked as a playable VOC before the bank is written, so one bad
        // file stops the pack with nothing written. The bank stores each file's own bytes; the
        // decoded copy is only used for the check.
        for (const std::string &path : line.positional) {
            RtsSound sound{BankName(path), {}};
            if (!report.Read(path, &sound.data) || !report.IsOfKind(path, sound.data, FileKind::VocSound)) return 2;
            Pcm8 decoded;
            std::string reason;
            if (!DecodeVoc(sound.data, &decoded, &reason))
                return report.Input("'" + path + "' cannot be used: " + reason);
            sounds.push_back(std::move(sound));
        }
        std::string output = ValueOf(line, "--output");
        if (!report.MayReplace(output, FileKind::RtsBank, line.Has("--force")) ||
            !report.Write(output, kelvor::gamedata::WriteRts(sounds)))
            return 2;
        out << output << ": " << sounds.size() << " sounds\n";
        return 0;
    }

    if (line.positional.size() != 1) return report.Usage("bank " + command + " takes one RTS bank");
    if (command == "extract" && !line.Has("--output")) return report.Usage("bank extract takes --output DIR");
    const std::string &bank = line.positional[0];
    std::vector<RtsSound> entries;
    if (!LoadBank(bank, &entries, report)) return 2;
    // The first and last directory entries only frame the playable sounds.
    std::vector<RtsSound> sounds(std::make_move_iterator(entries.begin() + 1), std::make_move_iterator(entries.end() - 1));
    int status = 0;

    if (command == "list") {
        // Numbers count from 0, starting after the leading framing entry. An unplayable sound sets
        // status 1, but the listing goes on to the end.
        for (size_t k = 0; k < sounds.size(); ++k) {
            Pcm8 decoded;
            std::string reason;
            char row[96];
            // A name longer than 8 characters widens its column instead of being cut.
            std::snprintf(row, sizeof row, "%4zu  %-8s  %8zu bytes  ", k, sounds[k].name.c_str(), sounds[k].data.size());
            out << row;
            if (DecodeVoc(sounds[k].data, &decoded, &reason)) {
                out << decoded.rate << " Hz, " << decoded.samples.size() << " samples\n";
            } else {
                out << "not playable: " << reason << "\n";
                status = 1;
            }
        }
        out << bank << ": " << sounds.size() << " sounds\n";
        return status;
    }

    fs::path dir = ValueOf(line, "--output");
    std::error_code code;
    // An error here is ignored on its own; is_directory decides whether extraction can go on.
    fs::create_directories(dir, code);
    if (!fs::is_directory(dir, code)) return report.Input("cannot make the folder '" + dir.string() + "'");
    // Holds the lower-cased file names already taken, so "BOOM.voc" and "boom.voc" count as the
    // same file. The second one falls back to a numbered name.
    std::set<std::string> used;
    // Names come from the bank: a symbolic link standing in the folder under
    // one is replaced by the file, never written through.
    kelvor::platform::AtomicBatch batch(kelvor::platform::Links::Replace,
                                        [&](const std::string &, const std::string &error) {
                                            // Each file that fails is reported, and status is set
                                            // to 2. The check on status waits until the whole
                                            // batch is finished.
                                            if (!error.empty()) report.Problem(error), status = 2;
                                        });
    // Every file's name first: a file in the way is found before any is written.
    std::vector<std::string> paths;
    // A name is unusable if it is empty, is "." or "..", or contains a slash or backslash. Such a
    // name, or one already taken, is replaced by its number; for example, the sound at k = 7
    // becomes sound007.voc.
    for (size_t k = 0; k < sounds.size(); ++k) {
        std::string name = sounds[k].name;
        bool usable = !name.empty() && name != "." && name != ".." &&
                      name.find_first_of("/\\") == std::string::npos;
        std::string file = usable ? name + ".voc" : "";
        if (file.empty() || !used.insert(kelvor::common::AsciiLowered(file)).second) {
            char numbered[32];
            std::snprintf(numbered, sizeof numbered, "sound%03zu.voc", k);
            file = numbered;
        }
        paths.push_back((dir / file).string());
        // A link in the way is replaced itself (what it names is kept), so
        // only a file of another kind stops the extraction.
        if (!fs::is_symlink(paths.back(), code) && !report.MayReplace(paths.back(), FileKind::VocSound, line.Has("--force")))
            return 2;
    }
    // Files are added in bank order and written together when Finish is called, after every path
    // has passed the checks above.
    for (size_t k = 0; k < sounds.size(); ++k) batch.Add(paths[k], sounds[k].data.data(), sounds[k].data.size());
    batch.Finish();
    if (status != 0) return status;
    out << dir.string() << ": " << sounds.size() << " sounds written\n";
    return 0;
}

}  // namespace

// Help is checked before the command word, so --help works with any command.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    ToolReport report("kelvor-sound", kUsage, err);
    if (kelvor::tools::WantsHelp(args)) {
        out << kUsage;
        return 0;
    }
    // An empty line and an unknown command both give the usage status.
    if (args.empty()) return report.Usage("no command given");
    if (args[0] == "import") return Import(args, out, report);
    if (args[0] == "export") return Export(args, out, report);
    if (args[0] == "bank") return Bank(args, out, report);
    return report.Usage("unknown command '" + args[0] + "'");
}

}  // namespace kelvor::tools::sound
