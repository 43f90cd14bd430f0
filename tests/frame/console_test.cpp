// The console log, command dispatch and the text console on the terminal.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "frame/console.h"
#include "frame_fixture.h"
#include "platform/terminal.h"

using namespace frame_test;

namespace {

TEST(ConsoleLog, ClearPrintAndTheLimitOfOnePrint)
{
    // Printed before the Clear, so the empty log afterwards shows that Clear removed it.
    KELVOR_CONSOLE_PrintFormatted("before\r\n");
    KELVOR_CONSOLE_Clear();
    EXPECT_EQ(Log(), "");
    KELVOR_CONSOLE_PrintFormatted("value %d and %s\r\n", 42, "text");
    EXPECT_EQ(Log(), "value 42 and text\r\n");
    // Length counts the bytes of the log: 5 + 1 + 2 + 1 + 3 + 1 + 4 + 2 = 19 for the line above.
    EXPECT_EQ(kelvor::engine::console::Length(), 19);

    KELVOR_CONSOLE_Clear();
    std::string big(400, 'z');
    KELVOR_CONSOLE_PrintFormatted("%s", big.c_str());
    // 400 characters are printed and only the first 255 are kept.
    EXPECT_EQ(Log(), std::string(255, 'z'));  // a print keeps at most 255 characters
}

TEST(ConsoleLog, AFullLogKeepsItsNewestWholeLines)
{
    KELVOR_CONSOLE_Clear();
    kelvor::engine::console::ReadPosition reader;
    std::string seen;
    // Each line is 28 bytes, so 5000 lines make 140000 bytes, more than twice the 65535-byte
    // limit, and the oldest lines are dropped.
    for (int i = 0; i < 5000; ++i) {
        KELVOR_CONSOLE_PrintFormatted("line %05d of the long log\r\n", i);
        if (i == 10) kelvor::engine::console::ReadSince(&reader, &seen);
    }
    std::string log = Log();
    EXPECT_LE(log.size(), 65535u);
    EXPECT_GT(log.size(), 60000u);
    EXPECT_EQ(log.rfind("line ", 0), 0u);  // starts at the start of a line
    EXPECT_EQ(log.substr(log.size() - 28), "line 04999 of the long log\r\n");
    EXPECT_EQ(static_cast<size_t>(kelvor::engine::console::Length()), log.size());

    // A reader that fell behind gets what is still there, from a line start.
    std::string rest;
    kelvor::engine::console::ReadSince(&reader, &rest);
    // The reader's old position is gone, so it receives the whole remaining log, which begins at a
    // line start.
    EXPECT_EQ(rest, log);
    std::string none;
    kelvor::engine::console::ReadSince(&reader, &none);
    EXPECT_EQ(none, "");

    // After a clear, a reader starts again from the first byte.
    KELVOR_CONSOLE_Clear();
    KELVOR_CONSOLE_PrintFormatted("fresh\r\n");
    std::string fresh;
    kelvor::engine::console::ReadSince(&reader, &fresh);
    EXPECT_EQ(fresh, "fresh\r\n");
    EXPECT_EQ(seen.substr(0, 28), "line 00000 of the long log\r\n");
}

TEST(ConsoleLog, PrintsFromManyThreadsStayWhole)
{
    KELVOR_CONSOLE_Clear();
    std::atomic<bool> stop{false};
    // Takes snapshots while the writers print; each snapshot must be empty or end in CRLF, so no
    // snapshot catches a half-written print.
    std::thread reader([&] {
        while (!stop) {
            std::string snapshot = KELVOR_CONSOLE_GetLogText();
            ASSERT_TRUE(snapshot.empty() || snapshot.substr(snapshot.size() - 2) == "\r\n");
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) KELVOR_CONSOLE_PrintFormatted("thread %d line %d\r\n", t, i);
        });
    for (auto &w : writers) w.join();
    stop = true;
    reader.join();
    // Every line is whole: the log keeps the newest whole lines.
    std::string log = Log();
    std::regex line("thread [0-3] line [0-9]+\r\n");
    size_t start = 0, lines = 0;
    // Walks each newline-ended line and matches it in full against the regex.
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        ASSERT_TRUE(std::regex_match(log.substr(start, end + 1 - start), line)) << log.substr(start, 40);
    // The walk must end exactly at the log's end, which shows no trailing partial line is left.
    EXPECT_EQ(start, log.size());
    // Four threads of 2000 lines each far exceed the log limit, yet well over 1000 whole lines
    // remain.
    EXPECT_GT(lines, 1000u);
}

// Shared between tests and between the test thread and the console thread, hence the mutex. The
// result field is what RecordCommand returns.
struct CallRecord {
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<uintptr_t> contexts;
    std::thread::id thread;
    int32_t result = 1;
};
CallRecord calls;

// Records the line, the context and the calling thread under the lock, then returns calls.result.
int32_t RecordCommand(const char *line, uintptr_t context)
{
    std::lock_guard<std::mutex> guard(calls.lock);
    calls.lines.push_back(line);
    calls.contexts.push_back(context);
    calls.thread = std::this_thread::get_id();
    return calls.result;
}

TEST(ConsoleCommands, DispatchToCallbackOrUnknown)
{
    struct Case {
        ConsoleCallback callback;
        int32_t result;
        const char *line;
        const char *logged;
    };
    // The rows cover: no callback gives "Unknown command"; a callback returning 1 logs nothing;
    // one returning 0 falls back to "Unknown command"; an empty line is still reported.
    const Case cases[] = {
        {nullptr, 0, "jump", "Unknown command: jump\r\n"},
        {RecordCommand, 1, "jump", ""},
        {RecordCommand, 0, "fly", "Unknown command: fly\r\n"},
        {nullptr, 0, "", "Unknown command: \r\n"},
    };
    for (const Case &c : cases) {
        // Names each row by its index, found by subtracting array pointers.
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        KELVOR_CONSOLE_Clear();
        calls.lines.clear();
        calls.result = c.result;
        // The context set here must come back unchanged in the callback's second argument.
        KELVOR_CONSOLE_SetConsoleCallback(c.callback, 0xC0FFEE);
        kelvor::engine::console::DispatchConsoleCommand(c.line);
        EXPECT_EQ(Log(), c.logged) << c.line;
        if (c.callback) {
            ASSERT_EQ(calls.lines.size(), 1u);
            EXPECT_EQ(calls.lines[0], c.line);
            EXPECT_EQ(calls.contexts[0], 0xC0FFEEu);
        }
    }
    // Clears the callback so the later tests start without one.
    KELVOR_CONSOLE_SetConsoleCallback(nullptr, 0);
}

// The terminal redirected to two pipes: the test types into one and reads the
// console's output from the other.
class TextConsoleTest : public ::testing::Test {
protected:
    // The terminal reads from input_[0] and writes to output_[1]. The test types into input_[1]
    // and reads from output_[0].
    void SetUp() override
    {
        ASSERT_EQ(::pipe(input_), 0);
        ASSERT_EQ(::pipe(output_), 0);
        kelvor::platform::SetTerminalDescriptors(input_[0], output_[1]);
        KELVOR_CONSOLE_Clear();
        calls.lines.clear();
        calls.contexts.clear();
        calls.result = 1;
    }
    void TearDown() override
    {
        // The console is hidden before its callback and descriptors are reset and the pipes are
        // closed.
        KELVOR_CONSOLE_HideTextConsole();
        KELVOR_CONSOLE_SetConsoleCallback(nullptr, 0);
        kelvor::platform::SetTerminalDescriptors(-1, -1);
        for (int fd : {input_[0], input_[1], output_[0], output_[1]})
            if (fd >= 0) ::close(fd);
    }
    void Type(const std::string &text) { ASSERT_EQ(::write(input_[1], text.data(), text.size()), (ssize_t)text.size()); }
    void EndInput()
    {
        ::close(input_[1]);
        // Marked -1 so TearDown does not close it a second time.
        input_[1] = -1;
    }
    // Reads the console's output until it holds `wanted` (or the time passes).
    bool WaitForOutput(const std::string &wanted, int milliseconds = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (output.find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd watch = {output_[0], POLLIN, 0};
            // Waits at most 50 ms for data, so the deadline is checked often.
            if (::poll(&watch, 1, 50) > 0) {
                char chunk[4096];
                ssize_t got = ::read(output_[0], chunk, sizeof chunk);
                if (got > 0) output.append(chunk, static_cast<size_t>(got));
            }
        }
        return true;
    }
    bool WaitForCalls(size_t n)
    {
        // Polls up to 500 times, 10 ms apart, which is about five seconds.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> guard(calls.lock);
                if (calls.lines.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::string output;
};

TEST_F(TextConsoleTest, ShowsTheLogAndSendsTypedLinesFromItsOwnThread)
{
    KELVOR_CONSOLE_PrintFormatted("before the console\r\n");
    KELVOR_CONSOLE_SetConsoleCallback(RecordCommand, 7);
    // The argument 0 opens a console that reads input; the tests open with 1 for a read-only
    // console.
    KELVOR_CONSOLE_ShowTextConsole(0);
    // The log printed before the show appears on the console.
    ASSERT_TRUE(WaitForOutput("before the console\r\n"));
    KELVOR_CONSOLE_PrintFormatted("while open\r\n");
    ASSERT_TRUE(WaitForOutput("while open\r\n"));

    // Three lines arrive: one ended by LF, one by CRLF, and a 300-character line. The CR is
    // removed and the long line is cut to 255.
    Type("first command\nsecond\r\n" + std::string(300, 'w') + "\n");
    ASSERT_TRUE(WaitForCalls(3));
    {
        std::lock_guard<std::mutex> guard(calls.lock);
        EXPECT_EQ(calls.lines[0], "first command");
        EXPECT_EQ(calls.lines[1], "second");
        EXPECT_EQ(calls.lines[2], std::string(255, 'w'));  // the input line holds 255 characters
        EXPECT_EQ(calls.contexts[0], 7u);
        // The callback runs on the console's own thread, not the test thread.
        EXPECT_NE(calls.thread, std::this_thread::get_id());
    }
    // A result of 0 makes the console print "Unknown command" to its output.
    calls.result = 0;
    Type("nonsense\n");
    ASSERT_TRUE(WaitForOutput("Unknown command: nonsense\r\n"));
    EXPECT_EQ(output.find("before the console"), output.rfind("before the console"));  // shown once

    // The end of input is the close box; a later show opens with the whole log.
    EndInput();
    // Waits up to about five seconds for the console thread to stop after end of input.
    for (int i = 0; i < 500 && kelvor::engine::console::IsTextConsoleRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(kelvor::engine::console::IsTextConsoleRunning());
    KELVOR_CONSOLE_PrintFormatted("after close\r\n");
    WaitForOutput("\x01", 200);  // drains what the closed console wrote (times out)
    output.clear();
    // A new read-only console starts its output with the whole log, from its first line.
    KELVOR_CONSOLE_ShowTextConsole(1);
    ASSERT_TRUE(WaitForOutput("after close\r\n"));
    EXPECT_EQ(output.rfind("before the console\r\n", 0), 0u);
}

TEST_F(TextConsoleTest, ReadOnlyConsoleReadsNoInputAndHideJoins)
{
    KELVOR_CONSOLE_SetConsoleCallback(RecordCommand, 0);
    KELVOR_CONSOLE_ShowTextConsole(1);
    // This second show is ignored because a console is already running.
    KELVOR_CONSOLE_ShowTextConsole(0);  // refused while one runs
    Type("ignored\n");
    KELVOR_CONSOLE_PrintFormatted("shown\r\n");
    ASSERT_TRUE(WaitForOutput("shown\r\n"));
    // Gives the read-only console time to have read the typed line, if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    KELVOR_CONSOLE_HideTextConsole();
    // The read-only console passed nothing to the callback.
    EXPECT_TRUE(calls.lines.empty());
    // The line is still unread: a console that reads input gets it.
    KELVOR_CONSOLE_ShowTextConsole(0);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(calls.lines[0], "ignored");
    KELVOR_CONSOLE_HideTextConsole();
    KELVOR_CONSOLE_HideTextConsole();  // hiding twice is harmless
}

// Hides the console from inside the callback, which runs on the console's own thread.
int32_t HideFromCallback(const char *, uintptr_t)
{
    KELVOR_CONSOLE_HideTextConsole();
    return 1;
}

TEST_F(TextConsoleTest, CallbackMayHideItsOwnConsole)
{
    KELVOR_CONSOLE_SetConsoleCallback(HideFromCallback, 0);
    KELVOR_CONSOLE_ShowTextConsole(0);
    Type("quit\n");
    // Gives the callback time to run. The Hide that follows and the fresh console must still work
    // after the self-hide.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    KELVOR_CONSOLE_HideTextConsole();
    KELVOR_CONSOLE_SetConsoleCallback(RecordCommand, 0);
    KELVOR_CONSOLE_ShowTextConsole(0);
    Type("again\n");
    ASSERT_TRUE(WaitForCalls(1));
}

}  // namespace
