// Slips and wrong inputs, as the programs are run: an output that exists and
// is of another kind is left alone (exit status 2, its bytes unchanged) unless
// --force is given; a file of another kind given as input is named for what
// it is not before any complaint about its fields; an unknown command is
// named.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gamedata.h"
#include "image.h"
#include "map_builder.h"
#include "run_command.h"
#include "test_support.h"
#include "voc_writer.h"

namespace {

namespace fs = std::filesystem;
using kelvor::gamedata::Bytes;
using kelvor::test::RunCommand;

// Copies the characters of the string as bytes, with no terminating zero.
Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// One square room with the player start inside it: a valid map that the cases use both as input
// and as an existing output of the wrong kind.
Bytes Level()
{
    kelvor::gamedata::MapBuilder b;
    int16_t room = static_cast<int16_t>(b.AddRoom(0, 0, 1024, 1024, -512, 0));
    b.SetStart(512, 512, -256, 0, room);
    return kelvor::gamedata::EncodeMap(b.ToFile());
}

Bytes Png()
{
    kelvor::tools::art::Image image = kelvor::tools::art::BlankImage(8, 8);
    // In the RGBA layout, every fourth byte (i % 4 == 3) is alpha and is set opaque; the red,
    // green and blue channels are all 100.
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : 100);
    return kelvor::tools::art::EncodePng(image);
}

// 8-bit mono PCM WAV of a few samples.
Bytes Wav()
{
    // The RIFF size counts everything after its own field: 4 for "WAVE", 8 + 16 for the fmt chunk
    // and 8 for the data header, which makes 36, plus the 8 sample bytes.
    Bytes wav = Text("RIFF");
    kelvor::gamedata::PutU32(wav, 36 + 8);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    // The fmt chunk is 16 bytes long, with format 1 (PCM) and 1 channel.
    kelvor::gamedata::PutU32(wav, 16);
    kelvor::gamedata::PutU16(wav, 1);
    kelvor::gamedata::PutU16(wav, 1);
    kelvor::gamedata::PutU32(wav, 11025);
    // Byte rate = 11025 samples/s × 1 channel × 1 byte = 11025.
    kelvor::gamedata::PutU32(wav, 11025);
    // Block align is 1 byte per frame, and there are 8 bits per sample.
    kelvor::gamedata::PutU16(wav, 1);
    kelvor::gamedata::PutU16(wav, 8);
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    // The data size, 8, matches the eight samples pushed below.
    kelvor::gamedata::PutU32(wav, 8);
    // 8-bit PCM is unsigned, so the wave swings around the midpoint 128.
    for (uint8_t v : {128, 160, 192, 160, 128, 96, 64, 96}) wav.push_back(v);
    return wav;
}

class SlipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<kelvor::gamedata::ArtTile> tiles;
        // Five tiles, numbered 0 to 4, so an import at --first 5 without --update would leave a
        // file of one tile instead of six.
        for (uint8_t i = 0; i < 5; ++i) tiles.push_back(kelvor::gamedata::PatternTile(4, 4, i));
        // Each entry is a valid file of the kind its name says, except notes.gpl, which lacks the
        // GIMP palette header. The map also records the bytes that ExpectUntouched later demands.
        files_ = {
            {"MYLEVEL.MAP", Level()},
            {"TILES000.ART", kelvor::gamedata::WriteArt(0, tiles)},
            {"PALETTE.DAT", kelvor::gamedata::WritePalette(kelvor::gamedata::TestPaletteRgb())},
            {"GAME.CON", Text("definelevelname 0 0 MYLEVEL.MAP 01:00 00:30 ROOM\n")},
            {"brick.png", Png()},
            {"sound.wav", Wav()},
            {"DOOR.VOC", kelvor::gamedata::SimpleVoc(11025, kelvor::gamedata::SquareWave(64))},
            {"notes.gpl", Text("my notes, not a palette\n")},
            {"palette.gpl", Text("GIMP Palette\n0 0 0\n252 252 252\n")},
            {"GAME.GRP", kelvor::gamedata::WriteGrp({{"GAME.CON", Text("// nothing\n")}})},
        };
        // Set after the initializer list because it reads the DOOR.VOC entry; reading it earlier
        // would create an empty entry instead.
        files_["BANK.RTS"] = kelvor::gamedata::WriteRts({{"DOOR", files_["DOOR.VOC"]}});
        // The folders are created before the write loop puts files into them.
        fs::create_directories("mymod");
        fs::create_directories("sounds");
        fs::create_directories("tiles");
        // mymod is not empty, so "new mymod" is refused, and it holds a GAME.CON for the build
        // tests.
        files_["mymod/GAME.CON"] = files_["GAME.CON"];
        // These sit where "bank extract" and "export" would write, and they are not VOC or PNG
        // data, so both commands must refuse.
        files_["sounds/DOOR.voc"] = Text("keep me");
        files_["tiles/tile0000.png"] = Text("keep me too");
        // std::map visits the names in sorted order; the order does not matter, because every file
        // is independent.
        for (const auto &[name, bytes] : files_) kelvor::test::WriteFile(name, bytes);
    }

    // Every file of the fixture still holds its bytes.
    void ExpectUntouched()
    {
        // Also checks the files inside the mymod, sounds and tiles folders, since their paths are
        // keys of files_.
        for (const auto &[name, bytes] : files_) EXPECT_EQ(kelvor::test::ReadFile(name), bytes) << name;
    }

    std::map<std::string, Bytes> files_;
    kelvor::test::ScopedWorkDir work_;
};

