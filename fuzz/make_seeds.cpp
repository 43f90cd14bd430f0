// Writes a small starting corpus for each fuzz target into <dir>/<target>/:
// well-formed files made with the game-data writers, plus a few cut short.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>
#include <stb_image_write.h>

#include "art_writer.h"
#include "image.h"
#include "sound_convert.h"
#include "grp_writer.h"
#include "map_builder.h"
#include "model_writer.h"
#include "rts_writer.h"
#include "voc_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main from its only argument before any seed function runs; every file lands in
// root/target/name.
std::filesystem::path root;

// Creates the target's folder on each call, leaving an existing one as it is. When a file cannot
// be opened it prints the reason and ends the whole program with status 1.
void Write(const std::string &target, const std::string &name, const Bytes &bytes)
{
    std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    FILE *file = std::fopen((dir / name).string().c_str(), "wb");
    if (!file) {
        std::perror(name.c_str());
        std::exit(1);
    }
    // An empty vector skips the write and leaves a zero-length file.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void WriteText(const std::string &target, const std::string &name, const std::string &text)
{
    Write(target, name, Bytes(text.begin(), text.end()));
}

// The file and, for the fuzzers to start from, its first half.
void WriteWithHalf(const std::string &target, const std::string &name, const Bytes &bytes)
{
    Write(target, name, bytes);
    // The half keeps size / 2 bytes, rounded down: 35 bytes give 17, and an empty input gives an
    // empty .half file.
    Write(target, name + ".half", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
}

// Three maps built with MapBuilder, each encoded and written along with its half.
void MapSeeds()
{
    using kelvor::gamedata::MapBuilder;
    {
        MapBuilder b;
        // The two rooms touch along x = 1024; linking comes after both are added.
        b.AddRoom(0, 0, 1024, 1024, -8192, 0);
        b.AddRoom(1024, 0, 2048, 1024, -8192, 256);
        b.LinkSharedWalls();
        b.AddSprite(300, 400, -512, 0);
        b.AddSprite(1500, 500, 0, 1);
        b.Wall(1).lowTag = 5;
        b.SetStart(512, 512, -1024, 512, 0);
        WriteWithHalf("map", "two_rooms.map", kelvor::gamedata::EncodeMap(b.ToFile()));
    }
    {
        MapBuilder b;
        // A square sector 4096 units wide with a square hole from 1024 to 2048, added as an inner
        // loop, and then both planes are sloped.
        b.AddSector({{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}}, -16384, 0);
        b.AddInnerLoop({{1024, 1024}, {1024, 2048}, {2048, 2048}, {2048, 1024}});
        b.SetFloorSlope(0, 2048);
        b.SetCeilingSlope(0, -1024);
        b.AddSprite(3000, 3000, -256, 0);
        b.Sprite(0).flags = 0x31;
        b.SetStart(500, 500, -256, 0, 0);
        WriteWithHalf("map", "pillar_slopes.map", kelvor::gamedata::EncodeMap(b.ToFile()));
    }
    {
        MapBuilder b;
        // Six rooms of 512 units in a row, touching at each multiple of 512. The last two numbers
        // change by -64 and +32 per room, so room 5 gets -4416 and 160.
        for (int32_t i = 0; i < 6; ++i) b.AddRoom(i * 512, 0, i * 512 + 512, 512, -4096 - i * 64, i * 32);
        b.LinkSharedWalls();
        b.Sector(2).lowTag = 7;
        b.SetStart(100, 100, -128, 1024, 0);
        WriteWithHalf("map", "corridor.map", kelvor::gamedata::EncodeMap(b.ToFile()));
    }
}

// Each text begins with its mode byte. '0' is 0x30 and '1' is 0x31, so data[0] & 1 in the script
// target gives mode 0 and mode 1.
void ScriptSeeds()
{
    // The first byte of each input picks the compiler mode.
    WriteText("script", "actors.con",
              "0define HEALTH 100\n"
              "definequote 1 HELLO THERE\n"
              "definesound 2 BLIP.VOC 0 0 0 0 0\n"
              "state quikget ifrnd 128 { quote 1 } else { killit } ends\n"
              "actor 1500 ifp 4 { addphealthl HEALTH state quikget } enda\n"
              "actor 1501 ifcount 6 { palfrom 10 20 30 } else ifdead killit enda\n"
              "useractor 0 1502 ifcanseetarget { addammo 1 2 globalsound 2 } enda\n");
    // It contains the word include, so the script target also writes this text to OTHER.CON, and
    // the script includes itself.
    WriteText("script", "include.con",
              "1include OTHER.CON\n"
              "/* a comment */ // and another\n"
              "actor 7 ifpdistl 1024 { ifmove 3 { addweapon 1 20 } } enda\n");
    // Level, volume, skill and music definitions with no actors, in mode 0.
    WriteText("script", "levels.con",
              "0definelevelname 0 0 E1L1.MAP 01:00 02:00 HOLLYWOOD\n"
              "definevolumename 0 EPISODE\n"
              "defineskillname 0 EASY\n"
              "music 1 A.MID B.MID\n"
              "gamestartup 1 2 3 4 5 6 7 8 9 10\n");
}

// Three VOC seeds: one from SimpleVoc, one mixing four kinds of block, and one built with
// WriteVoc's second argument false.
void VocSeeds()
{
    using namespace kelvor::gamedata;
    WriteWithHalf("voc", "simple.voc", SimpleVoc(11025, SquareWave(64)));
    WriteWithHalf("voc", "blocks.voc",
                  WriteVoc({VocSoundBlock(165, SquareWave(32)), VocOtherBlock(5, {'h', 'i', 0}),
                            VocExtendedBlock(22050, SquareWave(40)), VocSoundBlock(100, SquareWave(8))}));
    WriteWithHalf("voc", "unterminated.voc", WriteVoc({VocSoundBlock(200, SquareWave(16))}, false));
}

// The archive target reads its input both as the main archive and as the
// sound bank, and asks for the names in its own directory and for "A" and "B".
void ArchiveSeeds()
{
    using namespace kelvor::gamedata;
    // The text "define A 1" plus a newline, stored as entry A, one of the names the archive target
    // asks for.
    Bytes text = {'d', 'e', 'f', 'i', 'n', 'e', ' ', 'A', ' ', '1', '\n'};
    WriteWithHalf("archive", "game.grp",
                  WriteGrp({{"A", text}, {"B", Bytes(300, 7)}, {"TILES000.ART", Bytes(40, 1)}, {"EMPTY.TXT", {}}}));
    // Names that differ only in case, plus an empty entry.
    WriteWithHalf("archive", "same_names.grp", WriteGrp({{"a", text}, {"A", Bytes(5, 2)}, {"b", {}}}));
    // A bank holding a VOC image, an empty sound, and square-wave bytes passed in without
    // SimpleVoc around them.
    WriteWithHalf("archive", "sounds.rts",
                  WriteRts({{"BLIP", SimpleVoc(11025, SquareWave(32))}, {"EMPTY", {}}, {"BEEP", SquareWave(16)}}));
}

// The art target reads its input as TILES000.ART and its first 800 bytes as
// the palette.
void ArtSeeds()
{
    using namespace kelvor::gamedata;
    // Four tiles, one of them 0 by 0 and one with a non-zero fourth argument.
    WriteWithHalf("art", "tiles.art",
                  WriteArt(0, {PatternTile(8, 4, 1), PatternTile(0, 0, 0), PatternTile(3, 17, 9, 0x40003),
                               PatternTile(64, 2, 200)}));
    // A tile range that starts at 254 instead of 0.
    WriteWithHalf("art", "from_254.art", WriteArt(254, {PatternTile(2, 2, 5), PatternTile(1, 1, 6)}));
    // A starting tile with no tiles at all.
    WriteWithHalf("art", "empty_range.art", WriteArt(10, {}));
}

void ModelSeeds()
{
    using namespace kelvor::gamedata;
    Md3Data md3;
    // Two frames with one tag each, carrying two copies of one surface with four vertices and two
    // triangles.
    md3.frameCount = 2;
    md3.tagsPerFrame = 1;
    Md3SurfaceData surface;
    surface.shaderPath = "models/thing/skin.tga";
    surface.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {0, 0, 64}};
    surface.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    surface.triangles = {{0, 1, 2}, {0, 2, 3}};
    md3.surfaces = {surface, surface};
    WriteWithHalf("models", "thing.md3", WriteMd3(md3));

    Md2Data md2;
    // One skin path with backslashes and a folder, and one bare name.
    md2.skins = {"models\\thing\\skin.pcx", "skin2.pcx"};
    md2.texCoords = {{0, 0}, {63, 0}, {0, 63}};
    md2.triangles = {{{0, 1, 2}, {0, 1, 2}}, {{2, 1, 0}, {2, 1, 0}}};
    md2.vertices = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    md2.frameCount = 3;
    WriteWithHalf("models", "thing.md2", WriteMd2(md2));

    std::array<uint8_t, 768> palette{};
    // i * 7 wraps past 255: entry 37 holds 259 mod 256 = 3.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> indices(9 * 5);
    // 45 indices spread over 0 to 255 by i * 37 mod 256; index 7 gets 259 mod 256 = 3.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 37 % 256);
    WriteWithHalf("models", "skin.pcx", WritePcx(9, 5, indices, palette));
    // Five by three pixels of three bytes each, 45 bytes in all.
    std::vector<uint8_t> rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 11);
    WriteWithHalf("models", "skin.tga", WriteTga(5, 3, rgb));
}

