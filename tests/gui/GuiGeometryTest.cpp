// What the GUI computes without a device: the projection of ImGui's display and the scissor rectangles.
#include "gui/GUI.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>

namespace
{
// The matrix is 16 floats with the translation in elements 12 to 14. Y has a negative scale
// because the display's y grows downwards and clip space's upwards.
TEST(GuiGeometryTest, ProjectionMapsTheDisplayRectangleOntoClipSpace)
{
    const std::array<float, 16> expected = {2.0f / 1280.0f, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f / 720.0f,
                                            0.0f,           0.0f, 0.0f, 0.0f, 0.5f, 0.0f,
                                            -1.0f,          1.0f, 0.5f, 1.0f};
    const std::array<float, 16> projection = MakeGuiProjection(0.0f, 0.0f, 1280.0f, 720.0f);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << "element " << i;

    // Corners of a display placed away from the origin land on the clip-space corners (row vectors).
    const std::array<float, 16> moved = MakeGuiProjection(100.0f, 50.0f, 400.0f, 300.0f);
    // The arguments are left, top, width and height, so the far corner is 100 + 400 = 500 and 50 +
    // 300 = 350.
    const struct
    {
        float x, y, clipX, clipY;
    } corners[] = {{100.0f, 50.0f, -1.0f, 1.0f}, {500.0f, 350.0f, 1.0f, -1.0f}, {300.0f, 200.0f, 0.0f, 0.0f}};
    for (const auto& corner : corners)
    {
        // At x = 500 the scale 2 / 400 gives 2.5 and the offset is -1.5, which makes 1.
        const float clipX = corner.x * moved[0] + corner.y * moved[4] + moved[12];
        const float clipY = corner.x * moved[1] + corner.y * moved[5] + moved[13];
        EXPECT_NEAR(clipX, corner.clipX, 1e-6f) << corner.x << ", " << corner.y;
        EXPECT_NEAR(clipY, corner.clipY, 1e-6f) << corner.x << ", " << corner.y;
    }
}

TEST(GuiGeometryTest, ScissorRectanglesAreTruncatedRelativeToTheDisplayAndEmptyOnesAreNotDrawn)
{
    // The display position is subtracted before truncation: 110 - 100 = 10 and 300 - 100 = 200 in
    // the offset case, while 0.5 and 0.9 both become 0 in the last one. An inverted rectangle
    // keeps its edges unswapped.
    const struct
    {
        const char* name;
        ImVec4 clip;
        ImVec2 displayPos;
        D3D12_RECT rect;
        bool drawable;
    } cases[] = {
        {"whole display", {0, 0, 1280, 720}, {0, 0}, {0, 0, 1280, 720}, true},
        {"fractions truncate", {10.9f, 20.5f, 30.99f, 40.01f}, {0, 0}, {10, 20, 30, 40}, true},
        {"display offset", {110, 70, 300, 200}, {100, 50}, {10, 20, 200, 150}, true},
        {"zero width", {50, 10, 50, 100}, {0, 0}, {50, 10, 50, 100}, false},
        {"zero height", {10, 60, 100, 60}, {0, 0}, {10, 60, 100, 60}, false},
        {"inside one pixel", {10.2f, 10.2f, 10.9f, 300.0f}, {0, 0}, {10, 10, 10, 300}, false},
        {"inverted", {100, 100, 50, 200}, {0, 0}, {100, 100, 50, 200}, false},
        {"left of the origin after truncation", {100.5f, 60, 100.9f, 90}, {100, 50}, {0, 10, 0, 40}, false},
    };
    for (const auto& c : cases)
    {
        const D3D12_RECT rect = MakeGuiScissorRect(c.clip, c.displayPos);
        EXPECT_EQ(rect.left, c.rect.left) << c.name;
        EXPECT_EQ(rect.top, c.rect.top) << c.name;
        EXPECT_EQ(rect.right, c.rect.right) << c.name;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.name;
        // Judged on the truncated rectangle: 10.2 to 10.9 has a width as floats but none as whole
        // pixels.
        EXPECT_EQ(IsGuiScissorDrawable(rect), c.drawable) << c.name;
    }
}
} // namespace
