// Writes the game data the host guide's minimal host loads into the current
// folder: GAME.GRP (PALETTE.DAT, TABLES.DAT, TILES000.ART, LEVEL.MAP) and the
// sound bank GAME.RTS. Two rooms side by side, 2048 units square each.
#include <cstdio>

#include "gamedata.h"
#include "map_builder.h"
#include "voc_writer.h"

int main()
{
    using namespace kelvor::gamedata;
    MapBuilder b;
    b.AddRoom(0, 0, 2048, 2048, -512, 0);
    b.AddRoom(2048, 0, 4096, 2048, -512, 0);
    b.LinkSharedWalls();
    b.SetStart(512, 1024, -48, 0, 0);
    std::vector<GrpEntry> files(4);
    files[0] = {"PALETTE.DAT", WritePalette(TestPaletteRgb())};
    files[1] = {"TABLES.DAT", WriteTables()};
    files[2] = {"TILES000.ART", WriteArt(0, {PatternTile(16, 16, 1)})};
    files[3] = {"LEVEL.MAP", EncodeMap(b.ToFile())};
    std::vector<RtsSound> sounds(1);
    sounds[0] = {"BEEP", SimpleVoc(11025, SquareWave(1000))};
    if (!WriteFile("GAME.GRP", WriteGrp(files)) ||
        !WriteFile("GAME.RTS", WriteRts(sounds))) {
        std::perror("cannot write the game data");
        return 1;
    }
    return 0;
}
