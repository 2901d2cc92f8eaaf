/*
 * Turns the callback's result into success or failure, testing for an empty std::function first
 * because calling one throws.
 */
#include "events/ExecProcess.h"

#include <utility>

ExecProcess::ExecProcess(Callback callback) : callback(std::move(callback)) {}

void ExecProcess::OnUpdate(const GameTimerDelta&)
{
    if (callback && callback())
    {
        Succeed();
    }
    else
    {
        Fail();
    }
}
