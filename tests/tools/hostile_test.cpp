// Hostile inputs against the tools, each run as its own process with its
// address space capped at 1 GiB (under the sanitizers, which reserve far more
// address space, single allocations are capped instead): small files whose
// headers or directories claim far more than they hold. Each must end with a
// clear message and its exit status, never an abort. Every run's status,
// message and peak memory are printed; the timeout is only a hang guard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sndfile.h>

#include "art_writer.h"
#include "crafted_png.h"
#include "grp_writer.h"
#include "map_builder.h"
#include "run_command.h"
#include "voc_writer.h"
#include "gamedata.h"
#include "map_writer.h"
#include "rts_writer.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kelvor::test::ReadFile;
using kelvor::test::WriteFile;

#if defined(__SANITIZE_ADDRESS__)
// kSanitized is true when the build uses AddressSanitizer, found through GCC's
// __SANITIZE_ADDRESS__ or Clang's __has_feature; RunCapped then limits single allocations through
// ASAN_OPTIONS instead of setting RLIMIT_AS, and the out-of-memory test skips itself.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Result of one RunCapped call; status starts at -1 but RunCapped always overwrites it once the
// child has been reaped.
struct CappedRun {
    int status = -1;      // exit status, 128 + signal when killed
    std::string err;      // standard error
    // ru_maxrss divided by 1024; on Linux ru_maxrss counts kilobytes, so this is whole MiB,
    // rounded down.
    long peakMiB = 0;     // largest resident size
    // Wall-clock time from just before the fork until the child was reaped, so it includes up to
    // 20 ms of polling slack.
    double seconds = 0;
};

