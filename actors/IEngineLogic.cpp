#include "actors/IEngineLogic.h"

namespace
{

// A weak reference: the engine owns the logic, and the logic must be destroyed at shutdown while the
// renderer still exists, whoever else looks at it.
std::weak_ptr<IEngineLogic>& CurrentLogic()
{
    static std::weak_ptr<IEngineLogic> current;
    return current;
}

} // namespace

std::shared_ptr<IEngineLogic> IEngineLogic::GetCurrent()
{
    return CurrentLogic().lock();
}

void IEngineLogic::SetCurrent(const std::weak_ptr<IEngineLogic>& logic)
{
    CurrentLogic() = logic;
}