// The sound target's first byte picks the rate asked for (below 128: the
// source's).
void SoundSeeds()
{
    kelvor::tools::sound::Pcm8 pcm;
    pcm.rate = 11025;
    // Ten samples at 28, then ten at 228, and so on. For i from 0 to 9, (i / 10) % 2 is 0, which
    // picks -1 and gives 128 - 100. The 200 samples make ten full periods.
    for (int i = 0; i < 200; ++i) pcm.samples.push_back(static_cast<uint8_t>(128 + 100 * ((i / 10) % 2 ? 1 : -1)));
    Bytes wav;
    std::string reason;
    kelvor::tools::sound::EncodeWav(pcm, &wav, &reason);
    // A leading 0 is below 128, so the sound target keeps the source's 11025 Hz. The 0x82 set
    // below has its top bit set, and 0x82 & 7 = 2 picks the third rate.
    Bytes seed = {0};
    seed.insert(seed.end(), wav.begin(), wav.end());
    WriteWithHalf("sound", "square.wav", seed);
    seed[0] = 0x82;  // resampled to 8000 Hz
    // The resampled seed is written whole only, without a half.
    Write("sound", "square_8000.wav", seed);

    // A short stereo FLAC, written through libsndfile into a file and read back.
    std::filesystem::path flac = root / "sound" / "tone.flac.tmp";
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 2;
    // 16-bit FLAC in two channels at 16000 Hz.
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    // When libsndfile cannot write the FLAC here, no FLAC seed is made and nothing is reported.
    if (SNDFILE *file = sf_open(flac.string().c_str(), SFM_WRITE, &info)) {
        // The samples are interleaved: 600 shorts make 300 frames of two samples, matching the 300
        // passed to sf_writef_short.
        std::vector<short> frames(2 * 300);
        for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<short>((i * 2654435761u) >> 20);
        sf_writef_short(file, frames.data(), 300);
        sf_close(file);
        std::FILE *in = std::fopen(flac.string().c_str(), "rb");
        // Starts with the same 0 rate byte as the WAV seed, followed by the file read back one
        // byte at a time.
        Bytes bytes = {0};
        int c;
        while (in && (c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        if (in) std::fclose(in);
        // The temporary file is removed so it does not stay in the corpus folder.
        std::filesystem::remove(flac);
        WriteWithHalf("sound", "tone.flac", bytes);
    }
}

void ImageSeeds()
{
    // 7 by 5 RGBA pixels make 140 bytes, filled with i * 37 wrapping at 256.
    kelvor::tools::art::Image image = kelvor::tools::art::BlankImage(7, 5);
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>(i * 37);
    WriteWithHalf("image", "small.png", kelvor::tools::art::EncodePng(image));
    // stb calls this for each chunk of encoded output; context is the Bytes vector the chunk is
    // appended to.
    auto collect = [](void *context, void *data, int size) {
        auto *bytes = static_cast<Bytes *>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    };
    Bytes bmp, tga, jpg;
    // Every encoder gets the same four-channel pixels; the JPEG is written at quality 80.
    stbi_write_bmp_to_func(collect, &bmp, 7, 5, 4, image.rgba.data());
    stbi_write_tga_to_func(collect, &tga, 7, 5, 4, image.rgba.data());
    stbi_write_jpg_to_func(collect, &jpg, 7, 5, 4, image.rgba.data(), 80);
    WriteWithHalf("image", "small.bmp", bmp);
    WriteWithHalf("image", "small.tga", tga);
    WriteWithHalf("image", "small.jpg", jpg);
    // A GIF of 2 x 2 pixels, two colours.
    WriteWithHalf("image", "small.gif",
                  {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, ',', 0, 0, 0, 0, 2, 0,
                   2, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'});
}

}  // namespace

// Ends with status 2 and the usage line unless exactly one folder is given. Each seed group writes
// to its own target folder, so the order of the calls does not matter.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    ArchiveSeeds();
    ArtSeeds();
    MapSeeds();
    ScriptSeeds();
    VocSeeds();
    ModelSeeds();
    SoundSeeds();
    ImageSeeds();
    return 0;
}
