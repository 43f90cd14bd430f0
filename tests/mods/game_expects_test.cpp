// The modding guide's tables of what the game expects, checked against the
// game's own data and program: its files, tiles, sounds, actors, tags, quotes
// and levels. A table that no longer tells the truth fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "data/content.h"
#include "gamedata.h"
#include "kelvor.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

// A cell's text without its backticks and surrounding blanks.
std::string Trim(std::string text)
{
    // std::erase drops every backtick in the cell, not only those at its ends. A cell of blanks
    // alone ends empty: find_first_not_of gives npos, so the first erase clears it, and npos + 1
    // wraps to 0 in the second.
    std::erase(text, '`');
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// The rows of the first table after the heading "### NAME" of the guide's
// section "## What the game expects" (header and separator left out).
std::vector<Row> Table(const std::string &heading)
{
    std::ifstream in(MODDING_GUIDE);
    std::string line;
    bool section = false, found = false;
    std::vector<Row> rows;
    size_t tableLines = 0;
    while (std::getline(in, line)) {
        // Every "## " line sets or clears the section, so a "### " heading of the same name under
        // another section is never read. A "### " line does not match here, since its third
        // character is '#'.
        if (line.rfind("## ", 0) == 0) section = line == "## What the game expects";
        // Each "### " heading decides again, so reading stops counting lines once the next
        // subsection begins.
        if (line.rfind("### ", 0) == 0) found = section && line == "### " + heading;
        if (!found) continue;
        // Lines before the table are skipped. The first line without a leading pipe after table
        // lines ends the loop, so only the first table under the heading is returned.
        if (line.rfind("|", 0) != 0) {
            if (tableLines > 0) break;
            continue;
        }
        // tableLines counts every table line, so its first two lines never become rows.
        if (tableLines++ < 2) continue;  // the header and the separator
        Row row;
        // Dropping the leading pipe and splitting on '|' turns "| 6 to 9 | 16 x 16 | a | b |" into
        // four cells. The closing pipe adds no empty fifth cell, because getline stops at the end
        // of the text.
        std::istringstream cells(line.substr(1));
        std::string cell;
        while (std::getline(cells, cell, '|')) row.push_back(Trim(cell));
        rows.push_back(row);
    }
    // A heading that is missing gives no rows. Tests that only loop over the rows then check
    // nothing from the table, but later checks still compare against the game.
    return rows;
}

// "6 to 9" or "10": the first and last tile.
std::pair<int, int> TileRange(const std::string &text)
{
    int first = 0, last = 0;
    // "10" matches only the first %d, so sscanf returns 1 and the single-number path runs.
    // std::stoi throws on text that starts with no number.
    if (std::sscanf(text.c_str(), "%d to %d", &first, &last) == 2) return {first, last};
    first = std::stoi(text);
    return {first, first};
}

// True when any cell holds the words as a substring.
bool Mentions(const Row &row, const std::string &words)
{
    for (const std::string &cell : row)
        if (cell.find(words) != std::string::npos) return true;
    return false;
}

// The game's data, as the engine and the tools read it.
class GameExpectsTest : public ::testing::Test {
protected:
    // This runs once for the whole suite. Every test reads the same static archive, tiles, bank
    // and compiled script it fills.
    static void SetUpTestSuite()
    {
        kelvor::gamedata::Bytes bytes;
        ASSERT_TRUE(kelvor::gamedata::ReadFile(std::string(TARVIK_DATA) + "/TARVIK.GRP", &bytes));
        ASSERT_TRUE(kelvor::gamedata::ReadGrp(bytes, &archive_));
        for (const kelvor::gamedata::GrpEntry &entry : archive_) {
            std::string reason;
            kelvor::gamedata::ArtFile art;
            // Only entries whose upper-cased name starts with TILES are read as ART files.
            if (kelvor::common::AsciiUppered(entry.name).rfind("TILES", 0) != 0) continue;
            ASSERT_TRUE(kelvor::gamedata::ReadArt(entry.data, &art, &reason)) << reason;
            // Tiles of width 0 are left out, and the rest are keyed by their absolute number. For
            // example, firstTile 256 with i = 3 gives tile 259.
            for (size_t i = 0; i < art.tiles.size(); ++i)
                if (art.tiles[i].width > 0) tiles_[static_cast<int>(art.firstTile + i)] = art.tiles[i];
        }
        ASSERT_TRUE(kelvor::gamedata::ReadFile(std::string(TARVIK_DATA) + "/TARVIK.RTS", &bytes));
        std::string reason;
        ASSERT_TRUE(kelvor::gamedata::ReadRts(bytes, &bank_, &reason)) << reason;
        // The scripts as the game compiles them, from its archive.
        kelvor::test::ScopedWorkDir work;
        script_ = std::make_unique<ConscriptContext>();
        *script_ = ConscriptContext{};
        // Because they are static, these strings and their c_str() pointers outlast this function.
        static const std::string grp = std::string(TARVIK_DATA) + "/TARVIK.GRP";
        static const std::string rts = std::string(TARVIK_DATA) + "/TARVIK.RTS";
        ASSERT_EQ(KELVOR_Initialize(grp.c_str(), rts.c_str()), 1);
        // The compiler returns 0 when the script compiled without error.
        ASSERT_EQ(KELVOR_CONSCRIPT_Compile("GAME.CON", script_.get()), 0);
    }
    // The compiled script is released when the suite ends.
    static void TearDownTestSuite() { script_.reset(); }

    // Searches in order for an exact, case-sensitive name and returns the first match, or nullptr.
    static const kelvor::gamedata::GrpEntry *Entry(const std::string &name)
    {
        for (const kelvor::gamedata::GrpEntry &entry : archive_)
            if (entry.name == name) return &entry;
        return nullptr;
    }

    static std::vector<kelvor::gamedata::GrpEntry> archive_;
    static std::map<int, kelvor::gamedata::ArtTile> tiles_;
    static std::vector<kelvor::gamedata::RtsSound> bank_;  // the bank's entries, the two around the sounds too
    static std::unique_ptr<ConscriptContext> script_;
};

// Static data members declared in the class need these definitions outside it.
std::vector<kelvor::gamedata::GrpEntry> GameExpectsTest::archive_;
std::map<int, kelvor::gamedata::ArtTile> GameExpectsTest::tiles_;
std::vector<kelvor::gamedata::RtsSound> GameExpectsTest::bank_;
std::unique_ptr<ConscriptContext> GameExpectsTest::script_;

TEST_F(GameExpectsTest, FilesAreTheArchivesEntriesAndTheDataFolders)
{
    std::set<std::string> archived, loose, listed;
    for (const Row &row : Table("Files")) {
        ASSERT_EQ(row.size(), 3u);
        (row[1] == "archive" ? archived : loose).insert(row[0]);
    }
    std::set<std::string> entries;
    for (const kelvor::gamedata::GrpEntry &entry : archive_) entries.insert(entry.name);
    EXPECT_EQ(archived, entries);
    std::set<std::string> inFolder;
    // Names are paths relative to the data folder, so files in subfolders are compared too.
    for (const fs::directory_entry &file : fs::recursive_directory_iterator(TARVIK_DATA)) {
        const std::string name = fs::relative(file.path(), TARVIK_DATA).string();
        // The archive itself, and the music scratch file of the game tests
        // that run in the data folder.
        if (file.is_regular_file() && name != "TARVIK.GRP" && name != "QX4GMUS.MID") inFolder.insert(name);
    }
    EXPECT_EQ(loose, inFolder);
}

TEST_F(GameExpectsTest, TilesAreTheGamesTilesWithTheirSizesAndTheProgramsNumbers)
{
    std::set<int> listed;
    std::map<int, Row> rowOf;
    for (const Row &row : Table("Tiles")) {
        ASSERT_EQ(row.size(), 4u);
        SCOPED_TRACE(row[0]);
        // A range row such as "6 to 9" checks the size of tiles 6, 7, 8 and 9 one by one.
        auto [first, last] = TileRange(row[0]);
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(row[1].c_str(), "%d x %d", &width, &height), 2);
        for (int tile = first; tile <= last; ++tile) {
            listed.insert(tile);
            rowOf[tile] = row;
            // Calling count first keeps operator[] from inserting an empty tile for a number the
            // game lacks.
            ASSERT_TRUE(tiles_.count(tile)) << tile;
            EXPECT_EQ(tiles_[tile].width, width);
            EXPECT_EQ(tiles_[tile].height, height);
        }
    }
    std::set<int> inGame;
    for (const auto &[tile, art] : tiles_) inGame.insert(tile);
    // Comparing the two sets catches game tiles missing from the table, as well as listed tiles
    // the game does not have.
    EXPECT_EQ(listed, inGame);
    // What the program itself draws.
    EXPECT_TRUE(Mentions(rowOf[tarvik::kFontBase], "the font: character c is tile 256 + c"));
    EXPECT_TRUE(Mentions(rowOf[tarvik::kFontBase + 255], "the program"));
    EXPECT_TRUE(Mentions(rowOf[tarvik::kTileConsoleBack], "console background"));
    EXPECT_TRUE(Mentions(rowOf[tarvik::kTileBeacon], tarvik::kBeaconModel));
    EXPECT_TRUE(Mentions(rowOf[tarvik::kTileEnemy], "actor ENEMY"));
    EXPECT_TRUE(Mentions(rowOf[tarvik::kTileSky], "sky"));
}

