// The tarvik program with a mod in front of the game's data: a folder and the
// same files as a GRP archive play alike, the mod's script replaces the
// game's and a mod without one plays with the game's, --map finds a path, the
// mod's file or the game's, and wrong names are refused with exit status 2.
// The game works in a folder of its own, which is gone afterwards, and writes
// nothing into the data folder or the mod.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gamedata.h"
#include "map_builder.h"
#include "run_command.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kelvor::test::RunCommand;

// One room with a start in its middle.
kelvor::gamedata::Bytes OneRoom()
{
    kelvor::gamedata::MapBuilder b;
    int32_t room = b.AddRoom(0, 0, 2048, 2048, -1024, 0);
    b.SetStart(1024, 1024, -512, 0, static_cast<int16_t>(room));
    return kelvor::gamedata::EncodeMap(b.ToFile());
}

// A script of one level that uses the game's DEFS.CON, which the mod lacks.
const char kModScript[] =
    "include DEFS.CON\n"
    "definelevelname 0 0 ROOM.MAP 01:00 00:30 THE ROOM\n"
    "actor ENEMY 50\n"
    "  ifhitweapon { killit }\n"
    "enda\n";

std::set<std::string> Listing(const fs::path &folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class TarvikModTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories("mod");
        fs::create_directories("tmp");
        kelvor::test::WriteFile("mod/ROOM.MAP", OneRoom());
        kelvor::test::WriteFile("mod/GAME.CON", std::string(kModScript));
        kelvor::gamedata::Bytes archive = kelvor::gamedata::WriteGrp(
            {{"ROOM.MAP", kelvor::test::ReadFile("mod/ROOM.MAP")}, {"GAME.CON", kelvor::test::ReadFile("mod/GAME.CON")}});
        kelvor::test::WriteFile("mod.grp", archive);
        kelvor::test::WriteFile("brick.png", kelvor::gamedata::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                                              'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0});
    }

    // Runs tarvik headless for a few frames with its work folder in tmp/.
    kelvor::test::CommandRun Tarvik(const std::string &arguments)
    {
        return RunCommand("TMPDIR=" + (work_.path() / "tmp").string() + " " TARVIK " --headless --frames 10 " +
                          arguments + " 2>&1");
    }

    kelvor::test::ScopedWorkDir work_;
};

TEST_F(TarvikModTest, AFolderAndItsArchivePlayTheModsLevelWithItsScript)
{
    const std::set<std::string> dataBefore = Listing(TARVIK_DATA), modBefore = Listing("mod");
    for (const char *mod : {"mod", "mod.grp"}) {
        SCOPED_TRACE(mod);
        kelvor::test::CommandRun run = Tarvik(std::string("--mod ") + mod);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Scripts compiled with 0 error(s): 1 actor(s), 0 state(s), 1 level(s)."),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("Entering ROOM.MAP."), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Ran 10 frames"), std::string::npos) << run.output;
        // The work folder is gone, and nothing was written beside the data or the mod.
        EXPECT_TRUE(fs::is_empty("tmp"));
        EXPECT_EQ(Listing(TARVIK_DATA), dataBefore);
        EXPECT_EQ(Listing("mod"), modBefore);
    }
}

TEST_F(TarvikModTest, AModWithoutAScriptPlaysItsMapWithTheGamesScripts)
{
    fs::remove("mod/GAME.CON");
    kelvor::test::CommandRun run = Tarvik("--mod mod --map ROOM.MAP");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("1 actor(s), 1 state(s), 2 level(s)."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Entering ROOM.MAP."), std::string::npos) << run.output;
}

// --map: an existing path is that file, a name is the mod's file or the game's.
TEST_F(TarvikModTest, MapIsAPathOrAGameFileTheModsFirst)
{
    struct Case {
        const char *arguments;
        const char *entered;
    };
    const Case cases[] = {
        {"--map mod/ROOM.MAP", "/mod/ROOM.MAP."},
        {"--mod mod.grp --map ROOM.MAP", "Entering ROOM.MAP."},
        {"--map E1L2.MAP", "Entering E1L2.MAP."},                 // the game's own
        {"--mod mod --map E1L2.MAP", "Entering E1L2.MAP."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        kelvor::test::CommandRun run = Tarvik(c.arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.entered), std::string::npos) << run.output;
    }
}

TEST_F(TarvikModTest, WrongMapsAndModsAreRefusedByName)
{
    kelvor::test::WriteFile("notes.txt", std::string(100, 'x'));
    struct Case {
        const char *arguments;
        const char *message;
    };
    const Case cases[] = {
        {"--map NOPE.MAP", "tarvik: 'NOPE.MAP' not found\n"},
        {"--mod mod --map NOPE.MAP", "tarvik: 'NOPE.MAP' not found\n"},
        {"--map brick.png", "tarvik: 'brick.png' is not a map file\n"},
        {"--map mod", "tarvik: 'mod' is not a map file\n"},           // a folder
        {"--map TABLES.DAT", "tarvik: 'TABLES.DAT' is not a map file\n"},  // a game file of another kind
        {"--mod mod --map GAME.CON", "tarvik: 'GAME.CON' is not a map file\n"},
        {"--mod nothing-here", "tarvik: 'nothing-here' not found\n"},
        {"--mod notes.txt", "tarvik: 'notes.txt' is not a GRP archive\n"},
        {"--mod brick.png", "tarvik: 'brick.png' is not a GRP archive\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        kelvor::test::CommandRun run = Tarvik(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, c.message);
        EXPECT_TRUE(fs::is_empty("tmp"));
    }
}

}  // namespace
