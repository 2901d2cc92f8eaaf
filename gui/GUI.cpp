/*
 * Sets up and draws an ImGui overlay through Direct3D 12. The constructor creates a separate ImGui
 * context, starts the platform backend, uploads the font texture and builds one pipeline, in that
 * order. A frame then runs NewFrame, the program's widget calls and Render, with frameStarted
 * recording whether an ImGui frame is open. RenderDrawData copies each non-empty draw list to
 * upload memory and turns its commands into scissored, indexed draws. Construction and destruction
 * restore the caller's current context, whereas NewFrame, Render and MsgProc leave this one
 * current.
 */
#include "gui/GUI.h"

#include "d3d12/CommandList.h"
#include "d3d12/CommandQueue.h"
#include "d3d12/Device.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RenderTarget.h"
#include "d3d12/RootBinding.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderResourceView.h"
#include "d3d12/Texture.h"
#include "d3d12/VertexShader.h"
#include "image/FormatUtil.h"

#include <directx/d3dx12.h>
#include <imgui.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace
{
// Vertices and indices are copied as raw bytes, so an ImGui build with a custom vertex or 32-bit
// indices has to stop here instead of drawing garbage.
static_assert(sizeof(ImDrawVert) == 20, "the GUI's input layout is 20 bytes per ImGui vertex");
static_assert(sizeof(ImDrawIdx) == 2, "the GUI's index buffers are R16_UINT");

constexpr uint32_t kVertexSize = 20;
constexpr uint32_t kIndexSize = 2;

// Position takes bytes 0 to 7, texture coordinates 8 to 15 and the packed colour 16 to 19, which
// adds up to kVertexSize.
constexpr std::array<D3D12_INPUT_ELEMENT_DESC, 3> kInputLayout = {{
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
}};

ShaderBinding Binding(uint32_t shaderRegister, uint8_t kind)
{
    return {shaderRegister, kind};
}

// Makes the context current for the scope and puts the previous one back.
class CurrentContext
{
public:
    // The previous context is read in the initialiser, before the body replaces it.
    explicit CurrentContext(ImGuiContext* context) : previous(ImGui::GetCurrentContext())
    {
        ImGui::SetCurrentContext(context);
    }
    ~CurrentContext() { ImGui::SetCurrentContext(previous); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    ImGuiContext* previous;
};
} // namespace

// For a display at (0, 0) of 800 by 600, x is scaled by 2/800 and shifted by -1, and y is scaled
// by -2/600 and shifted by 1. The top left corner lands on (-1, 1) and the bottom right on (1,
// -1). A z of 0 becomes 0.5, inside the clip range. Width and height must not be zero, since both
// are divisors.
std::array<float, 16> MakeGuiProjection(float displayX, float displayY, float displayWidth,
                                        float displayHeight)
{
    const float L = displayX;
    const float R = displayX + displayWidth;
    const float T = displayY;
    const float B = displayY + displayHeight;
    return {2.0f / (R - L),
            0.0f,
            0.0f,
            0.0f, //
            0.0f,
            2.0f / (T - B),
            0.0f,
            0.0f, //
            0.0f,
            0.0f,
            0.5f,
            0.0f, //
            (R + L) / (L - R),
            (T + B) / (B - T),
            0.5f,
            1.0f};
}

// The z and w of a clip rectangle are its right and bottom edges, not a size. With the display at
// (10, 50), the clip (110, 60, 210.7, 160) becomes (100, 10, 200, 110).
D3D12_RECT MakeGuiScissorRect(const ImVec4& clipRect, const ImVec2& displayPos)
{
    return {static_cast<LONG>(clipRect.x - displayPos.x), static_cast<LONG>(clipRect.y - displayPos.y),
            static_cast<LONG>(clipRect.z - displayPos.x), static_cast<LONG>(clipRect.w - displayPos.y)};
}

// Rejects inverted rectangles as well as empty ones, because either difference may be negative.
bool IsGuiScissorDrawable(const D3D12_RECT& rect)
{
    return rect.right - rect.left > 0 && rect.bottom - rect.top > 0;
}

// Gaps close up: with only Color0 and Color2 attached, their formats fill slots 0 and 1 and the
// count is 2.
D3D12_RT_FORMAT_ARRAY GuiRenderTargetFormats(const RenderTarget& renderTarget)
{
    D3D12_RT_FORMAT_ARRAY formats = {};
    for (uint32_t i = static_cast<uint32_t>(AttachmentPoint::Color0);
         i <= static_cast<uint32_t>(AttachmentPoint::Color7); ++i)
    {
        const std::shared_ptr<Texture> texture = renderTarget.GetTexture(static_cast<AttachmentPoint>(i));
        if (texture && texture->IsValid())
            formats.RTFormats[formats.NumRenderTargets++] = texture->GetD3D12ResourceDesc().Format;
    }
    return formats;
}

DXGI_FORMAT GuiDepthStencilFormat(const RenderTarget& renderTarget)
{
    const std::shared_ptr<Texture> depth = renderTarget.GetTexture(AttachmentPoint::DepthStencil);
    return depth && depth->IsValid() ? depth->GetD3D12ResourceDesc().Format : DXGI_FORMAT_UNKNOWN;
}

std::shared_ptr<GUI> MakeGUI(Device* device, HWND hWnd, const RenderTarget& renderTarget)
{
    return std::make_shared<GUI>(device, hWnd, renderTarget);
}

GUI::GUI(Device* device, HWND hWnd, const RenderTarget& renderTarget) : device(device), hWnd(hWnd)
{
    // Remembers the caller's context and restores it on every way out, including the rethrow
    // below.
    const CurrentContext scope(nullptr);
    imguiContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(imguiContext);
    try
    {
        ImGuiIO& io = ImGui::GetIO();
        // Window places are the program's own; nothing is written beside it.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        if (!platform.Init(hWnd))
            throw std::runtime_error("Failed to initialize ImGui");
        // Read only once Init has succeeded. It enlarges the text when drawn and leaves the font
        // texture's size alone.
        io.FontGlobalScale = platform.GetDpiScale();
        io.FontAllowUserScaling = true;
        CreateFontTexture();
        CreatePipeline(renderTarget);
    }
    catch (...)
    {
        // A constructor that throws never gets its destructor run, so the context is released by
        // hand. Shutdown comes first, while the context still exists, and is also reached when
        // Init itself returned false.
        platform.Shutdown();
        ImGui::DestroyContext(imguiContext);
        imguiContext = nullptr;
        throw;
    }
}

GUI::~GUI()
{
    {
        // The inner block ends before the context is destroyed, so the guard restores the caller's
        // context first and the test below sees what the caller had current.
        const CurrentContext scope(imguiContext);
        if (frameStarted)
            ImGui::EndFrame();
        platform.Shutdown();
    }
    // Decided before destruction: if the caller was using this very context, the current pointer
    // is cleared rather than left on freed memory. Another GUI's context stays current.
    const bool wasCurrent = ImGui::GetCurrentContext() == imguiContext;
    ImGui::DestroyContext(imguiContext);
    if (wasCurrent)
        ImGui::SetCurrentContext(nullptr);
}

void GUI::CreateFontTexture()
{
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // ImGui builds the atlas on demand and keeps ownership of the pixels, so nothing is freed
    // here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    CommandQueue& copyQueue = device->GetCommandQueue(D3D12_COMMAND_LIST_TYPE_COPY);
    const std::shared_ptr<CommandList> commandList = copyQueue.GetCommandList();
    // One array slice, and a mip count of 0, which asks Direct3D for the full chain. The upload
    // below fills level 0 only.
    const D3D12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, static_cast<UINT64>(width), static_cast<UINT>(height), 1, 0);
    fontTexture = device->CreateTexture(desc);
    fontTexture->SetName(L"ImGui Font Texture");
    fontSRV = device->CreateShaderResourceView(fontTexture);

    D3D12_SUBRESOURCE_DATA subresource = {};
    subresource.pData = pixels;
    // Bits per row rounded up to whole bytes: at 32 bits per pixel, a width of 512 gives 2048
    // bytes.
    subresource.RowPitch = static_cast<LONG_PTR>((BitsPerPixel(DXGI_FORMAT_R8G8B8A8_UNORM) * width + 7) / 8);
    subresource.SlicePitch = subresource.RowPitch * height;
    commandList->CopyTextureSubresource(*fontTexture, 0, 1, &subresource);
    // Has to follow the upload, since the smaller levels are derived from level 0.
    commandList->GenerateMips(*fontTexture);
    copyQueue.ExecuteCommandList(commandList);
}