TEST_F(SlipsTest, WrongInputsAndOutputsOfAnotherKindAreRefusedAndNothingChanges)
{
    struct Case {
        std::string command;
        // Only the first line is compared, so a tool may add more lines after it.
        std::string message;  // the whole first line of the error text
    };
    const Case cases[] = {
        // The archive name forgotten: the level would have become an archive.
        {KELVOR_GRP " pack MYLEVEL.MAP PALETTE.DAT",
         "kelvor-grp: 'MYLEVEL.MAP' exists and is not a GRP archive; not replaced (--force replaces it)"},
        // --update forgotten: the 5-tile file would have been cut to 1 tile.
        {KELVOR_ART " import --palette PALETTE.DAT --output TILES000.ART --first 5 brick.png",
         "kelvor-art: 'TILES000.ART' exists: without --update it would hold only the tiles imported now; not "
         "replaced (--update keeps its other tiles, --force replaces it)"},
        {KELVOR_ART " import --palette PALETTE.DAT --output MYLEVEL.MAP --update brick.png",
         "kelvor-art: 'MYLEVEL.MAP' is not an ART file"},
        {KELVOR_ART " list sound.wav", "kelvor-art: 'sound.wav' is not an ART file"},
        {KELVOR_ART " export --palette PALETTE.DAT --sheet MYLEVEL.MAP TILES000.ART",
         "kelvor-art: 'MYLEVEL.MAP' exists and is not a PNG image; not replaced (--force replaces it)"},
        {KELVOR_ART " export --palette PALETTE.DAT --output tiles TILES000.ART",
         "kelvor-art: 'tiles/tile0000.png' exists and is not a PNG image; not replaced (--force replaces it)"},
        {KELVOR_ART " palette import --output MYLEVEL.MAP palette.gpl",
         "kelvor-art: 'MYLEVEL.MAP' exists and is not a palette (PALETTE.DAT); not replaced (--force replaces it)"},
        {KELVOR_ART " palette export --output notes.gpl PALETTE.DAT",
         "kelvor-art: 'notes.gpl' exists and is not a GIMP palette; not replaced (--force replaces it)"},
        {KELVOR_ART " import --palette notes.gpl --output NEW.ART brick.png",
         "kelvor-art: 'notes.gpl' is not a palette: it holds 24 bytes, fewer than the 768 of a palette"},
        {KELVOR_ART " frobnicate", "kelvor-art: unknown command 'frobnicate'"},
        {KELVOR_SOUND " import --output MYLEVEL.MAP sound.wav",
         "kelvor-sound: 'MYLEVEL.MAP' exists and is not a VOC sound; not replaced (--force replaces it)"},
        {KELVOR_SOUND " export --output TILES000.ART DOOR.VOC",
         "kelvor-sound: 'TILES000.ART' exists and is not a WAV sound; not replaced (--force replaces it)"},
        {KELVOR_SOUND " export --output out.wav MYLEVEL.MAP", "kelvor-sound: 'MYLEVEL.MAP' is not a VOC sound"},
        {KELVOR_SOUND " bank pack --output GAME.CON DOOR.VOC",
         "kelvor-sound: 'GAME.CON' exists and is not an RTS sound bank; not replaced (--force replaces it)"},
        {KELVOR_SOUND " bank list sound.wav", "kelvor-sound: 'sound.wav' is not an RTS sound bank"},
        {KELVOR_SOUND " bank extract --output sounds BANK.RTS",
         "kelvor-sound: 'sounds/DOOR.voc' exists and is not a VOC sound; not replaced (--force replaces it)"},
        {KELVOR_MAP " brick.png", "kelvor-map: 'brick.png' is not a map file"},
        {KELVOR_MAP " TILES000.ART", "kelvor-map: 'TILES000.ART' is not a map file"},
        {KELVOR_MAP " rendr MYLEVEL.MAP", "kelvor-map: unknown command 'rendr'"},
        {KELVOR_MAP " render brick.png --output plan.png", "kelvor-map: 'brick.png' is not a map file"},
        {KELVOR_MAP " render MYLEVEL.MAP --output TILES000.ART",
         "kelvor-map: 'TILES000.ART' exists and is not a PNG image; not replaced (--force replaces it)"},
        {KELVOR_MAP " render MYLEVEL.MAP --output plan.png --grp MYLEVEL.MAP",
         "kelvor-map: 'MYLEVEL.MAP' is not a GRP archive"},
        {KELVOR_GRP " list MYLEVEL.MAP", "kelvor-grp: 'MYLEVEL.MAP' is not a GRP archive"},
        {KELVOR_GRP " extract brick.png", "kelvor-grp: 'brick.png' is not a GRP archive"},
        {KELVOR_GRP " lsit GAME.GRP", "kelvor-grp: unknown command 'lsit'"},
        {KELVOR_CON " --grp brick.png compile GAME.CON", "kelvor-con: 'brick.png' is not a GRP archive"},
        {KELVOR_CON " compil GAME.CON", "kelvor-con: unknown command 'compil'"},
        {KELVOR_MOD " new mymod",
         "kelvor-mod: 'mymod' exists and is not an empty folder; a new mod needs a folder of its own"},
        {KELVOR_MOD " build mymod --output MYLEVEL.MAP",
         "kelvor-mod: 'MYLEVEL.MAP' exists and is not a GRP archive; not replaced (--force replaces it)"},
        {KELVOR_MOD " bulid mymod", "kelvor-mod: unknown command 'bulid'"},
        {TARVIK " --headless --map brick.png", "tarvik: 'brick.png' is not a map file"},
        {TARVIK " --headless --map TILES000.ART", "tarvik: 'TILES000.ART' is not a map file"},
        {TARVIK " --headless --mod MYLEVEL.MAP", "tarvik: 'MYLEVEL.MAP' is not a GRP archive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // The redirections apply left to right: stderr goes to the captured stream, then stdout
        // goes to /dev/null. The output therefore holds only the error text.
        kelvor::test::CommandRun run = RunCommand(c.command + " 2>&1 >/dev/null");
        // Each refusal must end with status 2, not just any nonzero status.
        EXPECT_EQ(run.status, 2) << run.output;
        // If the output has no newline, find returns npos and substr keeps the whole text.
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.message);
        // Checked after each case, so a case that damages a file is reported under its own
        // SCOPED_TRACE. The later cases then still run against the same fixture bytes.
        ExpectUntouched();
    }
}

