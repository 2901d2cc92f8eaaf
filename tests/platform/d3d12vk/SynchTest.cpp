/*
 * Exercises event handles through creation, waiting, setting, resetting and closing, and checks
 * the result codes. Each test makes its own event. A zero timeout polls the state and returns at
 * once; INFINITE appears where another thread will set the event or the handle is already closed.
 */
#include "platform/win32/Synch.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

TEST(Synch, AutoResetEventReleasesOneWaitThenResets)
{
    HANDLE event = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The wait above consumed the signal, because the event was created with manual reset FALSE,
    // so it is unset again.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(SetEvent(event), TRUE);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, FALSE), WAIT_OBJECT_0);
    EXPECT_EQ(CloseHandle(event), TRUE);
}

TEST(Synch, ManualResetEventStaysSetUntilReset)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"manual");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ResetEvent(event), TRUE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Synch, InfiniteWaitEndsWhenAnotherThreadSets)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

TEST(Synch, ClosedAndForeignHandlesAreRefused)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(CloseHandle(event), TRUE);
    EXPECT_EQ(CloseHandle(event), FALSE);
    EXPECT_EQ(SetEvent(event), FALSE);
    EXPECT_EQ(ResetEvent(event), FALSE);
    // An infinite timeout on a closed handle must still return; if it were waited on, the test
    // would hang.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
    int notAnEvent = 0;
    EXPECT_EQ(WaitForSingleObject(&notAnEvent, 0), WAIT_FAILED);
    EXPECT_EQ(CloseHandle(nullptr), FALSE);
}

} // namespace
