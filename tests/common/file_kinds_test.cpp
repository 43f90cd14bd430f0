// Telling a GRP archive, an ART file and a map from other files by their
// structure: the signature of an archive is never looked at, and a file of a
// kind stays of that kind when it is damaged further on.
#include <gtest/gtest.h>

#include "common/file_kinds.h"
#include "gamedata.h"
#include "map_builder.h"

namespace {

using kelvor::common::FileKind;
using kelvor::gamedata::Bytes;

bool Is(FileKind kind, const Bytes &bytes) { return kelvor::common::IsKind(kind, bytes, bytes.size()); }

Bytes Map(int32_t startZ)
{
    kelvor::gamedata::MapBuilder b;
    int16_t room = static_cast<int16_t>(b.AddRoom(0, 0, 1024, 1024, -512, 0));
    b.SetStart(512, 512, startZ, 0, room);
    return kelvor::gamedata::EncodeMap(b.ToFile());
}

Bytes Cut(Bytes bytes, size_t less) { return Bytes(bytes.begin(), bytes.end() - static_cast<long>(less)); }

TEST(FileKinds, EachKindByItsStructure)
{
    const Bytes grp = kelvor::gamedata::WriteGrp({{"A.TXT", {1, 2, 3}}, {"B.DAT", {}}});
    Bytes otherSignature = grp;
    otherSignature[0] = 'X';
    Bytes noName = grp;
    noName[16] = 0;
    Bytes withTail = grp;
    withTail.push_back(0);
    const Bytes art = kelvor::gamedata::WriteArt(0, {kelvor::gamedata::PatternTile(4, 2, 0)});
    Bytes artVersion2 = art;
    artVersion2[0] = 2;
    const Bytes map = Map(0);
    Bytes mapVersion6 = map;
    mapVersion6[0] = 6;
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0};

    struct Case {
        const char *name;
        FileKind kind;
        Bytes bytes;
        bool is;
    };
    const Case cases[] = {
        {"an archive", FileKind::GrpArchive, grp, true},
        {"whatever its signature", FileKind::GrpArchive, otherSignature, true},
        {"no entries in 16 bytes", FileKind::GrpArchive, kelvor::gamedata::WriteGrp({}), true},
        {"a directory with a nameless entry", FileKind::GrpArchive, noName, false},
        {"contents cut short", FileKind::GrpArchive, Cut(grp, 1), false},
        {"a byte after the contents", FileKind::GrpArchive, withTail, false},
        // A map whose start z is 0 reads as a count of 0 at offset 12.
        {"a map", FileKind::GrpArchive, map, false},
        {"a picture", FileKind::GrpArchive, png, false},
        {"an ART file", FileKind::ArtFile, art, true},
        {"an ART file cut short", FileKind::ArtFile, Cut(art, 3), true},
        {"another version that fits", FileKind::ArtFile, artVersion2, true},
        {"another version cut short", FileKind::ArtFile, Cut(artVersion2, 1), false},
        {"a map as art", FileKind::ArtFile, map, false},
        {"a map", FileKind::MapFile, map, true},
        {"a map cut short", FileKind::MapFile, Cut(map, 10), true},
        {"version 6 that fits", FileKind::MapFile, mapVersion6, true},
        {"version 6 cut short", FileKind::MapFile, Cut(mapVersion6, 1), false},
        {"a picture as a map", FileKind::MapFile, png, false},
        {"art as a map", FileKind::MapFile, art, false},
        {"an archive as a map", FileKind::MapFile, grp, false},
        {"a picture", FileKind::PngImage, png, true},
        {"a palette", FileKind::Palette, Bytes(768, 63), true},
        {"a byte above 63", FileKind::Palette, Bytes(768, 64), false},
        {"short of 768", FileKind::Palette, Bytes(767, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Is(c.kind, c.bytes), c.is);
    }
}

// A directory that runs past the bytes read is no archive, however long the
// file: the kind is judged from its head.
TEST(FileKinds, ADirectoryBeyondTheHeadIsNoArchive)
{
    Bytes grp = kelvor::gamedata::WriteGrp({{"A", {1}}});
    kelvor::gamedata::PokeU32(grp, 12, 100000);
    std::vector<kelvor::common::GrpDirectoryEntry> entries;
    EXPECT_EQ(kelvor::common::ReadGrpDirectory(grp, 1ull << 40, &entries), kelvor::common::GrpFault::NotAnArchive);
    EXPECT_TRUE(entries.empty());
}

}  // namespace