// A file of the mod named like a known kind must be one; the archive built
// before stays as it was.
TEST_F(SlipsTest, BuildRefusesAModFileThatIsNotWhatItsNameSays)
{
    // The first build succeeds while mymod holds only GAME.CON; its archive is kept for the
    // comparison at the end.
    ASSERT_EQ(RunCommand(KELVOR_MOD " build mymod").status, 0);
    const Bytes built = kelvor::test::ReadFile("mymod.grp");
    // PNG bytes under a .MAP name: the build must recognise the content as not being a map.
    kelvor::test::WriteFile("mymod/ROOM.MAP", files_["brick.png"]);
    kelvor::test::CommandRun run = RunCommand(KELVOR_MOD " build mymod 2>&1");
    EXPECT_EQ(run.status, 2);
    // The whole output must be exactly this one line.
    EXPECT_EQ(run.output, "kelvor-mod: 'mymod/ROOM.MAP' is not a map file\n");
    // The refused build left the earlier archive byte for byte as it was.
    EXPECT_EQ(kelvor::test::ReadFile("mymod.grp"), built);
}

// Told to, the tools replace what they refused.
TEST_F(SlipsTest, ForceReplaces)
{
    // The same slips as the refused cases, now with --force: pack over the level, and import
    // without --update. The third command writes a VOC over its own WAV input.
    const std::string commands[] = {
        KELVOR_GRP " pack --force MYLEVEL.MAP PALETTE.DAT",
        KELVOR_ART " import --palette PALETTE.DAT --output TILES000.ART --first 5 --force brick.png",
        KELVOR_SOUND " import --output sound.wav --force sound.wav",
    };
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        // Unlike the refusal loop, stdout is kept here, so any output appears if the status check
        // fails.
        kelvor::test::CommandRun run = RunCommand(command + " 2>&1");
        EXPECT_EQ(run.status, 0) << run.output;
    }
    std::vector<kelvor::gamedata::GrpEntry> entries;
    // The level file is now a readable GRP archive.
    EXPECT_TRUE(kelvor::gamedata::ReadGrp(kelvor::test::ReadFile("MYLEVEL.MAP"), &entries));
    kelvor::gamedata::ArtFile art;
    std::string reason;
    ASSERT_TRUE(kelvor::gamedata::ReadArt(kelvor::test::ReadFile("TILES000.ART"), &art, &reason)) << reason;
    // With --force the five old tiles are gone: the file starts at tile 5 and holds only the one
    // imported tile.
    EXPECT_EQ(art.firstTile, 5u);
    EXPECT_EQ(art.tiles.size(), 1u);
    const Bytes voc = kelvor::test::ReadFile("sound.wav");
    // A VOC starts with the 19-byte text "Creative Voice File"; the min keeps a shorter output
    // from being read past its end.
    EXPECT_EQ(std::string(voc.begin(), voc.begin() + std::min<size_t>(voc.size(), 19)), "Creative Voice File");
}

}  // namespace
