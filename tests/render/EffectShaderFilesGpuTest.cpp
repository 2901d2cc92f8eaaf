/*
 * Validates the shader files the build wrote as SPIR-V, then makes the pipelines of the lighting,
 * decal, unlit, instanced and shadow effects from them. The first test needs no device and reads
 * the files from the run folder. The second uses the fixture's device and records the effects on
 * one direct command list; the fixture validates the resulting modules when it is torn down.
 */
#include "EffectGpuTest.h"

#include "d3d12/GraphicsPipelineState.h"
#include "render/ShadowManager.h"
#include "render/effects/EffectInstancedPSO.h"
#include "render/effects/EffectPSO.h"
#include "render/effects/EffectShadowInstancedPSO.h"
#include "render/effects/EffectShadowPSO.h"
#include "scene/LightNode.h"
#include "scene/ShadowCameraNode.h"

#include <spirv-tools/libspirv.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The validator's verdict for Vulkan 1.3 on a file as the build wrote it; empty when it passes.
std::string ValidateFile(const std::string& fileName)
{
    // A file that cannot be opened reads as no bytes, so it is reported below as 0 bytes instead
    // of reaching the validator.
    std::ifstream file(fileName, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty() || bytes.size() % 4 != 0)
    {
        return "not a SPIR-V file: " + std::to_string(bytes.size()) + " bytes";
    }
    // SPIR-V is a stream of 32-bit words. Copying the bytes into a word vector gives the validator
    // properly aligned data.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    spv_const_binary_t binary{words.data(), words.size()};
    const spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::string message;
    if (result != SPV_SUCCESS)
    {
        message = diagnostic && diagnostic->error ? diagnostic->error : "invalid module";
    }
    // The message was copied into a std::string above, so the diagnostic can be destroyed before
    // returning.
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return message;
}

TEST(EffectShaderFiles, EachPassesTheValidator)
{
    for (const char* name : {"Basic_VS.cso", "Lighting_PS.cso", "Decal_PS.cso", "Unlit_PS.cso",
                             "BaseInstanced_VS.cso", "BaseInstanced_PS.cso", "BasicShadow_VS.cso"})
    {
        EXPECT_EQ(ValidateFile(std::string(SKYVALE_RUN_DIR) + "/" + name), "") << name;
    }
}

// Every effect's pipeline is made on the device; the modules the layer builds from the files are validated
// when the fixture ends.
TEST_F(EffectGpuTest, EveryEffectsPipelineIsMadeFromItsFiles)
{
    auto shadowManager = std::make_shared<ShadowManager>(device);
    shadowManager->AddShadowCamera(
        std::make_shared<ShadowCameraNode>("shadow", Mat4::Identity(), std::weak_ptr<SceneNode>(),
                                           std::weak_ptr<LightNode>(), ShadowCameraParameters{}));
    // The two flags choose the variant: lit without decal, lit with decal, and neither.
    EffectPSO lighting(device, true, false);
    EffectPSO decal(device, true, true);
    EffectPSO unlit(device, false, false);
    EffectInstancedPSO instanced(device, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_D32_FLOAT);
    EffectShadowPSO shadow(device, shadowManager);
    EffectShadowInstancedPSO shadowInstanced(device, shadowManager);

    auto commandList = DirectQueue().GetCommandList();
    for (EffectPSO* effect : {&lighting, &decal, &unlit})
    {
        effect->Apply(*commandList);
        EXPECT_TRUE(effect->GetPipelineState()->IsCreated());
    }
    // An empty instance list is enough to take the effect through its draw path without any mesh.
    instanced.DrawInstances(*commandList, {});
    shadow.Apply(*commandList);
    shadowInstanced.DrawInstances(*commandList, {});
    DirectQueue().ExecuteCommandList(commandList);
}

} // namespace
