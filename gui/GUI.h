#pragma once

#include "gui/ImGuiPlatformWin32.h"
#include "view/IGuiLayer.h"

#include <directx/d3d12.h>

#include <array>
#include <cstdint>
#include <memory>

class Device;
class GraphicsPipelineState;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class Texture;
class VertexShader;
struct ImDrawData;
struct ImGuiContext;
struct ImVec2;
struct ImVec4;

// What the latest Render did, for tests and the statistics window.
struct GuiRenderStats
{
    bool bound = false;
    uint32_t drawCalls = 0;
    uint32_t skippedCommands = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
};

// The debug GUI: Dear ImGui's context with our Win32 platform backend, and ImGui's draw data drawn through
// the framework with its own font texture, "GUIRootSignature" and "ImGuiPSO". Every ImGui vertex and index of
// a frame goes into the command list's upload buffer.
class GUI : public IGuiLayer
{
public:
    // Throws std::runtime_error("Failed to initialize ImGui") when the platform backend cannot start; shader
    // files and platform objects fail through ThrowIfFailed.
    GUI(Device* device, HWND hWnd, const RenderTarget& renderTarget);
    ~GUI() override;
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    void NewFrame() override;
    // Finishes the ImGui frame and draws it; nothing is bound or drawn when ImGui has nothing to draw.
    void Render(const std::shared_ptr<CommandList>& commandList, const RenderTarget& renderTarget) override;
    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Draws draw data that is already complete (Render's second half).
    void RenderDrawData(CommandList& commandList, const RenderTarget& renderTarget,
                        const ImDrawData* drawData);

    ImGuiContext* GetContext() const { return imguiContext; }
    const PixelShader& GetPixelShader() const { return *pixelShader; }
    const Texture& GetFontTexture() const { return *fontTexture; }
    const GuiRenderStats& GetLastRenderStats() const { return lastRenderStats; }

private:
    void CreateFontTexture();
    void CreatePipeline(const RenderTarget& renderTarget);
    void SetupRenderState(CommandList& commandList, const RenderTarget& renderTarget,
                          const ImDrawData& drawData);

    Device* device;
    HWND hWnd;
    ImGuiContext* imguiContext = nullptr;
    ImGuiPlatformWin32 platform;
    std::shared_ptr<Texture> fontTexture;
    std::shared_ptr<ShaderResourceView> fontSRV;
    std::shared_ptr<RootSignature> rootSignature;
    std::shared_ptr<GraphicsPipelineState> pipelineState;
    std::shared_ptr<VertexShader> vertexShader;
    std::shared_ptr<PixelShader> pixelShader;
    bool frameStarted = false;
    GuiRenderStats lastRenderStats;
};

std::shared_ptr<GUI> MakeGUI(Device* device, HWND hWnd, const RenderTarget& renderTarget);

// The orthographic projection of ImGui's display rectangle to clip space, rows in order (row vectors).
std::array<float, 16> MakeGuiProjection(float displayX, float displayY, float displayWidth,
                                        float displayHeight);
// A command's clip rectangle relative to the display, truncated to whole pixels.
D3D12_RECT MakeGuiScissorRect(const ImVec4& clipRect, const ImVec2& displayPos);
// Whether a scissor rectangle covers any pixel.
bool IsGuiScissorDrawable(const D3D12_RECT& rect);
// The GUI pipeline's colour formats: the attached colour textures in attachment order, packed from slot 0.
D3D12_RT_FORMAT_ARRAY GuiRenderTargetFormats(const RenderTarget& renderTarget);
// The depth-stencil texture's format, DXGI_FORMAT_UNKNOWN without one.
DXGI_FORMAT GuiDepthStencilFormat(const RenderTarget& renderTarget);
