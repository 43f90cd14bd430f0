// prism's configuration record: where it is stored, reading damaged or partial
// values, saving, and the terminal dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config.h"
#include "test_support.h"
#include "write_faults.h"

namespace {

using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;
using kelvor::test::WriteFile;
namespace fs = std::filesystem;

}  // namespace

namespace kelvor::prism {
// Compares all four fields so that EXPECT_EQ can check whole configurations; it is declared in
// kelvor::prism so that argument-dependent lookup finds it for RendererConfig.
bool operator==(const kelvor::prism::RendererConfig &a, const kelvor::prism::RendererConfig &b)
{
    return a.resolution == b.resolution && a.fullScreen == b.fullScreen &&
           a.viewDistance == b.viewDistance && a.mipMapping == b.mipMapping;
}

// Lets gtest print a failing configuration as {resolution,fullScreen,viewDistance,mipMapping}
// instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const kelvor::prism::RendererConfig &c)
{
    return out << "{" << c.resolution << "," << c.fullScreen << "," << c.viewDistance << ","
               << c.mipMapping << "}";
}
}  // namespace kelvor::prism

namespace {

// Packs four int32 values into the 16-byte stored layout, each least significant byte first; for
// example 7 becomes 07 00 00 00 and -1 becomes FF FF FF FF.
std::vector<uint8_t> Record(int32_t a, int32_t b, int32_t c, int32_t d)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : {a, b, c, d})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sends every read and write of the store into this test's own directory, so no test
        // touches a real user's configuration or another test's files.
        setenv("KELVOR_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
        // Resets the shared in-memory configuration, since it outlives each test.
        kelvor::prism::EditableConfig() = {};
    }
    // The folder that ConfigFile places under KELVOR_CONFIG_HOME, as the
    // StorePlaceFollowsTheEnvironment cases show.
    fs::path KeyDirectory() const { return dir_.path() / "config" / "Vantrel" / "KELVOR OpenGL Renderer"; }
    void Store(const std::vector<uint8_t> &bytes)
    {
        fs::create_directories(KeyDirectory());
        WriteFile(KeyDirectory() / "Config", bytes);
    }
    ScopedWorkDir dir_;
};

TEST_F(ConfigTest, FirstRunGivesTheDefaultsAndLeavesNothingBehind)
{
    // Non-default values set beforehand show that a load with no stored record replaces them with
    // the defaults rather than keeping them.
    kelvor::prism::EditableConfig() = {5, 1, 2, 0};
    kelvor::prism::LoadConfig();
    EXPECT_EQ(kelvor::prism::Config(), (kelvor::prism::RendererConfig{0, 0, 0, 1}));
    // Loading alone must not create the folder.
    EXPECT_FALSE(fs::exists(dir_.path() / "config"));
}

