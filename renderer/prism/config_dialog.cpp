// The configuration dialog on a text terminal: the same settings, lists and
// texts as the renderer's configuration window, chosen by number.
#include <cctype>
#include <cstring>
#include <string>

#include "common/ascii.h"
#include "config.h"

namespace kelvor::prism {
namespace {

// Printed as the heading of every redraw of the options screen.
constexpr const char *kDialogTitle = "Vantrel OpenGL Renderer Configuration";

// Reads one line without its end; false at the end of input.
bool ReadLine(std::FILE *in, std::string &line)
{
    // Reading stops at '\n' or at the end of input. Carriage returns are dropped, so "1\r\n" reads
    // as "1". Characters past the 256th are discarded, but the rest of the line is still consumed,
    // so the next read starts on a fresh line.
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c != '\r' && line.size() < 256) line.push_back(static_cast<char>(c));
    }
    // `any` tells an empty line (Enter alone, true) from an end of input with nothing read
    // (false). A last line without '\n' still returns true.
    return any;
}

// Removes leading and trailing whitespace; an all-space text gives an empty string once first
// meets last.
std::string Trimmed(const std::string &text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// True for the one-letter shortcut or the whole word, both ignoring ASCII case. With "OK" and "o",
// the answers "O", "o", "ok" and "OK" match, and "okay" does not.
bool Is(const std::string &answer, const char *word, const char *letter)
{
    // Only letter[0] is compared. The length check keeps an answer such as "oo" from matching
    // here.
    if (answer.size() == std::strlen(letter) && kelvor::common::AsciiLower(answer[0]) == letter[0]) return true;
    return kelvor::common::AsciiEqualIgnoringCase(answer, word);
}

// A whole number from 1 to `count`, or 0.
int Choice(const std::string &answer, int count)
{
    // More than three characters is refused before the digits are summed, so value stays below
    // 1000.
    if (answer.empty() || answer.size() > 3) return 0;
    int value = 0;
    for (char c : answer) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        value = value * 10 + (c - '0');
    }
    // Leading zeros pass: with count 4, "03" gives 3, while "0", "5" and "1a" give 0.
    return value >= 1 && value <= count ? value : 0;
}

// Indexes the tables directly, so the indices must already be in range; RunConfigDialog ensures
// this before its first call.
void ShowDialog(const RendererConfig &config, std::FILE *out)
{
    std::fprintf(out, "\n%s\n\nOptions\n", kDialogTitle);
    std::fprintf(out, "  1  Resolution:        %s\n", kResolutions[config.resolution].text);
    std::fprintf(out, "  2  Viewing Distance:  %s\n", kViewDistances[config.viewDistance].text);
    std::fprintf(out, "  3  [%c] Full Screen\n", config.fullScreen ? 'x' : ' ');
    std::fprintf(out, "  4  [%c] Mip-Mapping\n", config.mipMapping ? 'x' : ' ');
    std::fprintf(out, "\nO  OK (Enter)    C  Cancel\nChoice: ");
    // Flushed because the prompt ends without a newline and the next step blocks on input.
    std::fflush(out);
}

// Shows a list and returns the index chosen, or `current` when the answer is
// not one of its numbers. False at the end of input.
bool ChooseFromList(const char *label, const char *const *texts, int count, int current,
                    std::FILE *in, std::FILE *out, int &chosen)
{
    std::fprintf(out, "\n%s\n", label);
    // The current entry gets "*" after its one-based number: with current 1, the second line
    // starts "  2*".
    for (int i = 0; i < count; ++i)
        std::fprintf(out, "  %d%s %s\n", i + 1, i == current ? "*" : " ", texts[i]);
    std::fprintf(out, "Number: ");
    std::fflush(out);
    std::string line;
    if (!ReadLine(in, line)) return false;
    int value = Choice(Trimmed(line), count);
    // An empty, non-numeric or out-of-range answer keeps `current`; a valid number n becomes index
    // n - 1.
    chosen = value ? value - 1 : current;
    return true;
}

}  // namespace

// Returns true for OK (an empty line included) and false for Cancel or for end of input at any
// prompt. Changes are made to `config` as the user goes, so they are still in the record after a
// false return; ConfigureWith does not save them then.
bool RunConfigDialog(RendererConfig &config, std::FILE *in, std::FILE *out)
{
    // The controls show the record as loaded; indices are valid after a load.
    if (config.resolution < 0 || config.resolution >= kResolutionCount) config.resolution = 0;
    // Out-of-range indices fall back to the first entry so the tables can be indexed. The flags
    // become exactly 0 or 1, so the toggles and the [x] marks agree.
    if (config.viewDistance < 0 || config.viewDistance >= kViewDistanceCount) config.viewDistance = 0;
    config.fullScreen = config.fullScreen ? 1 : 0;
    config.mipMapping = config.mipMapping ? 1 : 0;

    // The lists take plain text pointers, so the texts are copied out of the tables once, before
    // the loop.
    const char *resolutionTexts[kResolutionCount];
    for (int i = 0; i < kResolutionCount; ++i) resolutionTexts[i] = kResolutions[i].text;
    const char *distanceTexts[kViewDistanceCount];
    for (int i = 0; i < kViewDistanceCount; ++i) distanceTexts[i] = kViewDistances[i].text;

    std::string line;
    for (;;) {
        ShowDialog(config, out);
        if (!ReadLine(in, line)) return false;
        std::string answer = Trimmed(line);
        // An empty answer means OK, as the "(Enter)" hint says. OK and Cancel are tested before
        // any number.
        if (answer.empty() || Is(answer, "OK", "o")) return true;
        if (Is(answer, "Cancel", "c")) return false;
        // Only 1 to 4 reach a case. Any other answer prints the hint, and the loop redraws.
        switch (Choice(answer, 4)) {
        case 1:
            // The same field is both current and chosen, so an answer that is not a list number
            // leaves it as it was. End of input inside the list ends the whole dialog as Cancel
            // does.
            if (!ChooseFromList("Resolution:", resolutionTexts, kResolutionCount, config.resolution,
                                in, out, config.resolution))
                return false;
            break;
        case 2:
            if (!ChooseFromList("Viewing Distance:", distanceTexts, kViewDistanceCount,
                                config.viewDistance, in, out, config.viewDistance))
                return false;
            break;
        case 3:
            config.fullScreen = config.fullScreen ? 0 : 1;
            break;
        case 4:
            config.mipMapping = config.mipMapping ? 0 : 1;
            break;
        default:
            std::fprintf(out, "Choose 1 to 4, O or C.\n");
            break;
        }
    }
}

// Returns 1 only when the dialog ends with OK and the save succeeds. Cancel, end of input or a
// failed save return 0, and a failed save first prints the reason it reports.
int32_t ConfigureWith(std::FILE *in, std::FILE *out)
{
    LoadConfig();
    if (!RunConfigDialog(EditableConfig(), in, out)) return 0;
    std::string error;
    if (SaveConfig(&error)) return 1;
    std::fprintf(out, "The settings were not saved: %s\n", error.c_str());
    return 0;
}

}  // namespace kelvor::prism
