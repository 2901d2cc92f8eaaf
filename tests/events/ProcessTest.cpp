/*
 * Checks how ProcessManager runs its processes pass by pass, how a chain of children goes on after
 * a success and is aborted otherwise, and how DelayProcess and ExecProcess end. StepProcess writes
 * each hook it receives into a shared log, so a test can compare the whole order of calls with one
 * list. The value returned by UpdateProcesses is compared with Packed, which builds the expected
 * pair of counts. Attaching a process runs nothing; its hooks are called in later passes.
 */
#include "events/DelayProcess.h"
#include "events/ExecProcess.h"
#include "events/ProcessManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Durations and tick deltas in these tests are whole nanoseconds.
constexpr int64_t kSecond = 1'000'000'000;

// Logs its hooks as "<name>:<hook>" and ends with the given state after the given number of updates.
class StepProcess : public Process
{
public:
    StepProcess(std::string name, Log& log, int updates = 1, State end = SUCCEEDED)
        : name(std::move(name)), log(log), updatesLeft(updates), end(end)
    {
    }

    // Runs inside the update, after the log entry and before the process may end. A test uses it
    // to call the manager in the middle of a pass.
    std::function<void()> onUpdate;

protected:
    void OnInit() override
    {
        // The base version runs first here, while the other hooks replace theirs without calling
        // it.
        Process::OnInit();
        log.push_back(name + ":init");
    }
    void OnUpdate(const GameTimerDelta&) override
    {
        log.push_back(name + ":update");
        if (onUpdate)
        {
            onUpdate();
        }
        // With 2 updates the first call leaves 1 and the second reaches 0 and ends the process. A
        // start value of 0 fails the left test, so it is never decremented and the process never
        // ends by itself.
        if (updatesLeft > 0 && --updatesLeft == 0)
        {
            switch (end)
            {
            case SUCCEEDED:
                Succeed();
                break;
            case FAILED:
                Fail();
                break;
            default:
                Abort();
                break;
            }
        }
    }
    void OnSuccess() override { log.push_back(name + ":success"); }
    void OnFail() override { log.push_back(name + ":fail"); }
    void OnAbort() override { log.push_back(name + ":abort"); }

private:
    std::string name;
    // Held by reference, so the log must outlive the process. Declare it before the manager,
    // because destroying the manager can still add abort entries.
    Log& log;
    int updatesLeft;
    State end;
};

// Never ends by itself.
constexpr int kForever = 0;

// Builds the expected result with successes in the upper 16 bits and failures in the lower:
// Packed(3, 2) is 3 * 65536 + 2 = 196610. A failure count of 65536 or more would spill into the
// successes.
uint32_t Packed(uint32_t succeeded, uint32_t failed)
{
    return succeeded * 65536 + failed;
}

// Integer division makes this 16666666 ns. StepProcess ignores the delta, so the exact length does
// not matter to its tests.
const GameTimerDelta kTick{kSecond / 60, 0};
} // namespace

TEST(ProcessManagerTest, ProcessAttachedBeforeAPassRunsInThatPass)
{
    Log log;
    ProcessManager manager;
    // The process is passed as a temporary, so the test holds only a weak pointer and can see at
    // the end that the manager has let go of it.
    const WeakProcessPtr weak = manager.AttachProcess(std::make_shared<StepProcess>("a", log, 2));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.UpdateProcesses(kTick), 0u);
    EXPECT_EQ(log, (Log{"a:init", "a:update"}));
    // The second pass does not repeat the init, and the success hook runs in the same pass as the
    // update that ends the process.
    EXPECT_EQ(manager.UpdateProcesses(kTick), Packed(1, 0));
    EXPECT_EQ(log, (Log{"a:init", "a:update", "a:update", "a:success"}));
    EXPECT_EQ(manager.GetProcessCount(), 0u);
    EXPECT_TRUE(weak.expired());
}

