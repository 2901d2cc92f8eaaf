/*
 * Links processes into a chain through owning child pointers: attaching walks to the tail, and
 * detaching hands over the child with everything still below it.
 */
#include "events/Process.h"

#include <utility>

Process::~Process()
{
    if (child)
    {
        child->OnAbort();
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
        // Tested before the end-of-chain break, so the tail itself is compared too.
        if (last == newChild.get())
        {
            return;
        }
        if (!last->child)
        {
            break;
        }
        last = last->child.get();
    }
    last->child = std::move(newChild);
}

ProcessPtr Process::RemoveChild()
{
    return std::exchange(child, nullptr);
}
