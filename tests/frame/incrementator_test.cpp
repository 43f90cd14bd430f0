// Value incrementators, driven by a scripted clock.
#include <deque>

#include "frame_fixture.h"

namespace {

// Each reading of the clock takes the next scripted value; once the script
// runs out, every reading is one millisecond later than the one before.
std::deque<uint32_t> script;
uint32_t lastReading = 0;

uint32_t ScriptedClock()
{
    if (!script.empty()) {
        lastReading = script.front();
        script.pop_front();
    } else {
        ++lastReading;
    }
    return lastReading;
}

struct DoneRecord {
    std::vector<uintptr_t> args;
};
DoneRecord done;
void RecordDone(uintptr_t arg) { done.args.push_back(arg); }

class IncrementatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.clear();
        lastReading = 0;
        done.args.clear();
        KELVOR_SetClock(ScriptedClock);
        KELVOR_INCREMENTATOR_Initialize();
    }
    void TearDown() override
    {
        KELVOR_INCREMENTATOR_Destroy();
        KELVOR_SetClock(nullptr);
    }
    // One update in which `elapsed` milliseconds pass (the first update also
    // takes its starting reading).
    void UpdateBy(uint32_t elapsed, bool first)
    {
        if (first) script.push_back(now_);
        now_ += elapsed;
        script.push_back(now_);
        script.push_back(now_);
        KELVOR_INCREMENTATOR_Update();
        EXPECT_TRUE(script.empty());
    }
    uint32_t now_ = 1000;
};

TEST_F(IncrementatorTest, StepsAndEndsAtTheLimit)
{
    struct Case {
        const char *what;
        int32_t value, rate, limit;
        std::vector<uint32_t> steps;
        std::vector<int32_t> values;  // after each update
        std::vector<int32_t> dead;    // after each update
    };
    const Case cases[] = {
        {"runs up past its limit", 0, 2, 10, {3, 3}, {6, 10}, {0, 1}},
        {"starts on its limit", 10, 1, 10, {1}, {10}, {1}},
        {"lands exactly on a limit of 0, then passes it", 100, -5, 0, {20, 1}, {0, 0}, {0, 1}},
        {"already beyond in its direction", 50, 3, 10, {1}, {10}, {1}},
        {"rate 0 below its limit never moves", 5, 0, 10, {7, 7}, {5, 5}, {0, 0}},
        {"rate 0 above its limit ends", 15, 0, 10, {1}, {10}, {1}},
        {"wraps around in 32 bits", INT32_MAX - 1, 1, INT32_MAX, {3}, {INT32_MIN + 1}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KELVOR_INCREMENTATOR_Destroy();
        KELVOR_INCREMENTATOR_Initialize();
        done.args.clear();
        int32_t value = c.value;
        int32_t slot = KELVOR_INCREMENTATOR_Add(&value, c.rate, c.limit, RecordDone, 77);
        ASSERT_EQ(slot, 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            UpdateBy(c.steps[i], i == 0);
            EXPECT_EQ(value, c.values[i]) << "update " << i;
            EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(slot), c.dead[i]) << "update " << i;
        }
        bool ended = c.dead.back() == 1;
        EXPECT_EQ(done.args, ended ? std::vector<uintptr_t>{77} : std::vector<uintptr_t>{});
    }
}

TEST_F(IncrementatorTest, FullTableAndLowestFreeSlot)
{
    int32_t values[33] = {};
    for (int32_t i = 0; i < 32; ++i) {
        int32_t limit = i == 7 ? 0 : 1000000;  // slot 7 ends at the first update
        ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&values[i], 1, limit, nullptr, 0), i);
    }
    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(&values[32], 1, 5, nullptr, 0), -1);
    UpdateBy(2, true);
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[31], 2);
    EXPECT_EQ(values[7], 0);  // ended silently (no callback)
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(7), 1);
    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(&values[32], 1, 5, nullptr, 0), 7);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(7), 0);
}

int32_t chained = 0;
void AddAnother(uintptr_t)
{
    // The finishing slot is still in use while its callback runs.
    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(&chained, 1, 100, nullptr, 0), 1);
}

TEST_F(IncrementatorTest, CallbackThatAddsGetsAnotherSlot)
{
    int32_t value = 0;
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&value, 5, 3, AddAnother, 0), 0);
    UpdateBy(1, true);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(0), 1);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(1), 0);
}

TEST_F(IncrementatorTest, StepStopsAfterAsManySlotsAsWereInUse)
{
    // Slots 0 and 2 in use. Slot 0 ends and its callback adds slot 1, which the
    // same step then visits as the second slot in use: the step stops there
    // and slot 2 waits for the next update.
    chained = 0;
    int32_t first = 0;
    int32_t filler = 0;
    int32_t third = 0;
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&first, 1, 1, AddAnother, 0), 0);  // ends at the second update
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&filler, 1, 100, nullptr, 0), 1);
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&third, 1, 100, nullptr, 0), 2);
    // Slot 1 only holds its place: it ends at the first update.
    KELVOR_INCREMENTATOR_SetMaxValue(1, -1);
    UpdateBy(1, true);
    ASSERT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(1), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(third, 1);

    // Now 0 and 2 are in use; slot 0's callback takes slot 1.
    UpdateBy(1, false);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(third, 1);  // not visited
    UpdateBy(1, false);
    EXPECT_EQ(chained, 2);
    EXPECT_EQ(third, 2);
}

TEST_F(IncrementatorTest, SetMaxValueAppliesFromTheNextUpdate)
{
    int32_t value = 0;
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&value, 1, 100, nullptr, 0), 0);
    UpdateBy(4, true);
    KELVOR_INCREMENTATOR_SetMaxValue(0, 5);
    UpdateBy(4, false);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(0), 1);
}

TEST_F(IncrementatorTest, UpdateWaitsForTheNextTickAndMisuseIsHarmless)
{
    int32_t value = 0;
    ASSERT_EQ(KELVOR_INCREMENTATOR_Add(&value, 1, 100, nullptr, 0), 0);
    // The clock stands still for three readings before it moves on by one.
    script = {500, 500, 500, 500, 501, 501};
    KELVOR_INCREMENTATOR_Update();
    EXPECT_EQ(value, 1);

    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(nullptr, 1, 2, nullptr, 0), -1);
    KELVOR_INCREMENTATOR_SetMaxValue(-1, 5);
    KELVOR_INCREMENTATOR_SetMaxValue(32, 5);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(32), 1);
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(-1), 1);

    // After Destroy and a new Initialize every slot is free again.
    KELVOR_INCREMENTATOR_Destroy();
    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(&value, 1, 2, nullptr, 0), -1);
    KELVOR_INCREMENTATOR_Update();  // no table: nothing happens
    KELVOR_INCREMENTATOR_Initialize();
    EXPECT_EQ(KELVOR_INCREMENTATOR_IsIncrementDead(0), 1);
    EXPECT_EQ(KELVOR_INCREMENTATOR_Add(&value, 1, 2, nullptr, 0), 0);
}

}  // namespace
