#pragma once

#include "events/Process.h"

#include <functional>

// Calls its callback once, in its first tick, and succeeds or fails with the callback's result. A process
// without a callback fails.
class ExecProcess : public Process
{
public:
    using Callback = std::function<bool()>;

    explicit ExecProcess(Callback callback);

protected:
    void OnUpdate(const GameTimerDelta& delta) override;

private:
    Callback callback;
};
