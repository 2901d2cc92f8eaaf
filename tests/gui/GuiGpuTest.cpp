// The GUI on the platform's Direct3D 12 (lavapipe without a GPU), its frames read back: what one window
// draws over a cleared target, that a frame without windows touches nothing, the skip rule for empty clip
// rectangles, and the pipeline's formats for a render target with a gap between its colour attachments.
#include "gui/GUI.h"

#include "GuiTestWindow.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RenderTarget.h"
#include "tests/d3d12/FrameworkGpuTest.h"

#include <imgui.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
// In 8-bit channels this is 51, 102, 153, 255, all whole numbers, so the cleared colour can be
// compared exactly.
constexpr float kBackground[4] = {0.2f, 0.4f, 0.6f, 1.0f};

using Pixel = std::array<int, 4>;

// Adding 0.5 before the cast rounds to the nearest value; the cast alone would cut off the
// fraction.
Pixel ToPixel(const ImVec4& color)
{
    return {static_cast<int>(color.x * 255.0f + 0.5f), static_cast<int>(color.y * 255.0f + 0.5f),
            static_cast<int>(color.z * 255.0f + 0.5f), static_cast<int>(color.w * 255.0f + 0.5f)};
}

// Compares red, green and blue only; a difference in alpha never fails a test.
bool Within(const Pixel& a, const Pixel& b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
    {
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

// Equal but for rounding in the blend and the colour conversions.
bool Near(const Pixel& a, const Pixel& b)
{
    return Within(a, b, 2);
}

std::string ToString(const Pixel& p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
           std::to_string(p[3]);
}

// Owns a window, a colour target and a GUI built for that target. Frame and Draw each clear the
// target, render, wait for the GPU and replace pixels, which At then reads.
class GuiGpuTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        FrameworkGpuTest::SetUp();
        window = std::make_unique<GuiTestWindow>(kWidth, kHeight);
        color = MakeTexture(DXGI_FORMAT_R8G8B8A8_UNORM, kWidth, kHeight, 1,
                            D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
        // The texture is attached before the GUI is made, because the GUI's pipeline takes its
        // formats from the target.
        target.AttachTexture(AttachmentPoint::Color0, color);
        gui = MakeGUI(device.get(), window->Handle(), target);
        // The font texture's upload and mips run on the copy and compute queues; the test waits for them.
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY).Flush();
        device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).Flush();
    }
    void TearDown() override
    {
        // The GPU must be done with the resources before they are released. The check is for a
        // SetUp that ended before there was a device, since TearDown still runs then.
        if (device)
            DirectQueue().Flush();
        gui.reset();
        color.reset();
        // The target refers to the texture too, so it is emptied before the base class tears down.
        target = RenderTarget();
        window.reset();
        FrameworkGpuTest::TearDown();
    }

    // Clears the target, runs one GUI frame with the windows build makes, and reads the target back.
    void Frame(const std::function<void()>& build = {})
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        commandList->ClearTexture(*color, kBackground);
        // ImGui accepts windows only inside a frame, so build runs between NewFrame and Render;
        // without build the frame stays empty.
        gui->NewFrame();
        if (build)
            build();
        gui->Render(commandList, target);
        DirectQueue().ExecuteCommandList(commandList);
        DirectQueue().Flush();
        pixels = ReadSubresource(*color, 0);
    }

    // Draws hand-made draw data into the cleared target and reads it back.
    void Draw(const ImDrawData& drawData)
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        commandList->ClearTexture(*color, kBackground);
        // Skips ImGui's own layout, so the clip rectangles and offsets reach the renderer exactly
        // as the test wrote them.
        gui->RenderDrawData(*commandList, target, &drawData);
        DirectQueue().ExecuteCommandList(commandList);
        DirectQueue().Flush();
        pixels = ReadSubresource(*color, 0);
    }

    // Needs an earlier Frame or Draw and a position inside the target, which is not checked. Rows
    // are tightly packed with 4 bytes a pixel: (300, 250) is at (250 * 1280 + 300) * 4 = 1281200.
    Pixel At(uint32_t x, uint32_t y) const
    {
        const size_t offset = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
    }
    static Pixel Background()
    {
        return ToPixel({kBackground[0], kBackground[1], kBackground[2], kBackground[3]});
    }

    std::unique_ptr<GuiTestWindow> window;
    std::shared_ptr<Texture> color;
    RenderTarget target;
    std::shared_ptr<GUI> gui;
    std::vector<uint8_t> pixels;
};

