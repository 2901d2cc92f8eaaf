#include "events/Process.h"

#include <utility>

Process::~Process()
{
    if (m_child)
    {
        m_child->OnAbort();
    }
}

void Process::AttachChild(ProcessPtr child)
{
    if (!child)
    {
        return;
    }
    Process* last = this;
    for (;;)
    {
        if (last == child.get())
        {
            return;
        }
        if (!last->m_child)
        {
            break;
        }
        last = last->m_child.get();
    }
    last->m_child = std::move(child);
}

ProcessPtr Process::RemoveChild()
{
    return std::exchange(m_child, nullptr);
}
