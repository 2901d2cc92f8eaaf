#include "app/WindowRegistry.h"

#include <gtest/gtest.h>

namespace
{
// The registry only stores and compares references, so a surface made by the aliasing constructor
// (owned by an int, pointing nowhere real) stands in for a window here.
std::shared_ptr<WindowSurface> MakeStandInSurface()
{
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<WindowSurface>(owner, reinterpret_cast<WindowSurface*>(owner.get()));
}
} // namespace

TEST(WindowRegistry, HoldsWeakReferencesByHandle)
{
    ClearWindowRegistry();
    auto surface = MakeStandInSurface();
    RegisterWindowSurface(surface, 7, L"Skyvale");
    EXPECT_EQ(FindWindowSurface(7), surface);
    EXPECT_EQ(FindWindowSurface(8), nullptr);

    UnregisterWindowSurface(7);
    EXPECT_EQ(FindWindowSurface(7), nullptr);
    EXPECT_EQ(surface.use_count(), 1);

    RegisterWindowSurface(surface, 9, L"Skyvale");
    surface.reset();
    EXPECT_EQ(FindWindowSurface(9), nullptr) << "a destroyed surface must not be handed out";
    ClearWindowRegistry();
}