void GUI::CreatePipeline(const RenderTarget& renderTarget)
{
    CD3DX12_DESCRIPTOR_RANGE1 fontRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0,
                                        D3D12_DESCRIPTOR_RANGE_FLAG_NONE,
                                        D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
    // The order is a contract with SetupRenderState, which addresses the projection as parameter 0
    // and the font table as parameter 1.
    CD3DX12_ROOT_PARAMETER1 rootParameters[2];
    rootParameters[0].InitAsConstants(16, 0, 0, D3D12_SHADER_VISIBILITY_VERTEX);
    rootParameters[1].InitAsDescriptorTable(1, &fontRange, D3D12_SHADER_VISIBILITY_PIXEL);
    const CD3DX12_STATIC_SAMPLER_DESC sampler(
        0, D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
        D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_WRAP, 0.0f, 16,
        D3D12_COMPARISON_FUNC_LESS_EQUAL, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK, 0.0f,
        D3D12_FLOAT32_MAX, D3D12_SHADER_VISIBILITY_PIXEL);
    // The description only points at the parameters, range and sampler, so these locals must
    // outlive the CreateRootSignature call.
    CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC rootSignatureDesc;
    rootSignatureDesc.Init_1_1(2, rootParameters, 1, &sampler,
                               D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                   D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                                   D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                                   D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS);
    rootSignature = device->CreateRootSignature("GUIRootSignature", rootSignatureDesc);

    vertexShader = LoadVertexShader("ImGUI_VS.cso");
    // The registers named here and for the pixel shader repeat those of the root signature:
    // constants b0, sampler s0 and texture t0.
    vertexShader->AddBindingName(Binding(0, RootBinding::kConstantBuffer), "vertexBufferProjectionMatrix");
    vertexShader->SetInputLayout({kInputLayout.data(), static_cast<UINT>(kInputLayout.size())});
    vertexShader->SetTopologyType(2);

    pixelShader = LoadPixelShader("ImGUI_PS.cso");
    pixelShader->AddBindingName(Binding(0, RootBinding::kSampler), "sampler0");
    pixelShader->AddBindingName(Binding(0, RootBinding::kShaderResource), "DiffuseTexture");
    // The formats are fixed when the pipeline is built. Direct3D requires them to match the bound
    // target, so a target passed to Render needs the same formats as this one.
    pixelShader->SetRenderTargetFormats(GuiRenderTargetFormats(renderTarget));
    pixelShader->SetDepthStencilFormat(GuiDepthStencilFormat(renderTarget));

    // A reference into the shader object: this and the rasterizer and depth settings below must be
    // filled in before the pipeline state is created from them.
    D3D12_BLEND_DESC& blend = pixelShader->GetBlendDesc();
    blend = {};
    blend.AlphaToCoverageEnable = FALSE;
    // With independent blending off, entry 0 applies to all bound colour targets.
    blend.IndependentBlendEnable = FALSE;
    D3D12_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.LogicOpEnable = FALSE;
    // Ordinary transparency: a source of 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625.
    target.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    target.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D12_BLEND_OP_ADD;
    // Alpha is blended separately as a × (1 − a), without the target's old alpha: 0.25 stores
    // 0.1875.
    target.SrcBlendAlpha = D3D12_BLEND_INV_SRC_ALPHA;
    target.DestBlendAlpha = D3D12_BLEND_ZERO;
    target.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;

    D3D12_RASTERIZER_DESC& rasterizer = pixelShader->GetRasterizerDesc();
    rasterizer = {};
    rasterizer.FillMode = D3D12_FILL_MODE_SOLID;
    // Triangles are drawn whichever way they wind, so the GUI does not depend on ImGui's vertex
    // order.
    rasterizer.CullMode = D3D12_CULL_MODE_NONE;
    rasterizer.FrontCounterClockwise = FALSE;
    rasterizer.DepthBias = D3D12_DEFAULT_DEPTH_BIAS;
    rasterizer.DepthBiasClamp = D3D12_DEFAULT_DEPTH_BIAS_CLAMP;
    rasterizer.SlopeScaledDepthBias = D3D12_DEFAULT_SLOPE_SCALED_DEPTH_BIAS;
    rasterizer.DepthClipEnable = TRUE;
    rasterizer.MultisampleEnable = FALSE;
    rasterizer.AntialiasedLineEnable = FALSE;
    rasterizer.ForcedSampleCount = 0;
    rasterizer.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    // All zero means depth and stencil tests are off, so the GUI covers the scene whatever depth
    // it left behind.
    pixelShader->GetDepthStencilDesc() = {};

    pipelineState = device->CreateGraphicsPipelineState("ImGuiPSO", rootSignature, vertexShader, pixelShader);
}

