// Frame pacing and the request queue on their own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gfx/frame_pacing.h"
#include "gfx/request_queue.h"

namespace {

using kelvor::engine::gfx::PaceFrame;
using kelvor::engine::gfx::Request;
using kelvor::engine::gfx::RequestKind;
using kelvor::engine::gfx::RequestQueue;

TEST(FramePacing, PeriodGrowsOnOverrunAndReturnsToSeventeen)
{
    struct Case {
        uint32_t t0, t, period;
        uint32_t sleep, next;
    };
    const Case cases[] = {
        {1000, 1030, 17, 0, 18},   // 30 ms pass: overran, no sleep
        {2000, 2005, 18, 13, 17},  // 5 ms pass: sleeps out the rest, back down
        {3000, 3010, 17, 7, 17},   // early at 17: stays 17
        {4000, 4017, 17, 0, 17},   // exactly on time is not an overrun
        {4000, 4018, 17, 0, 18},
        {5000, 5000, 40, 40, 39},
        // Around the tick count's wrap the elapsed time is still right.
        {0xFFFFFFF0u, 0x00000003u, 17, 0, 18},
        {0xFFFFFF00u, 0x00000010u, 17, 0, 18},
        {0xFFFFFFFAu, 0x00000002u, 17, 9, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << " " << c.t << " " << c.period);
        auto step = PaceFrame(c.t0, c.t, c.period);
        EXPECT_EQ(step.sleepMillis, c.sleep);
        EXPECT_EQ(step.nextPeriod, c.next);
    }
}

TEST(RequestQueue, ClosedQueueFailsAtOnce)
{
    RequestQueue queue;
    Request request;
    EXPECT_FALSE(queue.Send(request));  // never opened
    queue.Open();
    queue.Close();
    EXPECT_FALSE(queue.Send(request));
}

TEST(RequestQueue, SenderWaitsUntilServedOnePerPass)
{
    RequestQueue queue;
    queue.Open();
    std::atomic<int> finished{0};
    Request first, second;
    first.kind = RequestKind::SetMap;
    second.kind = RequestKind::Screenshot;
    std::thread a([&] { EXPECT_TRUE(queue.Send(first)); ++finished; });
    std::thread b([&] { EXPECT_TRUE(queue.Send(second)); ++finished; });

    std::vector<RequestKind> served;
    auto record = [&](const Request &r) { served.push_back(r.kind); };
    while (served.size() < 2) {
        size_t before = served.size();
        queue.ServeOne(record);
        EXPECT_LE(served.size(), before + 1);
        std::this_thread::yield();
    }
    a.join();
    b.join();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_FALSE(queue.ServeOne(record));
}

TEST(RequestQueue, ClosingReleasesAWaitingSender)
{
    RequestQueue queue;
    queue.Open();
    Request request;
    std::atomic<bool> result{true};
    std::thread sender([&] { result = queue.Send(request); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.Close();  // whether the request was queued yet or not, it fails
    sender.join();
    EXPECT_FALSE(result.load());
}

}  // namespace
