#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "test_support.h"
#include "write_faults.h"

namespace {

namespace fs = std::filesystem;
using kelvor::platform::AtomicBatch;
using kelvor::platform::AtomicFile;
using kelvor::platform::Links;
using kelvor::platform::WriteFileAtomic;

std::string Read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> Entries(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

TEST(AtomicFileTest, WritesWholeFilesAndKeepsTheOldPermissions)
{
    kelvor::test::ScopedWorkDir dir;
    mode_t umaskNow = ::umask(022);
    ::umask(umaskNow);

    // A new file gets the permissions fopen would give it.
    std::string error;
    ASSERT_TRUE(WriteFileAtomic("new.bin", "abc", 3, &error)) << error;
    EXPECT_EQ(Read("new.bin"), "abc");
    EXPECT_EQ(ModeOf("new.bin"), 0666 & ~umaskNow);

    // A replaced file keeps its permission bits; empty contents are a file too.
    Put("old.bin", "previous contents");
    ::chmod("old.bin", 0640);
    ASSERT_TRUE(WriteFileAtomic("old.bin", nullptr, 0, &error)) << error;
    EXPECT_EQ(Read("old.bin"), "");
    EXPECT_EQ(ModeOf("old.bin"), 0640u);

    // Streamed in uneven pieces around the writer's buffer size.
    std::string big = Pattern(300000);
    AtomicFile file;
    ASSERT_TRUE(file.Open("big.bin", &error)) << error;
    size_t at = 0;
    for (size_t piece : {1u, 65535u, 70000u, 3u, 65536u, 200000u}) {
        size_t n = std::min(piece, big.size() - at);
        ASSERT_TRUE(file.Write(big.data() + at, n));
        at += n;
    }
    EXPECT_FALSE(fs::exists("big.bin")) << "the target appears only at Commit";
    ASSERT_TRUE(file.Commit(&error)) << error;
    EXPECT_EQ(Read("big.bin"), big);

    // Through a symbolic link the linked file is replaced and the link stays.
    Put("real.cfg", "old");
    fs::create_symlink("real.cfg", "link.cfg");
    ASSERT_TRUE(WriteFileAtomic("link.cfg", "new", 3, &error)) << error;
    EXPECT_TRUE(fs::is_symlink("link.cfg"));
    EXPECT_EQ(Read("real.cfg"), "new");

    EXPECT_EQ(Entries("."), (std::set<std::string>{"new.bin", "old.bin", "big.bin", "real.cfg", "link.cfg"}));
}

TEST(AtomicFileTest, RefusesWhatIsNotAFileWithTheCause)
{
    kelvor::test::ScopedWorkDir dir;
    fs::create_directory("folder");
    struct Case {
        const char *path;
        const char *cause;
    } cases[] = {
        {"folder", "Is a directory"},
        {"missing/out.bin", "No such file or directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(WriteFileAtomic(c.path, "abc", 3, &error));
        EXPECT_NE(error.find(std::string("'") + c.path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(Entries("."), (std::set<std::string>{"folder"}));
}

TEST(AtomicFileTest, AnUncommittedFileLeavesTheOldOneAndNoTemporary)
{
    kelvor::test::ScopedWorkDir dir;
    Put("keep.bin", "old");
    {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.Open("keep.bin", &error)) << error;
        file.Write("new contents", 12);
    }
    EXPECT_EQ(Read("keep.bin"), "old");
    EXPECT_EQ(Entries("."), std::set<std::string>{"keep.bin"});
}

// Both ways of writing, failing part way: the old file stays whole, the
// temporary file goes, and the message names the file and the cause.
int WriteBigOverOld(const std::string &cause)
{
    std::string big = Pattern(400000);
    std::string error;
    bool whole = WriteFileAtomic("data.bin", big.data(), big.size(), &error);
    if (whole || error.find("'data.bin'") == std::string::npos || error.find(cause) == std::string::npos) {
        std::fprintf(stderr, "WriteFileAtomic: %d '%s'\n", whole, error.c_str());
        return 1;
    }
    AtomicFile file;
    if (!file.Open("data.bin", &error)) return 2;
    bool allWritten = true;
    for (size_t at = 0; at < big.size(); at += 1000) allWritten = file.Write(big.data() + at, 1000) && allWritten;
    error.clear();
    if (allWritten || file.Commit(&error) || error.find(cause) == std::string::npos) {
        std::fprintf(stderr, "AtomicFile: %d '%s'\n", allWritten, error.c_str());
        return 3;
    }
    if (Read("data.bin") != "old and whole") return 4;
    if (Entries(".") != std::set<std::string>{"data.bin"}) return 5;
    return 0;
}

TEST(AtomicFileTest, AFailedWriteLeavesTheOldFile)
{
    kelvor::test::ScopedWorkDir dir;
    Put("data.bin", "old and whole");
    EXPECT_EQ(kelvor::test::RunWithFileSizeLimit(100000, [] { return WriteBigOverOld("File too large"); }), 0);
    EXPECT_EQ(Read("data.bin"), "old and whole");
}

TEST(AtomicFileTest, AFullDiskLeavesTheOldFile)
{
    kelvor::test::ScopedWorkDir dir;
    int status = kelvor::test::RunOnSmallTmpfs(dir.path().string(), 128 * 1024, [] {
        Put("data.bin", "old and whole");
        return WriteBigOverOld("No space left on device");
    });
    if (status == kelvor::test::kSkipped) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0);
}

// Temporary files left by a run that was killed are hidden, and the next
// write of the same file takes them over or removes them; one that another
// writer holds (locked) is left to it.
TEST(AtomicFileTest, StaleTemporariesGoWithTheNextWrite)
{
    kelvor::test::ScopedWorkDir dir;
    Put(".data.bin.~0", "stale from a killed run");
    Put(".data.bin.~5", "stale too");
    std::string error;
    ASSERT_TRUE(WriteFileAtomic("data.bin", "new", 3, &error)) << error;
    EXPECT_EQ(Read("data.bin"), "new");
    EXPECT_EQ(Entries("."), std::set<std::string>{"data.bin"});

    // A writer in progress elsewhere: its temporary stays, this write uses another.
    Put(".data.bin.~0", "busy");
    int held = ::open(".data.bin.~0", O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(WriteFileAtomic("data.bin", "newer", 5, &error)) << error;
    ::close(held);
    EXPECT_EQ(Read("data.bin"), "newer");
    EXPECT_EQ(Entries("."), (std::set<std::string>{".data.bin.~0", "data.bin"}));
}

// With Links::Replace a link at the path is replaced by the file; the file or
// folder it points to is not touched. Links::Follow writes where it points.
TEST(AtomicFileTest, ReplacingALinkLeavesWhatItPointsTo)
{
    kelvor::test::ScopedWorkDir dir;
    Put("victim", "keep me");
    fs::create_directory("victim-dir");
    fs::create_symlink("victim", "to-file");
    fs::create_symlink("victim-dir", "to-dir");
    fs::create_symlink("nowhere", "dangling");
    for (const char *link : {"to-file", "to-dir", "dangling"}) {
        SCOPED_TRACE(link);
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.Open(link, &error, Links::Replace)) << error;
        file.Write("new", 3);
        ASSERT_TRUE(file.Commit(&error)) << error;
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(Read(link), "new");
    }
    EXPECT_EQ(Read("victim"), "keep me");
    EXPECT_TRUE(fs::is_empty("victim-dir"));
    EXPECT_FALSE(fs::exists("nowhere"));

    fs::create_symlink("victim", "followed");
    std::string error;
    ASSERT_TRUE(WriteFileAtomic("followed", "through", 7, &error)) << error;
    EXPECT_TRUE(fs::is_symlink("followed"));
    EXPECT_EQ(Read("victim"), "through");
}

// A program that set up the write signal handling and is stopped by SIGTERM
// or SIGINT in the middle of writing removes its temporary files (a single
// file and a batch) and still ends of that signal; SIGXFSZ is ignored.
TEST(AtomicFileTest, SigtermAndSigintRemoveTheTemporaries)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        kelvor::test::ScopedWorkDir dir;
        Put("old.bin", "old");
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child == 0) {
            // As a program started in the foreground has them (a background
            // job of a shell may inherit SIGINT ignored, which is kept).
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            kelvor::platform::InstallWriteSignalHandling();
            struct sigaction xfsz {};
            ::sigaction(SIGXFSZ, nullptr, &xfsz);
            if (xfsz.sa_handler != SIG_IGN) ::_exit(3);
            AtomicFile file;
            if (!file.Open("old.bin", nullptr)) ::_exit(4);
            file.Write("new", 3);
            AtomicBatch batch(Links::Replace, [](const std::string &, const std::string &) {});
            for (int i = 0; i < 10; ++i) batch.Add("batch" + std::to_string(i), "x", 1);
            if (Entries(".").size() != 12) ::_exit(5);
            ::raise(signal);
            ::_exit(6);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(Entries("."), std::set<std::string>{"old.bin"});
        EXPECT_EQ(Read("old.bin"), "old");
    }
}

// A batch reports each file as it is put in place or fails; a failed one
// leaves its old file and no temporary, the others are written whole.
TEST(AtomicFileTest, ABatchWritesEachFileWholeOrNotAtAll)
{
    kelvor::test::ScopedWorkDir dir;
    Put("big.bin", "old and whole");
    int status = kelvor::test::RunWithFileSizeLimit(100000, [] {
        std::string big = Pattern(400000), report;
        {
            AtomicBatch batch(Links::Replace, [&](const std::string &path, const std::string &error) {
                report += path + ":" + error + ";";
            });
            batch.Add("a.bin", "alpha", 5);
            batch.Add("big.bin", big.data(), big.size());
            batch.Add("c.bin", "gamma", 5);
            batch.Finish();
        }
        std::fprintf(stderr, "%s\n", report.c_str());
        return report == "big.bin:cannot write 'big.bin': File too large;a.bin:;c.bin:;" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read("a.bin"), "alpha");
    EXPECT_EQ(Read("c.bin"), "gamma");
    EXPECT_EQ(Read("big.bin"), "old and whole");
    EXPECT_EQ(Entries("."), (std::set<std::string>{"a.bin", "big.bin", "c.bin"}));
}

}  // namespace
