#include "events/ExecProcess.h"

#include <utility>

ExecProcess::ExecProcess(Callback callback) : m_callback(std::move(callback)) {}

void ExecProcess::OnUpdate(const GameTimerDelta&)
{
    if (m_callback && m_callback())
    {
        Succeed();
    }
    else
    {
        Fail();
    }
}