// Runs a program with its address space capped, standard output dropped,
// standard error kept. Killed after `guard` seconds (a hang guard only).
CappedRun RunCapped(const std::vector<std::string> &args, int guardSeconds = 240)
{
    // Flushes every stdio stream before forking so that output still buffered in the parent is not
    // written a second time by the child.
    std::fflush(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    // The child's standard error goes to stderr.txt in the current directory, which the parent
    // reads after the wait; each run overwrites the previous run's file.
    if (child == 0) {
        FILE *err = std::freopen("stderr.txt", "w", stderr);
        FILE *out = std::freopen("/dev/null", "w", stdout);
        (void)err, (void)out;
        // setenv changes the environment that execv passes on, so the tool starts with allocations
        // above 1024 MiB returning null instead of aborting, and with leak reports off.
        if (kSanitized) {
            ::setenv("ASAN_OPTIONS", "detect_leaks=0:max_allocation_size_mb=1024:allocator_may_return_null=1", 1);
        } else {
            // Soft and hard limits are both 1 GiB (1 << 30 bytes); the limit survives execv, so it
            // binds the tool and not only this child.
            struct rlimit cap = {1ul << 30, 1ul << 30};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        // execv takes char *const[], hence the const_cast; args must begin with a path, because
        // execv does no PATH search and argv[0] is both the program run and its own argv[0].
        std::vector<char *> argv;
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        // execv requires the argument list to end with a null pointer.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    CappedRun run;
    int status = 0;
    struct rusage usage {};
    // Polls with WNOHANG every 20 ms instead of blocking, so elapsed time can be checked against
    // guardSeconds; wait4 also fills usage with the child's resource use.
    for (;;) {
        pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        // On timeout the child is killed and then reaped with a blocking wait4, so status reports
        // SIGKILL and run.status becomes 128 + 9 = 137; the failure is recorded and the function
        // still returns normally.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(guardSeconds)) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            ADD_FAILURE() << args[0] << " did not finish within " << guardSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A normal exit keeps its exit code; otherwise the signal that ended the child is offset by
    // 128, so an abort (SIGABRT, 6) shows as 134 and fails any case expecting 1 or 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakMiB = usage.ru_maxrss / 1024;
    // Read only after the child is gone, so everything it wrote to standard error is in the file.
    std::vector<uint8_t> err = ReadFile("stderr.txt");
    run.err.assign(err.begin(), err.end());
    return run;
}

// A mono 8-bit WAV of `frames` samples at `rate`.
std::vector<uint8_t> Wav(uint32_t rate, uint32_t frames, uint16_t channels = 1)
{
    // Builds a 44-byte RIFF header followed by `frames` data bytes; the data size is `frames`
    // bytes whatever the channel count, so with more than one channel it holds frames / channels
    // frames.
    std::vector<uint8_t> out;
    // Both helpers append little-endian values, low byte first, as RIFF requires.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)), out.push_back(static_cast<uint8_t>(v >> 8)); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size excludes the 8 bytes of "RIFF" and the size field itself: 4 for "WAVE" + 24
    // for the fmt chunk + 8 for the data header = 36, plus the data.
    put32(36 + frames);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // fmt chunk: length 16, format 1 (integer PCM), channels, rate, byte rate rate × channels,
    // block align channels, 8 bits a sample; Wav(0, 100) therefore has byte rate 0 too, and
    // Wav(8000, 100, 0) has block align 0.
    put32(16), put16(1), put16(channels), put32(rate), put32(rate * channels), put16(channels), put16(8);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(frames);
    // 128 is the zero level of unsigned 8-bit PCM, so the data is silence.
    out.resize(out.size() + frames, 128);
    return out;
}

// Silence as FLAC through libsndfile: minutes of it take a few kilobytes.
void WriteSilentFlac(const std::string &path, int rate, sf_count_t frames)
{
    // Mono 16-bit FLAC; all other SF_INFO fields stay zero, as sf_open in write mode expects.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT_NE returns from this void helper on failure and the calling test carries on;
    // sf_strerror(nullptr) reports the last failed open.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Writes from one 65,536-sample buffer of zeros; 17,000,000 frames take 259 full chunks
    // (16,973,824 frames) and a last chunk of 26,176.
    std::vector<short> zeros(1 << 16, 0);
    for (sf_count_t done = 0; done < frames;) {
        sf_count_t now = std::min<sf_count_t>(frames - done, static_cast<sf_count_t>(zeros.size()));
        sf_writef_short(file, zeros.data(), now);
        done += now;
    }
    sf_close(file);
}

// 1,024 sectors that all claim one loop of 8,192 walls (a circle): within
// the engine's limits, about 300 KB.
std::vector<uint8_t> SharedWallsMap()
{
    kelvor::gamedata::MapFile map;
    constexpr int kWalls = 8192;
    for (int i = 0; i < kWalls; ++i) {
        WallRecord wall{};
        // Points lie on a circle of radius 65,536 around the origin; nextPoint wraps 8191 back to
        // 0, so the 8,192 walls form one closed loop.
        double angle = 2 * M_PI * i / kWalls;
        wall.x = static_cast<int32_t>(std::lround(65536 * std::cos(angle)));
        wall.y = static_cast<int32_t>(std::lround(65536 * std::sin(angle)));
        // nextWall and nextSector of -1 make every wall one-sided.
        wall.nextPoint = static_cast<int16_t>((i + 1) % kWalls);
        wall.nextWall = -1;
        wall.nextSector = -1;
        map.walls.push_back(wall);
    }
    // Each sector has firstWall 0 and wallCount 8192, so all 1,024 sectors claim the same walls;
    // only their floors differ, by 256 per sector.
    for (int s = 0; s < 1024; ++s) {
        SectorRecord sector{};
        sector.firstWall = 0;
        sector.wallCount = kWalls;
        sector.floorZ = s * 256;
        map.sectors.push_back(sector);
    }
    return kelvor::gamedata::EncodeMap(map);
}

// One tool run, with the exit status it must end with and a substring its standard error must
// contain.
struct Case {
    const char *name;
    std::vector<std::string> args;  // the tool first
    int status;
    const char *message;
};

}  // namespace

TEST(HostileInput, SmallFilesEndWithAMessageInBoundedMemory)
{
    kelvor::test::ScopedWorkDir dir;
    // An RTS bank of 20,000 entries, each claiming the same megabyte.
    {
        // Only the middle entry holds data, 1 MiB of 128s. The directory found by
        // RtsDirectoryOffset is cut off and replaced by 20,000 copies of its bytes 16 to 31, and
        // the 32-bit value at offset 4 is set to match, so every entry points at that one
        // megabyte.
        std::vector<kelvor::gamedata::RtsSound> entries(3);
        entries[1].data.assign(1 << 20, 128);
        std::vector<uint8_t> bank = kelvor::gamedata::WriteRtsRaw(entries);
        uint32_t directory = kelvor::gamedata::RtsDirectoryOffset(bank);
        std::vector<uint8_t> entry(bank.begin() + directory + 16, bank.begin() + directory + 32);
        bank.resize(directory);
        for (int i = 0; i < 20000; ++i) bank.insert(bank.end(), entry.begin(), entry.end());
        kelvor::gamedata::PokeU32(bank, 4, 20000);
        WriteFile("overlap.rts", bank);
    }
    // 10 Hz to 65,535 Hz is a ratio above 256; this rate is refused before the 1,048,576 frames
    // are resampled.
    WriteFile("slow.wav", Wav(10, 1 << 20));
    // 1,048,576 frames from 1,000 Hz to 65,535 Hz give 1,048,576 × 65.535 = 68,718,428 samples,
    // the number in the expected message.
    WriteFile("long.wav", Wav(1000, 1 << 20));
    WriteFile("zero-rate.wav", Wav(0, 100));
    WriteFile("no-channels.wav", Wav(8000, 100, 0));
    // 17,000,000 frames at 8,000 Hz are 2,125 seconds, about 35 minutes, yet the file stays a few
    // kilobytes.
    WriteSilentFlac("silence.flac", 8000, 17000000);
    // Each of these images alone gives 4096 × 4096 = 16,777,216 one-pixel tiles, the count in the
    // expected message.
    std::vector<uint8_t> big = kelvor::test::CraftedPng(4096, 4096, kelvor::test::PngRowBytes(4096, 4096));
    for (const char *name : {"a.png", "b.png", "c.png", "d.png"}) WriteFile(name, big);
    // The last argument sets how much image data the file claims: 256 MiB for a single pixel, 100
    // bytes for 60000 × 60000 pixels and for 0 × 0.
    WriteFile("bomb.png", kelvor::test::CraftedPng(1, 1, 256u << 20));
    WriteFile("huge.png", kelvor::test::CraftedPng(60000, 60000, 100));
    WriteFile("empty.png", kelvor::test::CraftedPng(0, 0, 100));
    // A 768-byte palette of all 10s for the --palette option.
    WriteFile("PALETTE.DAT", std::vector<uint8_t>(768, 10));
    WriteFile("shared.map", SharedWallsMap());

    // These macros are handed to execv as paths, so each must name a built tool by path.
    const std::string sound = KELVOR_SOUND_TOOL, art = KELVOR_ART_TOOL, map = KELVOR_MAP_TOOL;
    // Status 2 for each refused input; the map render instead ends with 1 and still writes
    // plan.png, which is checked after the loop.
    const Case cases[] = {
        {"bank of 20,000 entries on one megabyte", {sound, "bank", "list", "overlap.rts"}, 2,
         "is not a usable RTS bank: entries 0 and 1 share bytes 12 onwards"},
        {"10 Hz WAV to 65,535 Hz", {sound, "import", "--rate", "65535", "--output", "O.VOC", "slow.wav"}, 2,
         "cannot be resampled from 10 Hz to 65535 Hz: the rates may differ by at most 256 times"},
        {"1,000 Hz WAV to 65,535 Hz: 68 million samples", {sound, "import", "--rate", "65535", "--output", "O.VOC", "long.wav"},
         2, "at 65535 Hz it has 68718428 samples, more than the 16777203 one VOC block can hold"},
        {"35 minutes of silence as FLAC", {sound, "import", "--output", "O.VOC", "silence.flac"}, 2,
         "at 8000 Hz it has 17000000 samples, more than the 16777203"},
        {"WAV with a rate of 0", {sound, "import", "--output", "O.VOC", "zero-rate.wav"}, 2,
         "its WAV header is impossible: its sample rate is 0 Hz"},
        {"WAV with 0 channels", {sound, "import", "--output", "O.VOC", "no-channels.wav"}, 2,
         "its WAV header is impossible: its channels is 0"},
        {"four 4096 x 4096 images cut into 1 x 1 tiles",
         {art, "import", "--palette", "PALETTE.DAT", "--grid", "1x1", "--output", "O.ART", "a.png", "b.png", "c.png", "d.png"},
         2, "16777216 tiles from 0 run past the last tile number 9215"},
        {"1 x 1 PNG inflating to 256 MiB", {art, "import", "--palette", "PALETTE.DAT", "--output", "O.ART", "bomb.png"}, 2,
         "its image data inflates to more than its size of 1x1 pixels needs"},
        {"60000 x 60000 PNG", {art, "import", "--palette", "PALETTE.DAT", "--output", "O.ART", "huge.png"}, 2,
         "its size is 60000x60000 pixels, more than the 4096x4096 that can be read (64 MiB)"},
        {"0 x 0 PNG", {art, "palette", "import", "--output", "P.DAT", "empty.png"}, 2, "its size is 0x0 pixels"},
        {"1,024 sectors on one range of 8,192 walls", {map, "render", "shared.map", "--output", "plan.png"}, 1,
         "1023 sectors were not filled: their walls belong to an earlier sector (sector 1 claims walls of sector 0)"},
    };
    // Header for the summary table; its column widths match the printf for each run below.
    std::printf("%-48s %6s %8s %8s  %s\n", "case", "status", "peak MiB", "seconds", "message");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CappedRun run = RunCapped(c.args);
        // Only the first line of standard error is printed; find returns npos when there is no
        // newline, and substr then keeps the whole text.
        std::string line = run.err.substr(0, run.err.find('\n'));
        std::printf("%-48s %6d %8ld %8.2f  %s\n", c.name, run.status, run.peakMiB, run.seconds, line.c_str());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A case passes only when the tool refuses it through its own check, not through the
        // out-of-memory report the next test looks for.
        EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
    }
    // The render case wrote its picture even though it ended with status 1.
    EXPECT_TRUE(fs::is_regular_file("plan.png"));
}

// When memory does run out, the tool says so and which file it was reading.
TEST(HostileInput, RunningOutOfMemoryIsReportedNotAnAbort)
{
    // Under AddressSanitizer a failed allocation aborts the process, which would fail the
    // exit-status check below.
    if (kSanitized) GTEST_SKIP() << "the sanitizers abort on a failed allocation by design";
    kelvor::test::ScopedWorkDir dir;
    WriteFile("big.png", kelvor::test::CraftedPng(4096, 4096, kelvor::test::PngRowBytes(4096, 4096)));
    WriteFile("PALETTE.DAT", std::vector<uint8_t>(768, 10));
    // 100 MiB of address space cannot hold the program and the picture twice.
    pid_t child = ::fork();
    // The child caps its address space at 100 MiB (100 << 20 bytes); standard output is not
    // redirected here, so the tool's output reaches the test's own.
    if (child == 0) {
        FILE *err = std::freopen("stderr.txt", "w", stderr);
        (void)err;
        struct rlimit cap = {100ul << 20, 100ul << 20};
        ::setrlimit(RLIMIT_AS, &cap);
        ::execl(KELVOR_ART_TOOL, KELVOR_ART_TOOL, "import", "--palette", "PALETTE.DAT", "--output", "O.ART", "big.png",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // A blocking wait with no hang guard, unlike RunCapped.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<uint8_t> bytes = ReadFile("stderr.txt");
    std::string err(bytes.begin(), bytes.end());
    // ASSERT, so a death by signal reports the signal and stops before the exit code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(WEXITSTATUS(status), 2) << err;
    // Any of three messages counts, one for each place the allocation may fail under the cap:
    // reading the file, the pixel buffer, or decoding.
    bool reported = err.find("kelvor-art: out of memory reading 'big.png'") != std::string::npos ||
                    err.find("there is not enough memory for its 4096x4096 pixels") != std::string::npos ||
                    err.find("decoding it needs more memory") != std::string::npos;
    EXPECT_TRUE(reported) << err;
    // A failed import must not leave an output file behind.
    EXPECT_FALSE(fs::exists("O.ART"));
}

// Every writer under a file size limit (prlimit --fsize): the write fails with
// "File too large" and exit status 2, never SIGXFSZ; the old output stays and
// no temporary file is left.
TEST(HostileInput, EveryWriterReportsAFileSizeLimit)
{
    kelvor::test::ScopedWorkDir dir;
    // Inputs whose outputs are all larger than the limit.
    uint32_t seed = 12345;
    // A 32-bit linear congruential generator with a fixed seed, taking the top byte of each step:
    // the inputs are the same on every run, and noisy pixels keep compressed outputs such as PNG
    // above the 600-byte limit.
    auto noise = [&] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24); };
    kelvor::gamedata::ArtTile tile;
    tile.width = tile.height = 64;
    // 64 × 64 = 4,096 pixel bytes in the one tile.
    for (int i = 0; i < 64 * 64; ++i) tile.pixels.push_back(noise());
    WriteFile("TILES.ART", kelvor::gamedata::WriteArt(0, {tile}));
    std::vector<uint8_t> palette(768);
    // Each palette component is reduced to 0..63.
    for (uint8_t &c : palette) c = noise() % 64;
    WriteFile("PALETTE.DAT", palette);
    WriteFile("image.png", kelvor::test::CraftedPng(64, 64, kelvor::test::PngRowBytes(64, 64)));
    WriteFile("sound.wav", Wav(8000, 2000));
    WriteFile("SOUND.VOC", kelvor::gamedata::SimpleVoc(8000, std::vector<uint8_t>(2000, 128)));
    WriteFile("BANK.RTS", kelvor::gamedata::WriteRts({{"SOUND", kelvor::gamedata::SimpleVoc(8000, std::vector<uint8_t>(2000, 1))}}));
    WriteFile("BIG.DAT", std::vector<uint8_t>(5000, 7));
    // The archive holds one 5,000-byte file, so extracting it must write more than 600 bytes.
    WriteFile("GAME.GRP", kelvor::gamedata::WriteGrp({{"BIG.DAT", std::vector<uint8_t>(5000, 7)}}));
    kelvor::gamedata::MapBuilder builder;
    // Six 512-unit rooms in a row, at x = 0, 512 and on up to 2560; LinkSharedWalls joins the
    // walls neighbouring rooms share.
    for (int32_t i = 0; i < 6; ++i) builder.AddRoom(i * 512, 0, i * 512 + 512, 512, -4096, 0);
    builder.LinkSharedWalls();
    WriteFile("LEVEL.MAP", kelvor::gamedata::EncodeMap(builder.ToFile()));
    // Folder that extract and export write into.
    fs::create_directories("out");

    const std::string grp = KELVOR_GRP_TOOL, art = KELVOR_ART_TOOL, sound = KELVOR_SOUND_TOOL, map = KELVOR_MAP_TOOL,
                      edit = KELVOR_EDIT_TOOL, demo = KELVOR_DEMO_TOOL;
    // One command run under the size limit, and the path whose earlier contents must survive it.
    struct Writer {
        std::string command;
        std::string output;  // the file kept as it was
    } writers[] = {
        // --force: the stand-in old file is not of the kind the tool writes.
        {grp + " pack --force O.GRP BIG.DAT", "O.GRP"},
        {grp + " extract GAME.GRP -C out", "out/BIG.DAT"},
        {art + " import --force --palette PALETTE.DAT --output O.ART image.png", "O.ART"},
        {art + " export --force --palette PALETTE.DAT --output out TILES.ART", "out/tile0000.png"},
        {art + " export --force --palette PALETTE.DAT --sheet O.png TILES.ART", "O.png"},
        {art + " palette import --force --output O.DAT PALETTE.DAT.gpl", "O.DAT"},
        {art + " palette export --force --output O.gpl PALETTE.DAT", "O.gpl"},
        {sound + " import --force --output O.VOC sound.wav", "O.VOC"},
        {sound + " export --force --output O.wav SOUND.VOC", "O.wav"},
        {sound + " bank pack --force --output O.RTS SOUND.VOC", "O.RTS"},
        {sound + " bank extract --force --output out BANK.RTS", "out/SOUND.voc"},
        {map + " render --force LEVEL.MAP --output O.png", "O.png"},
        {edit + " --resave LEVEL.MAP O.MAP", "O.MAP"},
        {demo + " out", "out/DEMO.GRP"},
    };
    // The GIMP palette that palette import reads, made without a limit.
    ASSERT_EQ(kelvor::test::RunCommand(art + " palette export --output PALETTE.DAT.gpl PALETTE.DAT").status, 0);
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.command);
        // Before each run the output holds the three bytes "old", which it must still hold
        // afterwards.
        WriteFile(w.output, std::string("old"));
        // prlimit sets RLIMIT_FSIZE to 600 bytes for the command; a write past it raises SIGXFSZ,
        // which by default ends the process, so status 2 with EFBIG's "File too large" shows the
        // tool handled the failure. 2>&1 puts the message into run.output.
        kelvor::test::CommandRun run = kelvor::test::RunCommand("prlimit --fsize=600 -- " + w.command + " 2>&1");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
        EXPECT_EQ(ReadFile(w.output), std::vector<uint8_t>({'o', 'l', 'd'}));
        // After every writer, both folders are scanned for names starting with a dot, which are
        // counted as temporary files left behind.
        for (const char *folder : {".", "out"})
            for (const auto &entry : fs::directory_iterator(folder))
                EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    }
}