TEST_F(GuiGpuTest, OneWindowDrawsItsTitleBarAtItsPlaceOverTheClearedTarget)
{
    // The window covers x 100 to 400 and y 80 to 280. It is focused because the title bar is
    // compared with the active title colour.
    const auto probe = []()
    {
        ImGui::SetNextWindowPos(ImVec2(100, 80));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Probe");
        ImGui::Text("hello");
        ImGui::End();
    };
    // The first frame may only measure a new window; the second shows it.
    Frame(probe);
    Frame(probe);
    EXPECT_TRUE(gui->GetLastRenderStats().bound);
    EXPECT_GT(gui->GetLastRenderStats().drawCalls, 0u);

    // ImGui's current context is global state; the style and font size read below must come from
    // this GUI's context.
    ImGui::SetCurrentContext(gui->GetContext());
    const Pixel title = ToPixel(ImGui::GetStyleColorVec4(ImGuiCol_TitleBgActive));
    // A title bar is one line of text with the frame padding above and below. At a height of 19,
    // the row tested would be 80 + 9 = 89.
    const float titleHeight = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0f;
    const uint32_t titleY = 80 + static_cast<uint32_t>(titleHeight / 2.0f);
    for (const uint32_t x : {103u, 250u, 396u})
        EXPECT_PRED2(Near, At(x, titleY), title) << "title bar at x " << x << ": " << ToString(At(x, titleY));
    // Nothing outside the window: left of it, above it, right of it, below it and far away.
    const struct
    {
        // The first four points lie two pixels beyond each edge, so even a small shift or growth
        // of the window is caught.
        uint32_t x, y;
    } outside[] = {{98, titleY}, {250, 78}, {402, titleY}, {250, 282}, {10, 10}, {1270, 710}, {900, 100}};
    for (const auto& p : outside)
        EXPECT_PRED2(Near, At(p.x, p.y), Background())
            << p.x << ", " << p.y << ": " << ToString(At(p.x, p.y));
    // The window's body: its background colour blended over the target by its alpha.
    const ImVec4 body = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    // Usual alpha blending, source * a + target * (1 - a): black at alpha 0.9 over the blue of 0.6
    // would leave 0.06, or 15 of 255.
    const Pixel blended = ToPixel({body.x * body.w + kBackground[0] * (1.0f - body.w),
                                   body.y * body.w + kBackground[1] * (1.0f - body.w),
                                   body.z * body.w + kBackground[2] * (1.0f - body.w), 1.0f});
    EXPECT_PRED2(Near, At(300, 250), blended) << ToString(At(300, 250));
}

TEST_F(GuiGpuTest, AFrameWithoutWindowsBindsAndDrawsNothing)
{
    Frame();
    EXPECT_FALSE(gui->GetLastRenderStats().bound);
    EXPECT_EQ(gui->GetLastRenderStats().drawCalls, 0u);
    size_t changed = 0;
    // Every seventh pixel both ways, 183 * 103 = 18849 samples, keeps the check quick. The
    // tolerance is 0 because nothing may be blended here.
    for (uint32_t y = 0; y < kHeight; y += 7)
    {
        for (uint32_t x = 0; x < kWidth; x += 7)
            changed += Within(At(x, y), Background(), 0) ? 0 : 1;
    }
    EXPECT_EQ(changed, 0u);

    // The same GUI draws once a window is there: the counters above can tell the difference.
    const auto window = []()
    {
        ImGui::Begin("Now");
        ImGui::End();
    };
    // Here window is the local lambda, which hides the fixture's member of the same name.
    Frame(window);
    Frame(window);
    EXPECT_TRUE(gui->GetLastRenderStats().bound);
    EXPECT_GT(gui->GetLastRenderStats().drawCalls, 0u);
}

