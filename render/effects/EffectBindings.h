#pragma once

#include "d3d12/Shader.h"
#include "platform/win32/WinTypes.h"

#include <directx/d3d12.h>
#include <directx/d3dx12.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CommandList;
class Device;
class LightManager;
class Material;
class MeshManager;
class MeshNode;
class PixelShader;
class RootSignature;
class ShaderResourceView;
class ShadowCameraNode;
class VertexShader;

// What the four effects share: root signature pieces, shader set-up and the per-draw bindings of lights and
// materials. Each effect keeps only its own root indices.

// The number of material texture slots, one per TextureType, at t3 onwards.
inline constexpr uint32_t kMaterialTextureCount = 11;
inline constexpr uint32_t kMaterialTextureBaseRegister = 3;

// Input layout allowed; no hull, domain or geometry stage (0x1D).
D3D12_ROOT_SIGNATURE_FLAGS LitRootSignatureFlags();
// The same without the pixel stage (0x3D).
D3D12_ROOT_SIGNATURE_FLAGS ShadowRootSignatureFlags();

// Where the lit effects bind what they share.
struct LitRootIndices
{
    uint32_t material;
    uint32_t lightCounts;
    uint32_t fog;
    uint32_t pointLights;
    uint32_t spotLights;
    uint32_t directionalLights;
    uint32_t textures;
};

// s0 "TextureSampler" (anisotropic, wrap) and s1 "ShadowSampler" (comparison, black border).
std::array<D3D12_STATIC_SAMPLER_DESC, 2> LitStaticSamplers();
// The 11 material texture views from t3, space 0.
D3D12_DESCRIPTOR_RANGE1 MaterialTextureRange();

// Fills the parameters both lit effects share at their indices (material, light counts, fog, the three light
// arrays, the texture table over textureRange, which has to outlive the call that creates the root signature)
// and creates the root signature named name with the lit samplers and flags from all parameterCount.
std::shared_ptr<RootSignature> MakeLitRootSignature(Device& device, const std::string& name,
                                                    CD3DX12_ROOT_PARAMETER1* parameters,
                                                    uint32_t parameterCount, const LitRootIndices& indices,
                                                    const D3D12_DESCRIPTOR_RANGE1& textureRange);

// A binding-table key: the space in the upper 16 bits of the register, the kind as in RootBinding.
ShaderBinding MakeShaderBinding(uint32_t shaderRegister, uint32_t space, uint8_t kind);
// The names every lit pixel shader reads: material, light counts, the three light arrays, the 11 textures
// and the two samplers (the fog constants and per-pass data are named by the effect).
void AddLitPixelBindingNames(Shader& pixelShader);
// The three per-pass and instance names of "BaseInstanced_VS.cso".
void AddInstancedVertexBindingNames(Shader& vertexShader);

// The mesh vertex layout and triangles.
void SetMeshVertexInput(VertexShader& vertexShader);
// One render target and depth, depth test LESS_EQUAL, front faces clockwise.
void SetLitOutput(PixelShader& pixelShader, DXGI_FORMAT renderTargetFormat, DXGI_FORMAT depthFormat,
                  D3D12_CULL_MODE cullMode);
// The depth-only stand-in "Empty" with the shadow camera's depth bias.
std::shared_ptr<PixelShader> MakeShadowPixelShader(const ShadowCameraNode& shadowCamera,
                                                   DXGI_FORMAT depthFormat);

// A view without resource that fills every texture slot a material leaves empty.
std::shared_ptr<ShaderResourceView> MakeDefaultTextureView(Device& device);

// The light arrays whose dirty bit (0x01 point, 0x02 spot, 0x04 directional) is set, and the light counts
// when any is. Without a light manager the arrays are empty and the counts zero.
void BindLights(CommandList& commandList, const LightManager* lightManager, uint32_t dirtyFlags,
                const LitRootIndices& indices);
// The material's 112-byte record and its 11 texture slots, defaultView where it has no texture.
void BindMaterial(CommandList& commandList, const Material& material, const ShaderResourceView& defaultView,
                  const LitRootIndices& indices);

// For every instancing group with nodes and an uploaded instance view, in group-table order: binds the view
// at instanceDataIndex and the group's visible list at instanceIndexDataIndex, then calls drawGroup with the
// group's first node and the number of visible instances. Groups left without nodes are skipped.
void ForEachInstanceGroup(
    CommandList& commandList, MeshManager& meshManager, uint32_t instanceDataIndex,
    uint32_t instanceIndexDataIndex,
    const std::function<void(const MeshNode& firstNode, uint32_t instanceCount)>& drawGroup);