TEST_F(GameExpectsTest, SoundsAreTheBanksAndTheProgramsOwn)
{
    size_t bankRows = 0;
    for (const Row &row : Table("Sounds")) {
        ASSERT_EQ(row.size(), 2u);
        SCOPED_TRACE(row[0]);
        unsigned number = 0;
        char name[16] = {};
        // A row such as "bank sound 3, BEEP" gives number 3 and name BEEP. Names are at most 15
        // capital letters.
        if (std::sscanf(row[0].c_str(), "bank sound %u, %15[A-Z]", &number, name) == 2) {
            ++bankRows;
            // This holds exactly when number + 1 is a valid index. With 5 entries, numbers up to 3
            // pass.
            ASSERT_LT(number + 2, bank_.size() + 1);
            EXPECT_EQ(bank_[number + 1].name, name);  // sound k is entry k + 1
            // Only the fire sound's row may mention the player firing, and that row must mention
            // it.
            EXPECT_EQ(number == static_cast<unsigned>(tarvik::kSoundFire), Mentions(row, "the player fires"));
        } else {
            // Any row not naming a bank sound must name an archive entry.
            EXPECT_NE(Entry(row[0]), nullptr);
        }
    }
    // Every sound entry of the bank, all but the two around them, has exactly one row.
    EXPECT_EQ(bankRows, bank_.size() - 2);
    std::map<std::string, std::string> when;
    for (const Row &row : Table("Sounds")) when[row[0]] = row[1];
    // A name without a row gives an empty text here, so find fails the check.
    EXPECT_NE(when[tarvik::kDoorSound].find("a door starts to open"), std::string::npos);
    EXPECT_NE(when[tarvik::kMusic].find("from the start"), std::string::npos);
}

