#include "events/Process.h"

#include <utility>

Process::~Process()
{
    if (m_child)
    {
        m_child->OnAbort();
    }
}

void Process::AttachChild(ProcessPtr newChild)
{
    if (!newChild)
    {
        return;
    }
    Process* last = this;
    for (;;)
    {
        if (last == newChild.get())
        {
            return;
        }
        if (!last->m_child)
        {
            break;
        }
        last = last->m_child.get();
    }
    last->m_child = std::move(newChild);
}

ProcessPtr Process::RemoveChild()
{
    return std::exchange(m_child, nullptr);
}