// Two quads in one ImGui list, one command each: the first over x 100..300, the second over x 700..900, both
// the font atlas's white texel times red.
class DrawListGpuTest : public GuiGpuTest
{
protected:
    void SetUp() override
    {
        GuiGpuTest::SetUp();
        // The shared data and font atlas used next belong to the current context, so it has to be
        // set first.
        ImGui::SetCurrentContext(gui->GetContext());
        list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        // Sampling a white texel leaves the vertex colour unchanged, so the quads come out pure
        // red.
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        const ImU32 red = IM_COL32(255, 0, 0, 255);
        for (const float left : {100.0f, 700.0f})
        {
            // Indices count from the start of the list's vertex buffer: the second quad starts at
            // vertex 4 and uses 4, 5, 6, 4, 6, 7.
            const ImDrawIdx first = static_cast<ImDrawIdx>(list->VtxBuffer.Size);
            for (const ImVec2 corner :
                 {ImVec2(left, 200), ImVec2(left + 200, 200), ImVec2(left + 200, 400), ImVec2(left, 400)})
                list->VtxBuffer.push_back({corner, white, red});
            for (const int i : {0, 1, 2, 0, 2, 3})
                list->IdxBuffer.push_back(static_cast<ImDrawIdx>(first + i));
        }
        for (int n = 0; n < 2; ++n)
        {
            ImDrawCmd command;
            command.ClipRect = ImVec4(0, 0, kWidth, kHeight);
            command.ElemCount = 6;
            // The commands start at indices 0 and 6 of the shared index buffer.
            command.IdxOffset = static_cast<unsigned>(6 * n);
            list->CmdBuffer.push_back(command);
        }
        // The draw data keeps only pointers, so the array and the list are members that outlive
        // SetUp.
        lists[0] = list.get();
        drawData.Valid = true;
        drawData.CmdLists = lists;
        drawData.CmdListsCount = 1;
        // The totals cover all lists, here one with 8 vertices and 12 indices; they must be kept
        // in step with the buffers.
        drawData.TotalVtxCount = list->VtxBuffer.Size;
        drawData.TotalIdxCount = list->IdxBuffer.Size;
        drawData.DisplayPos = ImVec2(0, 0);
        drawData.DisplaySize = ImVec2(kWidth, kHeight);
        drawData.FramebufferScale = ImVec2(1, 1);
    }
    void TearDown() override
    {
        // The draw data points at the list, and the list uses shared data of the GUI's context, so
        // both go before the base class releases the GUI.
        drawData.Clear();
        list.reset();
        GuiGpuTest::TearDown();
    }

    std::unique_ptr<ImDrawList> list;
    ImDrawList* lists[1] = {};
    ImDrawData drawData;
};

TEST_F(DrawListGpuTest, ACommandWithAnEmptyClipRectangleIsSkippedAndTheNextDrawsItsOwnIndices)
{
    const Pixel red = {255, 0, 0, 255};
    const struct
    {
        const char* name;
        ImVec4 firstClip;
        bool firstDrawn;
    } cases[] = {
        {"both clip rectangles cover the display", {0, 0, kWidth, kHeight}, true},
        {"zero width", {150, 0, 150, kHeight}, false},
        {"zero height", {0, 300, kWidth, 300}, false},
        {"empty after truncation", {150.2f, 250.1f, 150.9f, 350.0f}, false},
    };
    for (const auto& c : cases)
    {
        // Only the first command changes between cases. The draw data points at this same list, so
        // Draw sees the new rectangle.
        list->CmdBuffer[0].ClipRect = c.firstClip;
        Draw(drawData);
        EXPECT_EQ(gui->GetLastRenderStats().drawCalls, c.firstDrawn ? 2u : 1u) << c.name;
        EXPECT_EQ(gui->GetLastRenderStats().skippedCommands, c.firstDrawn ? 0u : 1u) << c.name;
        EXPECT_PRED2(Near, At(200, 300), c.firstDrawn ? red : Background()) << c.name << ": first quad";
        // If index offsets were added up from drawn commands only, the second command would start
        // at index 0 after a skip and paint the first quad instead.
        EXPECT_PRED2(Near, At(800, 300), red)
            << c.name << ": the second quad, at the second command's indices";
        EXPECT_PRED2(Near, At(500, 300), Background()) << c.name << ": between the quads";
    }
}