TEST_F(GameExpectsTest, ActorsTagsAndQuotesAreTheScriptsAndTheProgramsOwn)
{
    std::map<std::string, std::string> what;
    for (const Row &row : Table("Actors, tags and quotes")) {
        ASSERT_EQ(row.size(), 2u);
        what[row[0]] = row[1];
    }
    ASSERT_EQ(script_->actorCount, 1);
    EXPECT_EQ(script_->actors[0].tile, tarvik::kTileEnemy);
    // The blank after the number keeps "tile 25" from being matched inside "tile 250".
    EXPECT_NE(what["actor ENEMY"].find("tile " + std::to_string(script_->actors[0].tile) + " "), std::string::npos);
    EXPECT_NE(what["actor ENEMY"].find("strength " + std::to_string(script_->actors[0].value)), std::string::npos);
    EXPECT_NE(what["sector low tag " + std::to_string(tarvik::kDoorTag)].find("a door"), std::string::npos);
    EXPECT_NE(what["sector low tag " + std::to_string(tarvik::kExitTag)].find("an exit"), std::string::npos);
    EXPECT_NE(what["quote " + std::to_string(tarvik::kQuoteDoorOpened)].find("a door has opened"), std::string::npos);
    std::set<int> quotes, listed;
    for (int32_t i = 0; i < script_->quoteCount; ++i) quotes.insert(script_->quotes[i].number);
    for (const auto &[name, text] : what)
        if (name.rfind("quote ", 0) == 0) listed.insert(std::stoi(name.substr(6)));
    EXPECT_EQ(listed, quotes);
}

TEST_F(GameExpectsTest, LevelsAreTheScriptsList)
{
    std::vector<Row> rows = Table("Levels");
    // Rows are matched to levels by position, so the table must list the levels in the script's
    // order.
    ASSERT_EQ(static_cast<int32_t>(rows.size()), script_->levelCount);
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 3u);
        const LevelEntry &level = script_->levels[i];
        EXPECT_EQ(rows[i][0], std::to_string(level.level));
        // strnlen bounds the read, since a fixed-size name may fill its array with no terminating
        // zero.
        EXPECT_EQ(rows[i][1], std::string(level.file, strnlen(level.file, sizeof level.file)));
        EXPECT_EQ(rows[i][2], std::string(level.name, strnlen(level.name, sizeof level.name)));
        EXPECT_NE(Entry(rows[i][1]), nullptr);
    }
    EXPECT_TRUE(tarvik::kFirstLevel == rows.at(0)[1]);
}

}  // namespace
