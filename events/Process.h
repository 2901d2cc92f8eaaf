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

    State GetState() const { return state; }
    bool IsAlive() const { return state == UNINITIALIZED || state == RUNNING; }

    // End the process; the manager sees the new state on its next pass over it.
    void Succeed() { state = SUCCEEDED; }
    void Fail() { state = FAILED; }
    void Abort() { state = ABORTED; }

    // Appends the process at the end of the chain below this one. A null process or one that is already
    // part of this chain is ignored, so a chain never loops.
    void AttachChild(ProcessPtr newChild);
    // Detaches and returns the child; empty when there is none.
    ProcessPtr RemoveChild();
    const ProcessPtr& PeekChild() const { return child; }

protected:
    virtual void OnInit() { state = RUNNING; }
    virtual void OnUpdate(const GameTimerDelta& delta) = 0;
    virtual void OnSuccess() {}
    virtual void OnFail() {}
    virtual void OnAbort() {}

private:
    State state = UNINITIALIZED;
    ProcessPtr child;
};