void GUI::NewFrame()
{
    ImGui::SetCurrentContext(imguiContext);
    // A frame that was started but never drawn (the renderer skipped it) is closed first.
    if (frameStarted)
        ImGui::EndFrame();
    // The backend goes first because ImGui::NewFrame reads the display size and timing that a
    // platform backend supplies.
    platform.NewFrame();
    ImGui::NewFrame();
    frameStarted = true;
}

void GUI::Render(const std::shared_ptr<CommandList>& commandList, const RenderTarget& renderTarget)
{
    ImGui::SetCurrentContext(imguiContext);
    lastRenderStats = {};
    // Without a command list the ImGui frame stays open, and the next NewFrame closes it.
    if (!frameStarted || !commandList)
        return;
    // ImGui::Render ends the frame itself, so the flag is cleared to keep NewFrame or the
    // destructor from ending it again.
    ImGui::Render();
    frameStarted = false;
    RenderDrawData(*commandList, renderTarget, ImGui::GetDrawData());
}

LRESULT GUI::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The backend feeds input to whichever context is current, and messages can arrive while
    // another one is.
    ImGui::SetCurrentContext(imguiContext);
    return platform.WndProcHandler(window, message, wParam, lParam);
}

void GUI::SetupRenderState(CommandList& commandList, const RenderTarget& renderTarget,
                           const ImDrawData& drawData)
{
    // Binds everything a draw needs except the vertex and index buffers, which belong to a single
    // draw list. The root signature is set before the constants and the font view, because
    // changing it discards root arguments.
    commandList.SetPipelineState(*pipelineState);
    commandList.SetGraphicsRootSignature(*rootSignature);
    commandList.SetRenderTarget(renderTarget);
    const std::array<float, 16> projection = MakeGuiProjection(
        drawData.DisplayPos.x, drawData.DisplayPos.y, drawData.DisplaySize.x, drawData.DisplaySize.y);
    commandList.SetGraphics32BitConstants(0, 16, projection.data());
    // Every draw samples the font texture; ImGui's texture identifiers are not used.
    commandList.SetShaderResourceView(1, 0, *fontSRV, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    // Starts at the origin even when DisplayPos is not zero, since the projection already
    // subtracts that position.
    const D3D12_VIEWPORT viewport = {0.0f, 0.0f, drawData.DisplaySize.x, drawData.DisplaySize.y, 0.0f, 1.0f};
    commandList.SetViewport(viewport);
    commandList.SetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Placed after the target and texture bindings, so that any barriers they queued are recorded
    // ahead of the draws.
    commandList.FlushResourceBarriers();
    lastRenderStats.bound = true;
}

void GUI::RenderDrawData(CommandList& commandList, const RenderTarget& renderTarget,
                         const ImDrawData* drawData)
{
    // Cleared here as well as in Render, because this method can be called directly.
    lastRenderStats = {};
    if (!drawData || drawData->CmdListsCount == 0)
        return;
    SetupRenderState(commandList, renderTarget, *drawData);

    ID3D12GraphicsCommandList2* platformList = commandList.GetGraphicsCommandList().Get();
    for (int n = 0; n < drawData->CmdListsCount; ++n)
    {
        const ImDrawList* drawList = drawData->CmdLists[n];
        const size_t vertexCount = static_cast<size_t>(drawList->VtxBuffer.Size);
        const size_t indexCount = static_cast<size_t>(drawList->IdxBuffer.Size);
        // Skips the list's commands too, so callbacks in a list without geometry do not run.
        if (vertexCount == 0 || indexCount == 0)
            continue;
        const UploadBuffer::Allocation vertices =
            commandList.AllocateUploadMemory(vertexCount * kVertexSize, kVertexSize);
        std::memcpy(vertices.CPU, drawList->VtxBuffer.Data, vertexCount * kVertexSize);
        // Indices count from the start of their own list, which is why each list has its own
        // buffers and draws with a base vertex of 0.
        const UploadBuffer::Allocation indices =
            commandList.AllocateUploadMemory(indexCount * kIndexSize, kIndexSize);
        std::memcpy(indices.CPU, drawList->IdxBuffer.Data, indexCount * kIndexSize);

        const D3D12_VERTEX_BUFFER_VIEW vertexBufferView = {
            vertices.GPU, static_cast<UINT>(vertexCount * kVertexSize), kVertexSize};
        platformList->IASetVertexBuffers(0, 1, &vertexBufferView);
        const D3D12_INDEX_BUFFER_VIEW indexBufferView = {
            indices.GPU, static_cast<UINT>(indexCount * kIndexSize), DXGI_FORMAT_R16_UINT};
        platformList->IASetIndexBuffer(&indexBufferView);
        lastRenderStats.vertices += static_cast<uint32_t>(vertexCount);
        lastRenderStats.indices += static_cast<uint32_t>(indexCount);

        uint32_t indexOffset = 0;
        for (int c = 0; c < drawList->CmdBuffer.Size; ++c)
        {
            const ImDrawCmd& command = drawList->CmdBuffer[c];
            // Compared before the general callback test, because this value is a marker and not a
            // function that can be called.
            if (command.UserCallback == ImDrawCallback_ResetRenderState)
            {
                SetupRenderState(commandList, renderTarget, *drawData);
                // SetupRenderState leaves the buffers out, so this list's views are bound again
                // for the commands that follow.
                platformList->IASetVertexBuffers(0, 1, &vertexBufferView);
                platformList->IASetIndexBuffer(&indexBufferView);
            }
            else if (command.UserCallback)
            {
                // State changed by the callback stays in force for later commands until a reset
                // command or a later binding replaces it.
                command.UserCallback(drawList, &command);
            }
            else
            {
                const D3D12_RECT scissor = MakeGuiScissorRect(command.ClipRect, drawData->DisplayPos);
                if (IsGuiScissorDrawable(scissor))
                {
                    // Set before each draw, as neighbouring commands may clip differently.
                    commandList.SetScissorRect(scissor);
                    commandList.DrawIndexed(command.ElemCount, 1, indexOffset, 0, 0);
                    ++lastRenderStats.drawCalls;
                }
                else
                {
                    ++lastRenderStats.skippedCommands;
                }
            }
            // Advances for skipped commands as well, since their indices still occupy the buffer:
            // with counts 6, 12 and 3, the third command starts at 18 even if the second was
            // clipped away.
            indexOffset += command.ElemCount;
        }
    }
}
