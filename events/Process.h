#pragma once

#include "events/GameTimerDelta.h"

#include <cstdint>
#include <memory>

class Process;
using ProcessPtr = std::shared_ptr<Process>;
using WeakProcessPtr = std::weak_ptr<Process>;

// A cooperative task that lives over several frames: initialised on its first tick, updated every tick while
// it runs, and ended by succeeding, failing or being aborted. A child is started only when its parent
// succeeds, so a sequence of steps is a chain.
class Process
{
    friend class ProcessManager;

public:
    enum State : int32_t
    {
        UNINITIALIZED = 0,
        RUNNING = 2,
        SUCCEEDED = 4,
        FAILED = 5,
        ABORTED = 6,
    };

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child still attached is told OnAbort (its state is left as it is) and released.
    virtual ~Process();

    State GetState() const { return m_state; }
    bool IsAlive() const { return m_state == UNINITIALIZED || m_state == RUNNING; }

    // End the process; the manager sees the new state on its next pass over it.
    void Succeed() { m_state = SUCCEEDED; }
    void Fail() { m_state = FAILED; }
    void Abort() { m_state = ABORTED; }

    // Appends the process at the end of the chain below this one. A null process or one that is already
    // part of this chain is ignored, so a chain never loops.
    void AttachChild(ProcessPtr newChild);
    // Detaches and returns the child; empty when there is none.
    ProcessPtr RemoveChild();
    const ProcessPtr& PeekChild() const { return m_child; }

protected:
    virtual void OnInit() { m_state = RUNNING; }
    virtual void OnUpdate(const GameTimerDelta& delta) = 0;
    virtual void OnSuccess() {}
    virtual void OnFail() {}
    virtual void OnAbort() {}

private:
    State m_state = UNINITIALIZED;
    ProcessPtr m_child;
};
