// Strict command-line parsing for the tools and programs: every option must
// be known, every number must be a whole decimal number in its range. A
// failure gives a message for the user; the program then prints its usage
// text and exits with status 2.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvor::common {

// Reads text as a whole decimal number from minimum to maximum: optional '-'
// (only when minimum is negative) and digits, nothing else (no spaces, no
// '+', no fraction, no hexadecimal). False when the text is anything else or
// the number is outside the range.
bool ParseWholeNumber(std::string_view text, int64_t minimum, int64_t maximum, int64_t *value);

// One option a program accepts: "--name" (or "-n"), with or without a value.
struct OptionSpec {
    std::string name;         // as typed, dashes included: "--frames", "-C"
    bool takesValue = false;  // "--frames 300" or "--frames=300"
};

// What a command line holds once parsed.
struct ParsedArgs {
    std::vector<std::string> positional;         // in order
    std::map<std::string, std::string> values;   // options with a value (the last one given wins)
    std::map<std::string, int> flags;            // options without a value: how often given

    bool Has(const std::string &option) const { return flags.count(option) || values.count(option); }
    std::optional<std::string> Value(const std::string &option) const;
    // The option's value as a whole number in range: fallback when the option
    // is absent, false with a message when its value is not such a number.
    bool Number(const std::string &option, int64_t minimum, int64_t maximum, int64_t fallback, int64_t *value,
                std::string *error) const;
};

// Splits args (without the program name) into options and positional
// arguments. Options may stand anywhere; "--" ends them, and a lone "-" is a
// positional argument. False, with a message such as "unknown option
// '--fast'", for an option not in options, a value option with no value, or a
// value given to an option that takes none.
bool ParseArgs(const std::vector<std::string> &args, const std::vector<OptionSpec> &options, ParsedArgs *parsed,
               std::string *error);

}  // namespace kelvor::common
