/*
 * Turns command-line words into counted flags, option values and positional words, and reads
 * option values back, as text or as bounded whole numbers. ParseArgs fills a ParsedArgs from the
 * words and a list of OptionSpec. Value then looks an option up, and Number parses it through
 * ParseWholeNumber or gives the fallback when the option is absent.
 */
#include "common/args.h"

#include <charconv>

namespace kelvor::common {

bool ParseWholeNumber(std::string_view text, int64_t minimum, int64_t maximum, int64_t *value)
{
    if (text.empty()) return false;
    // A leading minus is allowed only when minimum is negative, and a lone "-" is refused. With
    // minimum 0, "-3" fails at the next line.
    size_t digits = text[0] == '-' ? 1 : 0;
    if (digits == text.size() || (digits == 1 && minimum >= 0)) return false;
    // Only ASCII digits may follow, so "+5", " 5" and "1e3" are refused before from_chars sees
    // them.
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    int64_t number = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars fails on text past the int64 range, such as twenty nines, so it cannot wrap.
    // *value is written only after every check passes.
    if (code != std::errc() || end != text.data() + text.size()) return false;
    if (number < minimum || number > maximum) return false;
    *value = number;
    return true;
}

std::optional<std::string> ParsedArgs::Value(const std::string &option) const
{
    auto found = values.find(option);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

bool ParsedArgs::Number(const std::string &option, int64_t minimum, int64_t maximum, int64_t fallback,
                        int64_t *value, std::string *error) const
{
    auto text = Value(option);
    if (!text) {
        *value = fallback;
        return true;
    }
    // On failure *value is left as the caller had it; only the error text is set.
    if (ParseWholeNumber(*text, minimum, maximum, value)) return true;
    if (error)
        *error = option + " takes a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum) +
                 ", not '" + *text + "'";
    return false;
}

bool ParseArgs(const std::vector<std::string> &args, const std::vector<OptionSpec> &options, ParsedArgs *parsed,
               std::string *error)
{
    auto fail = [&](const std::string &message) {
        if (error) *error = message;
        return false;
    };
    *parsed = ParsedArgs();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // After "--", and for a lone "-" or any word not starting with '-', the word is
        // positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed->positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        size_t equals = arg.find('=');
        // Only words starting with "--" split at '='. "-x=1" is looked up whole as a name and
        // fails as unknown.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const OptionSpec *known = nullptr;
        // No break: if a name is listed twice, the last spec wins.
        for (const OptionSpec &candidate : options)
            if (candidate.name == name) known = &candidate;
        if (!known) return fail("unknown option '" + name + "'");
        if (!known->takesValue) {
            if (inlineValue) return fail("option '" + name + "' takes no value");
            // Repeats are counted, so "-v -v" gives 2.
            ++parsed->flags[name];
            continue;
        }
        if (!inlineValue) {
            if (i + 1 == args.size()) return fail("option '" + name + "' needs a value");
            // The next word is taken even if it starts with '-': "--out -x" sets out to "-x".
            inlineValue = args[++i];
        }
        // A repeated value option keeps its last value.
        parsed->values[name] = *inlineValue;
    }
    return true;
}

}  // namespace kelvor::common