TEST_F(DrawListGpuTest, TheScissorRectangleLimitsADrawToItsClipRectangle)
{
    // The clip rectangle lies inside the quad, which spans x 700 to 900 and y 200 to 400, so the
    // scissor alone can cut it. The right edge is exclusive, which makes 849 the last red column.
    list->CmdBuffer[1].ClipRect = ImVec4(750, 250, 850.7f, 350);
    Draw(drawData);
    const Pixel red = {255, 0, 0, 255};
    EXPECT_PRED2(Near, At(800, 300), red);
    EXPECT_PRED2(Near, At(849, 300), red) << "the right edge truncates to 850";
    EXPECT_PRED2(Near, At(851, 300), Background());
    EXPECT_PRED2(Near, At(720, 300), Background()) << "inside the quad, outside the clip rectangle";
    EXPECT_PRED2(Near, At(800, 220), Background());
}

TEST_F(GuiGpuTest, ColourAttachmentsInSlotsZeroAndTwoGiveFormatsInSlotsZeroAndOne)
{
    RenderTarget gapped;
    gapped.AttachTexture(AttachmentPoint::Color0, color);
    // Its size differs from the first attachment's, which does no harm because only formats are
    // read and no frame is drawn into this target.
    const std::shared_ptr<Texture> second =
        MakeTexture(DXGI_FORMAT_R16G16B16A16_FLOAT, 64, 64, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    gapped.AttachTexture(AttachmentPoint::Color2, second);

    // Formats are packed in attachment order without the gap: Color2 lands in slot 1 and slot 2
    // stays unknown.
    const D3D12_RT_FORMAT_ARRAY formats = GuiRenderTargetFormats(gapped);
    EXPECT_EQ(formats.NumRenderTargets, 2u);
    EXPECT_EQ(formats.RTFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(formats.RTFormats[1], DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(formats.RTFormats[2], DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(GuiDepthStencilFormat(gapped), DXGI_FORMAT_UNKNOWN);

    const std::shared_ptr<GUI> gappedGui = MakeGUI(device.get(), window->Handle(), gapped);
    const auto& shaderFormats = gappedGui->GetPixelShader().GetRenderTargetFormats();
    // These stop the test before at(), which throws on a missing key.
    ASSERT_TRUE(shaderFormats.contains(0));
    ASSERT_TRUE(shaderFormats.contains(1));
    EXPECT_EQ(shaderFormats.at(0), DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(shaderFormats.at(1), DXGI_FORMAT_R16G16B16A16_FLOAT);
    // Slot 2 may be absent or present as unknown; both mean that no target is bound there.
    EXPECT_FALSE(shaderFormats.contains(2) && shaderFormats.at(2) != DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(shaderFormats.contains(PixelShader::kDepthStencilIndex)
                  ? shaderFormats.at(PixelShader::kDepthStencilIndex)
                  : DXGI_FORMAT_UNKNOWN,
              DXGI_FORMAT_UNKNOWN);

    // With a depth attachment its format becomes the pipeline's.
    const std::shared_ptr<Texture> depth =
        MakeTexture(DXGI_FORMAT_D32_FLOAT, 64, 64, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    gapped.AttachTexture(AttachmentPoint::DepthStencil, depth);
    EXPECT_EQ(GuiDepthStencilFormat(gapped), DXGI_FORMAT_D32_FLOAT);
    // The second GUI uploads a font texture of its own and is destroyed when this body ends,
    // before TearDown, so its work has to finish here.
    device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY).Flush();
    device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COMPUTE).Flush();
}

TEST_F(GuiGpuTest, TheFontTextureHoldsTheAtlasWithAFullMipChain)
{
    const D3D12_RESOURCE_DESC desc = gui->GetFontTexture().GetD3D12ResourceDesc();
    ImGui::SetCurrentContext(gui->GetContext());
    unsigned char* atlas = nullptr;
    int width = 0;
    int height = 0;
    // The pixels stay owned by the atlas and are not freed here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &width, &height);
    EXPECT_EQ(desc.Width, static_cast<UINT64>(width));
    EXPECT_EQ(desc.Height, static_cast<UINT>(height));
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // One level for the full size and one for each halving of the longer side down to 1: a longer
    // side of 512 gives 1 + 9 = 10.
    uint32_t levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    EXPECT_EQ(desc.MipLevels, levels);
    // The top level holds the atlas as ImGui made it.
    const std::vector<uint8_t> top = ReadSubresource(gui->GetFontTexture(), 0);
    // The size is checked first because the comparison below reads as many bytes from the atlas as
    // top holds.
    ASSERT_EQ(top.size(), static_cast<size_t>(width) * height * 4);
    EXPECT_TRUE(std::equal(top.begin(), top.end(), atlas));
}
} // namespace