TEST(ProcessManagerTest, ChainStartsItsNextStepInTheSamePassOnlyWhenNotLast)
{
    struct Case
    {
        const char* what;
        bool otherProcessBehind;
        // One expected log for each pass; the loop clears the log before every pass.
        std::vector<Log> passes;
    };
    // Alone, each step is the last process in the list when it ends, so its successor has to wait
    // for the next pass and the chain takes three. With x behind it, the chain needs only two.
    const Case cases[] = {
        {"chain alone",
         false,
         {{"a:init", "a:update", "a:success"},
          {"b:init", "b:update", "b:success"},
          {"c:init", "c:update", "c:success"}}},
        // b is appended behind x and reached in the same pass; c is appended behind b, the last process.
        {"chain before another process",
         true,
         {{"a:init", "a:update", "a:success", "x:init", "x:update", "b:init", "b:update", "b:success"},
          {"x:update", "c:init", "c:update", "c:success"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Log log;
        ProcessManager manager;
        // Both children are attached to a, but c lands behind b, which gives the chain a, b, c.
        auto a = std::make_shared<StepProcess>("a", log);
        a->AttachChild(std::make_shared<StepProcess>("b", log));
        a->AttachChild(std::make_shared<StepProcess>("c", log));
        manager.AttachProcess(a);
        // Drops the test's own reference, so that nothing here keeps a alive once the manager is
        // done with it.
        a.reset();
        if (c.otherProcessBehind)
        {
            manager.AttachProcess(std::make_shared<StepProcess>("x", log, kForever));
        }
        for (size_t pass = 0; pass < c.passes.size(); ++pass)
        {
            log.clear();
            const uint32_t result = manager.UpdateProcesses(kTick);
            EXPECT_EQ(log, c.passes[pass]) << "pass " << pass;
            // Only the end of the chain counts as a success.
            EXPECT_EQ(result, pass + 1 == c.passes.size() ? Packed(1, 0) : 0u) << "pass " << pass;
        }
        // x never ends, so it is the one process left when it was attached.
        EXPECT_EQ(manager.GetProcessCount(), c.otherProcessBehind ? 1u : 0u);
    }
}

TEST(ProcessManagerTest, ResultPacksSuccessesHighAndFailuresLow)
{
    struct Case
    {
        // One process is attached for each state listed, and each ends with it in the first
        // update.
        std::vector<Process::State> ends;
        bool firstHasChild;
        uint32_t expected;
    };
    // An abort counts as a failure: three successes, one failure and one abort give Packed(3, 2).
    const Case cases[] = {
        // A success whose chain goes on is not counted.
        {{Process::SUCCEEDED, Process::FAILED}, true, Packed(0, 1)},
        {{Process::SUCCEEDED, Process::FAILED}, false, Packed(1, 1)},
        {{Process::SUCCEEDED, Process::SUCCEEDED, Process::SUCCEEDED, Process::FAILED, Process::ABORTED},
         false,
         Packed(3, 2)},
        {{Process::ABORTED}, false, Packed(0, 1)},
    };
    for (const Case& c : cases)
    {
        Log log;
        ProcessManager manager;
        for (size_t i = 0; i < c.ends.size(); ++i)
        {
            auto process = std::make_shared<StepProcess>("p" + std::to_string(i), log, 1, c.ends[i]);
            if (i == 0 && c.firstHasChild)
            {
                // The child never ends within the pass, so it adds nothing to the counts.
                process->AttachChild(std::make_shared<StepProcess>("child", log, kForever));
            }
            manager.AttachProcess(process);
        }
        EXPECT_EQ(manager.UpdateProcesses(kTick), c.expected);
    }
}

// Each count has 16 bits of its own. 65537 failures wrap to 1, since 65537 - 65536 = 1, and the
// overflow must not carry into the upper half, where it would turn the single success into two.
TEST(ProcessManagerTest, CountsWrapAt16Bits)
{
    ProcessManager manager;
    Log log;
    for (int i = 0; i < 65537; ++i)
    {
        manager.AttachProcess(std::make_shared<ExecProcess>([] { return false; }));
    }
    manager.AttachProcess(std::make_shared<ExecProcess>([] { return true; }));
    EXPECT_EQ(manager.UpdateProcesses(kTick), Packed(1, 1));
}

TEST(ProcessManagerTest, ProcessAbortedFromOutsideIsRemovedAsFailure)
{
    Log log;
    ProcessManager manager;
    auto process = std::make_shared<StepProcess>("a", log, kForever);
    manager.AttachProcess(process);
    manager.UpdateProcesses(kTick);
    // Abort only marks the process here. The log is cleared afterwards, so the entry found below
    // shows that the hook runs in the manager's next pass, and that no further update comes before
    // it.
    process->Abort();
    log.clear();
    EXPECT_EQ(manager.UpdateProcesses(kTick), Packed(0, 1));
    EXPECT_EQ(log, (Log{"a:abort"}));
    EXPECT_EQ(manager.GetProcessCount(), 0u);
}

TEST(ProcessManagerTest, FailedProcessAbortsItsChildWhenDestroyed)
{
    Log log;
    ProcessManager manager;
    auto child = std::make_shared<StepProcess>("child", log);
    // Child and parent are both moved away below, so this weak pointer shows whether the whole
    // chain was destroyed.
    const std::weak_ptr<StepProcess> watchChild = child;
    auto parent = std::make_shared<StepProcess>("parent", log, 1, Process::FAILED);
    parent->AttachChild(std::move(child));
    manager.AttachProcess(std::move(parent));
    EXPECT_EQ(manager.UpdateProcesses(kTick), Packed(0, 1));
    // The child was never started, so it has no init entry, but it still gets its abort hook once
    // the parent has failed and is destroyed.
    EXPECT_EQ(log, (Log{"parent:init", "parent:update", "parent:fail", "child:abort"}));
    EXPECT_TRUE(watchChild.expired());
}

TEST(ProcessTest, DestructorAbortsTheChildWithoutChangingItsState)
{
    Log log;
    auto child = std::make_shared<StepProcess>("child", log);
    {
        // The parent lives on the stack, so its destructor runs at the end of this block, while
        // the test's own pointer keeps the child for the checks after it.
        StepProcess parent("parent", log);
        parent.AttachChild(child);
    }
    EXPECT_EQ(log, (Log{"child:abort"}));
    // Only the hook is called on the child; its state stays as it was before it ever ran.
    EXPECT_EQ(child->GetState(), Process::UNINITIALIZED);
}

TEST(ProcessTest, AttachChildAppendsAtTheEndOfTheChain)
{
    Log log;
    auto a = std::make_shared<StepProcess>("a", log);
    auto b = std::make_shared<StepProcess>("b", log);
    auto c = std::make_shared<StepProcess>("c", log);
    a->AttachChild(b);
    a->AttachChild(c);
    EXPECT_EQ(a->PeekChild(), b);
    EXPECT_EQ(b->PeekChild(), c);
    // A process already in the chain is not attached again, so the chain cannot loop.
    a->AttachChild(a);
    // The same goes for a process attached to itself, and a null child is ignored, so c stays the
    // end of the chain.
    c->AttachChild(c);
    a->AttachChild(nullptr);
    EXPECT_EQ(c->PeekChild(), nullptr);

    // RemoveChild hands the child to the caller and leaves the place empty, so a second call gives
    // null.
    EXPECT_EQ(a->RemoveChild(), b);
    EXPECT_EQ(a->PeekChild(), nullptr);
    EXPECT_EQ(a->RemoveChild(), nullptr);
}

TEST(ProcessManagerTest, ProcessAttachedDuringAPassFollowsTheNextPositionRule)
{
    struct Case
    {
        const char* what;
        bool otherProcessBehind;
        Log firstPass;
    };
    // With a as the last process, what it attaches waits for the next pass. With x behind a, late
    // is appended behind x and the running pass still reaches it.
    const Case cases[] = {
        {"attached by the last process: next pass", false, {"a:init", "a:update", "a:success"}},
        {"attached by an earlier process: same pass",
         true,
         {"a:init", "a:update", "a:success", "x:init", "x:update", "late:init", "late:update",
          "late:success"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Log log;
        ProcessManager manager;
        auto a = std::make_shared<StepProcess>("a", log);
        a->onUpdate = [&]
        {
            manager.AttachProcess(std::make_shared<StepProcess>("late", log));
            // A nested pass is refused rather than walking the list under the running one.
            EXPECT_EQ(manager.UpdateProcesses(kTick), 0u);
        };
        manager.AttachProcess(a);
        if (c.otherProcessBehind)
        {
            manager.AttachProcess(std::make_shared<StepProcess>("x", log, kForever));
        }
        manager.UpdateProcesses(kTick);
        EXPECT_EQ(log, c.firstPass);
        log.clear();
        manager.UpdateProcesses(kTick);
        // In the other case late has already finished in the first pass, so there is nothing of it
        // left to see.
        if (!c.otherProcessBehind)
        {
            EXPECT_EQ(log, (Log{"late:init", "late:update", "late:success"}));
        }
    }
}

TEST(ProcessManagerTest, NullProcessIsNotAttached)
{
    ProcessManager manager;
    // The empty weak pointer tells the caller that nothing was attached.
    EXPECT_TRUE(manager.AttachProcess(nullptr).expired());
    EXPECT_EQ(manager.GetProcessCount(), 0u);
    EXPECT_EQ(manager.UpdateProcesses(kTick), 0u);
}

TEST(ProcessManagerTest, DestroyingTheManagerAbortsPendingChildren)
{
    Log log;
    {
        ProcessManager manager;
        // Declared after the manager and so released before it, which leaves the manager with the
        // last reference.
        auto parent = std::make_shared<StepProcess>("parent", log, kForever);
        parent->AttachChild(std::make_shared<StepProcess>("child", log));
        manager.AttachProcess(parent);
        manager.UpdateProcesses(kTick);
    }
    // The running parent gets no abort hook of its own when the manager goes; only its waiting
    // child does.
    EXPECT_EQ(log, (Log{"parent:init", "parent:update", "child:abort"}));
}

// DelayProcess

namespace
{
// Keeps what the delay callback receives, one entry in each vector for every call.
struct DelayRecord
{
    std::vector<float> progress;
    std::vector<GameTimerDelta> timers;
};
} // namespace

TEST(DelayProcessTest, TwoSecondsSucceedInTheTickReachingThem)
{
    DelayRecord record;
    ProcessManager manager;
    const auto delay = std::make_shared<DelayProcess>(2 * kSecond,
                                                      [&](const GameTimerDelta& timer, float progress)
                                                      {
                                                          record.progress.push_back(progress);
                                                          record.timers.push_back(timer);
                                                          return true;
                                                      });
    // The rate is the progress made in one second: 1 / 2 s = 0.5.
    EXPECT_FLOAT_EQ(delay->GetProgressRate(), 0.5f);
    manager.AttachProcess(delay);
    const GameTimerDelta quarter{kSecond / 4, 0};
    // Seven quarters reach 1.75 s, so the process is still running; the eighth tick below reaches
    // exactly 2 s and ends it.
    for (int tick = 1; tick < 8; ++tick)
    {
        EXPECT_EQ(manager.UpdateProcesses(quarter), 0u) << "tick " << tick;
        EXPECT_EQ(delay->GetState(), Process::RUNNING);
    }
    EXPECT_EQ(manager.UpdateProcesses(quarter), Packed(1, 0));
    EXPECT_EQ(delay->GetState(), Process::SUCCEEDED);
    EXPECT_EQ(manager.GetProcessCount(), 0u);

    ASSERT_EQ(record.progress.size(), 8u);
    EXPECT_FLOAT_EQ(record.progress.front(), 0.125f);
    // Compared exactly, unlike the first value, because the last report has to be a full 1.
    EXPECT_EQ(record.progress.back(), 1.0f);
    for (size_t i = 1; i < record.progress.size(); ++i)
    {
        EXPECT_GT(record.progress[i], record.progress[i - 1]);
        EXPECT_LE(record.progress[i], 1.0f);
    }
    for (size_t i = 0; i < record.timers.size(); ++i)
    {
        EXPECT_EQ(record.timers[i].delta, kSecond / 4);
        // The total given to the callback is the time this process has gathered itself, for
        // example 750000000 after the third tick. The total passed to the manager is 0 in every
        // tick.
        EXPECT_EQ(record.timers[i].total, static_cast<int64_t>(i + 1) * (kSecond / 4));
    }
}

TEST(DelayProcessTest, ProgressNeverPassesOneWhenTheLastTickOvershoots)
{
    std::vector<float> progress;
    ProcessManager manager;
    manager.AttachProcess(std::make_shared<DelayProcess>(2 * kSecond,
                                                         [&](const GameTimerDelta&, float p)
                                                         {
                                                             progress.push_back(p);
                                                             return true;
                                                         }));
    // Steps of 0.7 s give 0.35 and 0.7, and the third would give 2.1 / 2 = 1.05, which must be
    // reported as 1.
    const GameTimerDelta step{kSecond * 7 / 10, 0};
    EXPECT_EQ(manager.UpdateProcesses(step), 0u);
    EXPECT_EQ(manager.UpdateProcesses(step), 0u);
    EXPECT_EQ(manager.UpdateProcesses(step), Packed(1, 0));
    EXPECT_EQ(progress, (std::vector<float>{0.35f, 0.7f, 1.0f}));
}

TEST(DelayProcessTest, CallbackFailureCountsOnlyBeforeTheTimeRunsOut)
{
    struct Case
    {
        const char* what;
        int failingTick;
        int ticksRun;
        uint32_t lastResult;
    };
    // One second in quarter ticks ends at tick 4. A false result in that same tick loses against
    // the time that has run out and counts as a success, while a false result in tick 2 ends the
    // process at once as a failure.
    const Case cases[] = {
        {"false in the final tick", 4, 4, Packed(1, 0)},
        {"false before the end", 2, 2, Packed(0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int tick = 0;
        ProcessManager manager;
        manager.AttachProcess(std::make_shared<DelayProcess>(kSecond, [&](const GameTimerDelta&, float)
                                                             { return ++tick != c.failingTick; }));
        uint32_t result = 0;
        int ticks = 0;
        // The limit of 10 keeps the test from hanging if the process never ends.
        while (manager.GetProcessCount() > 0 && ticks < 10)
        {
            result = manager.UpdateProcesses({kSecond / 4, 0});
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksRun);
        EXPECT_EQ(result, c.lastResult);
    }
}

TEST(DelayProcessTest, ProgressRateFollowsTheDuration)
{
    struct Case
    {
        int64_t duration;
        int64_t elapsed;
        float rate;
        float progress;
    };
    // The rate is 1 divided by the duration in seconds, so 0.1 s gives 10, and 0.025 s elapsed
    // gives a progress of 0.25. Each elapsed time is shorter than its duration, so the process
    // must still be running afterwards.
    const Case cases[] = {
        {2 * kSecond, kSecond, 0.5f, 0.5f},
        {kSecond * 3 / 2, kSecond * 3 / 4, 2.0f / 3.0f, 0.5f},
        {kSecond / 2, kSecond / 4, 2.0f, 0.5f},
        {kSecond / 10, kSecond / 40, 10.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        // Lies outside the range of progress, so it would show that the callback was not called.
        float seen = -1.0f;
        const auto delay = std::make_shared<DelayProcess>(c.duration,
                                                          [&](const GameTimerDelta&, float p)
                                                          {
                                                              seen = p;
                                                              return true;
                                                          });
        EXPECT_FLOAT_EQ(delay->GetProgressRate(), c.rate);
        ProcessManager manager;
        manager.AttachProcess(delay);
        manager.UpdateProcesses({c.elapsed, 0});
        EXPECT_NEAR(seen, c.progress, 1e-6f);
        EXPECT_EQ(delay->GetState(), Process::RUNNING);
    }
}

TEST(DelayProcessTest, NonPositiveDurationEndsInTheFirstTick)
{
    for (const int64_t duration : {int64_t{0}, int64_t{-5}})
    {
        float seen = -1.0f;
        ProcessManager manager;
        manager.AttachProcess(std::make_shared<DelayProcess>(duration,
                                                             [&](const GameTimerDelta&, float p)
                                                             {
                                                                 seen = p;
                                                                 return true;
                                                             }));
        // Even a tick of length 0 ends the process, and the callback still gets its one call with
        // a progress of 1.
        EXPECT_EQ(manager.UpdateProcesses({0, 0}), Packed(1, 0));
        EXPECT_EQ(seen, 1.0f);
    }
}

TEST(DelayProcessTest, WithoutCallbackItOnlyWaits)
{
    ProcessManager manager;
    // A missing callback does not count as a failure here, unlike for ExecProcess below.
    manager.AttachProcess(std::make_shared<DelayProcess>(kSecond, nullptr));
    EXPECT_EQ(manager.UpdateProcesses({kSecond / 2, 0}), 0u);
    EXPECT_EQ(manager.UpdateProcesses({kSecond / 2, 0}), Packed(1, 0));
}

// ExecProcess

TEST(ExecProcessTest, EndsInItsFirstTickWithTheCallbacksResult)
{
    struct Case
    {
        ExecProcess::Callback callback;
        uint32_t expected;
    };
    int calls = 0;
    // The counter is 1 in the first callback, so > 0 gives true and a success; it is 2 in the
    // second, so < 0 gives false and a failure. A null callback counts as a failure too.
    const Case cases[] = {
        {[&] { return ++calls > 0; }, Packed(1, 0)},
        {[&] { return ++calls < 0; }, Packed(0, 1)},
        {nullptr, Packed(0, 1)},
    };
    for (const Case& c : cases)
    {
        ProcessManager manager;
        manager.AttachProcess(std::make_shared<ExecProcess>(c.callback));
        EXPECT_EQ(manager.UpdateProcesses(kTick), c.expected);
        EXPECT_EQ(manager.GetProcessCount(), 0u);
    }
    // Two callbacks and two calls: each ran once, in the only pass of its manager.
    EXPECT_EQ(calls, 2);
}
