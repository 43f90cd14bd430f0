// Start-up: banner, main archive, sound bank, and the message boxes of failure.
#include <regex>

#include "frame/startup.h"
#include "frame_fixture.h"

using namespace frame_test;
using namespace kelvor::gamedata;

namespace {

// The first banner line; the log must start with it.
const char kBanner0[] = "Initializing the KELVOR Engine...\r\n";

class StartupTest : public FrameTest {};

TEST_F(StartupTest, ResultsBoxesAndLogForEachSituation)
{
    struct Case {
        const char *what;
        bool writeGrp;
        // The four characters replace the signature of a valid bank, and fewer than four replace
        // the whole file.
        const char *rtsBytes;  // null: no bank file
        int32_t result;
        const char *box;       // expected message box text, or null
        // Which "Setting main ..." lines are expected after the banner.
        bool grpLine, rtsLine;
    };
    const Case cases[] = {
        {"all present", true, "IWAD", 1, nullptr, true, true},
        {"grp missing", false, "IWAD", 0,
         "Couldn't open 'game.grp' for reading.\nPlease put 'game.grp' in this game directory.", false, false},
        {"rts missing", true, nullptr, 0,
         "Couldn't open 'game.rts' for reading.\nPlease put 'game.rts' in this game directory.", true, false},
        {"lower-case signature", true, "iwad", 0,
         "The file 'game.rts' is an invalid RTS file.\n(IWAD signature not found)", true, false},
        {"other signature", true, "PWAD", 0,
         "The file 'game.rts' is an invalid RTS file.\n(IWAD signature not found)", true, false},
        {"bank shorter than its header", true, "IWA", 0,
         "The file 'game.rts' is an invalid RTS file.\n(IWAD signature not found)", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("game.grp");
        std::filesystem::remove("game.rts");
        RecordedBoxes().clear();
        if (c.writeGrp) WriteFile("game.grp", WriteGrp({{"INSIDE.TXT", B("in")}}));
        if (c.rtsBytes) {
            Bytes bank = WriteRts({{"S0", {1}}});
            std::string sig = c.rtsBytes;
            // A signature shorter than four bytes becomes the entire file, so the bank is too
            // short to hold a header.
            if (sig.size() < 4) bank.assign(sig.begin(), sig.end());
            else std::copy(sig.begin(), sig.end(), bank.begin());
            WriteFile("game.rts", bank);
        }
        // Text logged before start-up must be gone afterwards, because Initialize clears the log.
        KELVOR_CONSOLE_PrintFormatted("left over from before\r\n");
        EXPECT_EQ(KELVOR_Initialize("game.grp", "game.rts"), c.result);

        std::string log = Log();
        EXPECT_EQ(log.find("left over"), std::string::npos);
        EXPECT_EQ(log.rfind(kBanner0, 0), 0u);
        std::string expected = std::string(kBanner0);
        size_t bannerEnd = 0;
        // Skips the three banner lines: the first line, the maker line and the build date, as the
        // banner regex below spells out.
        for (int line = 0; line < 3; ++line) bannerEnd = log.find("\r\n", bannerEnd) + 2;
        std::string rest = log.substr(bannerEnd);
        std::string wanted;
        if (c.grpLine) wanted += "Setting main GRP file for 'game.grp'.\r\n";
        if (c.rtsLine) wanted += "Setting main RTS file for 'game.rts'.\r\n";
        // A missing archive stops start-up before either line. A bank that cannot be opened or has
        // a bad signature gets no RTS line, but the GRP line stays.
        EXPECT_EQ(rest, wanted);

        if (c.box) {
            ASSERT_EQ(RecordedBoxes().size(), 1u);
            EXPECT_EQ(RecordedBoxes()[0].text, c.box);
            EXPECT_EQ(RecordedBoxes()[0].title, "KELVOR");
            EXPECT_EQ(RecordedBoxes()[0].flags, 0x10u);
        } else {
            EXPECT_TRUE(RecordedBoxes().empty());
        }
        // Once the archive is set it stays usable, whatever the bank did.
        EXPECT_EQ(Fetch("INSIDE.TXT"), c.writeGrp ? "in" : "<none>");
    }
}

TEST_F(StartupTest, BannerHasMakerAndBuildDateWithSingleSpaces)
{
    ASSERT_EQ(Start({}), 1);
    std::string log = Log();
    std::regex banner(
        "Initializing the KELVOR Engine\\.\\.\\.\r\n"
        "[^\r\n]+\r\n"
        "Built on: (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}\\.\r\n"
        "Setting main GRP file for 'game\\.grp'\\.\r\n"
        "Setting main RTS file for 'game\\.rts'\\.\r\n");
    // The whole log must be the three banner lines and the two setting lines, with nothing more.
    EXPECT_TRUE(std::regex_match(log, banner)) << log;
}

TEST(BuildDate, CompilerDatesBecomeSingleSpaced)
{
    struct Case { const char *in, *out; };
    // The input is padded with a space or a zero before one-digit days; the output has one space
    // and no leading zero.
    for (Case c : {Case{"Dec  3 2026", "Dec 3 2026"}, Case{"Jan 13 2025", "Jan 13 2025"},
                   Case{"Feb 01 2026", "Feb 1 2026"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(kelvor::engine::FormatBuildDate(c.in), c.out) << c.in;
    }
}

TEST_F(StartupTest, DirectoriesAreNotFilesThatCanBeOpened)
{
    std::filesystem::create_directory("dir.grp");
    std::filesystem::create_directory("dir.rts");
    WriteFile("game.grp", WriteGrp({}));
    // Each call stops at the folder it was given, and each call shows one box.
    EXPECT_EQ(KELVOR_Initialize("dir.grp", "game.rts"), 0);
    EXPECT_EQ(KELVOR_Initialize("game.grp", "dir.rts"), 0);
    ASSERT_EQ(RecordedBoxes().size(), 2u);
    EXPECT_EQ(RecordedBoxes()[0].text,
              "Couldn't open 'dir.grp' for reading.\nPlease put 'dir.grp' in this game directory.");
    EXPECT_EQ(RecordedBoxes()[1].text,
              "Couldn't open 'dir.rts' for reading.\nPlease put 'dir.rts' in this game directory.");
}

TEST_F(StartupTest, SecondInitializeReplacesArchiveAndClearsLog)
{
    ASSERT_EQ(Start({{"A.TXT", B("first")}}), 1);
    WriteFile("other.grp", WriteGrp({{"A.TXT", B("second")}}));
    ASSERT_EQ(KELVOR_Initialize("other.grp", "game.rts"), 1);
    EXPECT_EQ(Fetch("A.TXT"), "second");
    // The second start-up cleared the log, so the first archive's name is gone.
    EXPECT_EQ(Log().find("game.grp"), std::string::npos);
}

}  // namespace
