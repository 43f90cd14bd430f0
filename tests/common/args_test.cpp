/*
 * Tests the command-line helpers. ParseWholeNumber accepts only plain decimal text, with a minus
 * only when the range goes below zero, inside inclusive bounds. ParseArgs splits arguments into
 * positionals and the options named in a table that marks each as taking a value or not. Refusals
 * come back as exact message strings.
 */
#include "common/args.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using kelvor::common::ParseArgs;
using kelvor::common::ParsedArgs;
using kelvor::common::ParseWholeNumber;

// The last case overflows int64_t and must be refused rather than wrapped or clamped to INT64_MAX.
TEST(ArgsTest, WholeNumbersAreStrict)
{
    // Both bounds are inclusive, as INT64_MAX accepted at a maximum of INT64_MAX shows; value
    // matters only when accepted.
    struct Case {
        const char *text;
        int64_t minimum, maximum;
        bool accepted;
        int64_t value;
    } cases[] = {
        {"300", 1, 1000, true, 300},
        {"007", 0, 10, true, 7},
        {"-5", -10, 10, true, -5},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"-5", 1, 1000, false, 0},  // below the range
        {"-0", 0, 10, false, 0},    // no sign where none may be
        {"1001", 1, 1000, false, 0},
        {"abc", 0, 10, false, 0},
        {"", 0, 10, false, 0},
        {"-", -10, 10, false, 0},
        {"+5", 0, 10, false, 0},
        {" 5", 0, 10, false, 0},
        {"5 ", 0, 10, false, 0},
        {"5x", 0, 10, false, 0},
        {"1.5", 0, 10, false, 0},
        {"0x10", 0, 100, false, 0},
        {"99999999999999999999", 0, INT64_MAX, false, 0},  // too large for any integer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // -12345 is a value no case accepts, so a refusal that wrote anything would show.
        int64_t value = -12345;
        EXPECT_EQ(ParseWholeNumber(c.text, c.minimum, c.maximum, &value), c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : -12345) << "a refused text leaves the value alone";
    }
}

// true marks an option that takes a value, given either after '=' as in --frames=30 or as the next
// argument as in -C out.
const std::vector<kelvor::common::OptionSpec> kOptions = {
    {"--frames", true}, {"--headless", false}, {"-C", true}, {"--help", false}};

TEST(ArgsTest, OptionsAndPositionalArguments)
{
    ParsedArgs parsed;
    std::string error;
    // A bare '-' stays positional, and everything after '--' is positional even when it looks like
    // an option.
    ASSERT_TRUE(ParseArgs({"extract", "--frames=30", "a.grp", "-C", "out", "--headless", "-", "--", "--x"},
                          kOptions, &parsed, &error))
        << error;
    EXPECT_EQ(parsed.positional, (std::vector<std::string>{"extract", "a.grp", "-", "--x"}));
    EXPECT_EQ(parsed.Value("-C"), "out");
    EXPECT_TRUE(parsed.Has("--headless"));
    EXPECT_FALSE(parsed.Has("--help"));

    int64_t frames = 0;
    EXPECT_TRUE(parsed.Number("--frames", 1, 100, 0, &frames, &error));
    EXPECT_EQ(frames, 30);
    // An absent option yields the given default of 7 and still counts as success.
    EXPECT_TRUE(parsed.Number("--absent", 1, 100, 7, &frames, &error));
    EXPECT_EQ(frames, 7);
    // 30 lies outside 1 to 10, so Number fails, and the message names the option, the range and
    // the rejected text.
    EXPECT_FALSE(parsed.Number("--frames", 1, 10, 0, &frames, &error));
    EXPECT_EQ(error, "--frames takes a whole number from 1 to 10, not '30'");
}

TEST(ArgsTest, RefusesWhatItDoesNotKnow)
{
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-x", "file"}, "unknown option '-x'"},
        {{"--fast=1"}, "unknown option '--fast'"},
        {{"--headless=yes"}, "option '--headless' takes no value"},
        {{"file", "--frames"}, "option '--frames' needs a value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        ParsedArgs parsed;
        std::string error;
        // Each case fails on its bad argument with exactly one message; for '--fast=1' only the
        // part before '=' is named.
        EXPECT_FALSE(ParseArgs(c.args, kOptions, &parsed, &error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