TEST_F(ConfigTest, StoredValuesAreReadAndDamagedOnesMadeSafe)
{
    // The cases that read nothing must leave this value exactly as it was.
    const kelvor::prism::RendererConfig before{3, 1, 2, 0};
    struct Case {
        const char *what;
        bool fileExists;
        std::vector<uint8_t> bytes;
        kelvor::prism::RendererConfig expected;
    };
    // 17 bytes: one more than a record, so the whole value is ignored.
    std::vector<uint8_t> long17 = Record(7, 0, 1, 1);
    long17.push_back(0);
    // Only the first two fields, resolution 4 and full screen 1, are present; the last two keep
    // before's 2 and 0.
    std::vector<uint8_t> short8 = Record(4, 1, 0, 0);
    short8.resize(8);
    // Out-of-range indices fall back to 0, and the two flags read any non-zero value as 1, so -1,
    // 5, -7, 2 becomes 0, 1, 0, 1.
    const Case cases[] = {
        {"a whole record", true, Record(7, 0, 1, 1), {7, 0, 1, 1}},
        {"indices past the tables", true, Record(9, 0, 3, 1), {0, 0, 0, 1}},
        {"negative and odd values", true, Record(-1, 5, -7, 2), {0, 1, 0, 1}},
        {"a short value replaces only its bytes", true, short8, {4, 1, 2, 0}},
        {"a value longer than a record is not read", true, long17, before},
        {"an empty value", true, {}, before},
        {"a key without the value", false, {}, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file so that each case starts from just its own bytes.
        fs::remove_all(KeyDirectory());
        if (c.fileExists)
            Store(c.bytes);
        else
            fs::create_directories(KeyDirectory());
        kelvor::prism::EditableConfig() = before;
        kelvor::prism::LoadConfig();
        EXPECT_EQ(kelvor::prism::Config(), c.expected);
    }
}

TEST_F(ConfigTest, ResolutionAndDistanceTables)
{
    EXPECT_STREQ(kelvor::prism::kResolutions[7].text, "1024x960");
    EXPECT_EQ(kelvor::prism::kResolutions[7].width, 1024);
    EXPECT_EQ(kelvor::prism::kResolutions[7].height, 960);
    // The expected limit for each of the three view-distance indices.
    const int32_t limits[] = {0, 20000, 10000};
    for (int32_t i = 0; i < 3; ++i) {
        kelvor::prism::EditableConfig().viewDistance = i;
        EXPECT_EQ(kelvor::prism::ViewDistanceLimit(), limits[i]);
    }
}

TEST_F(ConfigTest, SaveWritesSixteenLittleEndianBytes)
{
    kelvor::prism::EditableConfig() = {8, 1, 2, 0};
    // A successful save writes the record in the same byte order that Record builds, and loading
    // it back gives the same four values.
    ASSERT_TRUE(kelvor::prism::SaveConfig());
    EXPECT_EQ(ReadFile(KeyDirectory() / "Config"), Record(8, 1, 2, 0));
    kelvor::prism::EditableConfig() = {};
    kelvor::prism::LoadConfig();
    EXPECT_EQ(kelvor::prism::Config(), (kelvor::prism::RendererConfig{8, 1, 2, 0}));
}

TEST_F(ConfigTest, AFailedSaveLeavesTheStoredRecordAsItWas)
{
    // Writes of 8 bytes or more fail: the 16-byte record cannot be stored.
    auto saveUnderLimit = [] {
        // The save runs under an 8-byte file-size limit; the lambda returns 0 only when SaveConfig
        // reports failure with the system's "File too large" message.
        return kelvor::test::RunWithFileSizeLimit(8, [] {
            std::string error;
            bool saved = kelvor::prism::SaveConfig(&error);
            std::fprintf(stderr, "%s\n", error.c_str());
            return !saved && error.find("File too large") != std::string::npos ? 0 : 1;
        });
    };
    kelvor::prism::EditableConfig() = {8, 1, 2, 0};
    EXPECT_EQ(saveUnderLimit(), 0);
    // A failed first save must also remove the folders it created.
    EXPECT_FALSE(fs::exists(dir_.path() / "config")) << "no record, no folder: the next start takes the defaults";
    kelvor::prism::LoadConfig();
    EXPECT_EQ(kelvor::prism::Config(), (kelvor::prism::RendererConfig{0, 0, 0, 1}));

    // With a record already stored, the failed save must keep the old bytes and must not leave a
    // partly written file beside them.
    Store(Record(3, 1, 2, 0));
    kelvor::prism::EditableConfig() = {8, 1, 2, 0};
    EXPECT_EQ(saveUnderLimit(), 0);
    EXPECT_EQ(ReadFile(KeyDirectory() / "Config"), Record(3, 1, 2, 0));
    EXPECT_EQ(std::distance(fs::directory_iterator(KeyDirectory()), {}), 1) << "no temporary file is left";

    // The folder cannot be made where a file stands.
    WriteFile(dir_.path() / "plain", std::vector<uint8_t>{1});
    // The config home is now a regular file, so the store's folder cannot be created and the error
    // names the folder it tried to make.
    setenv("KELVOR_CONFIG_HOME", (dir_.path() / "plain").c_str(), 1);
    std::string error;
    EXPECT_FALSE(kelvor::prism::SaveConfig(&error));
    EXPECT_NE(error.find("Vantrel"), std::string::npos) << error;
}

TEST_F(ConfigTest, StorePlaceFollowsTheEnvironment)
{
    struct Case {
        const char *kelvorHome, *xdgHome, *home;
        std::string expected;
    };
    // KELVOR_CONFIG_HOME is used when it is set and non-empty; otherwise XDG_CONFIG_HOME is used
    // only if it is an absolute path; otherwise the path falls back to HOME/.config; with none of
    // these set, the path is empty.
    const Case cases[] = {
        {"/k", "/x", "/h", "/k/Vantrel/KELVOR OpenGL Renderer/Config"},
        {nullptr, "/x", "/h", "/x/Vantrel/KELVOR OpenGL Renderer/Config"},
        {"", "relative", "/h", "/h/.config/Vantrel/KELVOR OpenGL Renderer/Config"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        auto set = [](const char *name, const char *value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("KELVOR_CONFIG_HOME", c.kelvorHome);
        set("XDG_CONFIG_HOME", c.xdgHome);
        set("HOME", c.home);
        EXPECT_EQ(kelvor::prism::ConfigFile().string(), c.expected);
    }
}

// Runs the dialog on text input and returns what it showed.
std::string RunDialog(const std::string &input, kelvor::prism::RendererConfig &config, bool &accepted)
{
    std::FILE *in = std::tmpfile();
    std::FILE *out = std::tmpfile();
    std::fputs(input.c_str(), in);
    // Rewinds so that the dialog reads the input from its start; out is rewound below for the same
    // reason before its text is read back.
    std::rewind(in);
    accepted = kelvor::prism::RunConfigDialog(config, in, out);
    std::string shown;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) shown.push_back(static_cast<char>(c));
    std::fclose(in);
    std::fclose(out);
    return shown;
}

TEST(ConfigDialog, ChoicesEndWithOkOrCancel)
{
    struct Case {
        const char *input;
        bool accepted;
        kelvor::prism::RendererConfig after;
    };
    // Each line of input is one entry. In these cases 1 and 2 open the resolution and distance
    // lists and pick from them counting from one (8 picks index 7), 3 and 4 toggle full screen and
    // mip-mapping, and O, c or Enter close the dialog.
    const Case cases[] = {
        {"\n", true, {2, 0, 1, 1}},                   // Enter is the default button, OK
        {"1\n8\n3\nO\n", true, {7, 1, 1, 1}},         // 1024x960, full screen
        {"2\n3\n4\nc\n", false, {2, 0, 2, 0}},        // Cancel still leaves the choices
        {"1\n99\n1\nabc\nok\n", true, {2, 0, 1, 1}},  // numbers outside a list change nothing
        {"7\nCancel\n", false, {2, 0, 1, 1}},
        {"", false, {2, 0, 1, 1}},                    // end of input is Cancel
        {"1\n", false, {2, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        kelvor::prism::RendererConfig config{2, 0, 1, 1};
        // Starts with the opposite of the expected result, so a pass shows that RunConfigDialog
        // itself set the value.
        bool accepted = !c.accepted;
        RunDialog(c.input, config, accepted);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(config, c.after);
    }
}

TEST(ConfigDialog, ShowsTheSettingsAndTheirLists)
{
    kelvor::prism::RendererConfig config{7, 1, 2, 0};
    bool accepted = false;
    // Opening each list and answering with an empty line leaves both choices unchanged before
    // Cancel.
    std::string shown = RunDialog("1\n\n2\n\nC\n", config, accepted);
    for (const char *text : {"Vantrel OpenGL Renderer Configuration", "Options", "Resolution:",
                             "Viewing Distance:", "[x] Full Screen", "[ ] Mip-Mapping", "1024x960",
                             "320x240", "512x384", "640x480", "800x600", "1024x768", "1152x864",
                             "1280x768", "1280x1024", "Full", "Far", "Close", "OK", "Cancel"})
        EXPECT_NE(shown.find(text), std::string::npos) << text;
    EXPECT_EQ(config, (kelvor::prism::RendererConfig{7, 1, 2, 0}));
}

TEST_F(ConfigTest, ConfigureStoresOnlyOnOk)
{
    struct Case {
        bool stored;  // a record exists before
        const char *input;
        std::vector<uint8_t> fileAfter;  // empty: no file
    };
    // ConfigureWith first reads the stored record: choosing 5 from the list on top of the stored
    // 2, 0, 0, 1 gives resolution index 4, which is saved only when the dialog ends with OK.
    const Case cases[] = {
        {true, "1\n5\nC\n", Record(2, 0, 0, 1)},
        {true, "1\n5\n\n", Record(4, 0, 0, 1)},
        {false, "1\n5\nC\n", {}},
        {false, "O\n", Record(0, 0, 0, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        fs::remove_all(dir_.path() / "config");
        if (c.stored) Store(Record(2, 0, 0, 1));
        std::FILE *in = std::tmpfile();
        std::FILE *out = std::tmpfile();
        std::fputs(c.input, in);
        std::rewind(in);
        kelvor::prism::ConfigureWith(in, out);
        std::fclose(in);
        std::fclose(out);
        if (c.fileAfter.empty()) {
            EXPECT_FALSE(fs::exists(dir_.path() / "config"));
        } else {
            EXPECT_EQ(ReadFile(KeyDirectory() / "Config"), c.fileAfter);
        }
        // Whatever the dialog left in memory, the next load reads the store.
        kelvor::prism::LoadConfig();
        // Comparing with the first byte works because these small indices fit in the low byte; an
        // empty store means the defaults, whose resolution is 0.
        EXPECT_EQ(kelvor::prism::Config().resolution, c.fileAfter.empty() ? 0 : c.fileAfter[0]);
    }
}

}  // namespace
