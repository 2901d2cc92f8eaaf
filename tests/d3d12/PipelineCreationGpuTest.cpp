/*
 * Builds pipelines on a real device from intact, broken and rewritten shader files, and checks the
 * error messages and what survives a failure. The fixture keeps a temporary folder for altered
 * files and a root signature that fits the intact shaders. Spoil writes a file there, and
 * CreateGraphics loads a pair of files and returns the message of the creation. Asking the device
 * for a pipeline state only prepares it: the platform sees the shader code when Create runs or
 * when ReloadShaderFile remakes the pipeline.
 */
#include "FrameworkGpuTest.h"

#include "d3d12/ComputePipelineState.h"
#include "d3d12/GraphicsPipelineState.h"
#include "d3d12/PixelShader.h"
#include "d3d12/RootSignature.h"
#include "d3d12/ShaderFile.h"
#include "d3d12/ShaderReload.h"
#include "d3d12/VertexShader.h"

#include <directx/d3dx12.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

const std::string kShaderDir = SKYVALE_FRAMEWORK_SHADER_DIR;

// A file that cannot be opened gives an empty vector and no error, so callers that need the
// content have to check the size.
std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    // Opening truncates an older file of the same name. The temporary stream closes at the end of
    // the statement, so the bytes are written out before anyone loads the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns the outcome into text, so that one comparison covers both the message and the case where
// nothing is thrown. Only exceptions derived from std::exception are caught.
std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "(nothing thrown)";
}

class PipelineCreationGpuTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the root signature below needs its device.
        FrameworkGpuTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("skyvale_pipeline_creation_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder);
        // What the intact test shaders read, so that only a spoilt file can make the creation fail.
        const CD3DX12_DESCRIPTOR_RANGE1 srv(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0);
        // The table parameter points at srv and the description points at this array, so both have
        // to live until CreateRootSignature returns.
        CD3DX12_ROOT_PARAMETER1 parameters[3];
        parameters[0].InitAsConstantBufferView(0);
        parameters[1].InitAsConstants(4, 1);
        parameters[2].InitAsDescriptorTable(1, &srv);
        CD3DX12_VERSIONED_ROOT_SIGNATURE_DESC desc;
        desc.Init_1_1(3, parameters);
        rootSignature = device->CreateRootSignature("Tint", desc);
    }

    void TearDown() override
    {
        // Released before the base TearDown, which counts live objects. A member would otherwise
        // outlast that check.
        rootSignature.reset();
        std::filesystem::remove_all(folder);
        FrameworkGpuTest::TearDown();
    }

    // A broken copy of a shader file in the test's folder.
    std::string Spoil(const std::string& name, const std::vector<char>& bytes)
    {
        const std::filesystem::path path = folder / name;
        WriteBytes(path, bytes);
        return path.string();
    }

    std::string CreateGraphics(const std::string& vertexFile, const std::string& pixelFile)
    {
        auto vertexShader = LoadVertexShader(vertexFile);
        auto pixelShader = LoadPixelShader(pixelFile);
        D3D12_RT_FORMAT_ARRAY formats = {};
        formats.NumRenderTargets = 1;
        formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        pixelShader->SetRenderTargetFormats(formats);
        // A format must be set, or building the description would throw for a reason that has
        // nothing to do with the files.
        pixelShader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);
        auto pipeline =
            device->CreateGraphicsPipelineState("Spoilt", rootSignature, vertexShader, pixelShader);
        // Only Create is wrapped. Broken files have to load without an error, and an exception
        // from loading would end the test instead of becoming the returned message.
        return MessageOf([&] { pipeline->Create(); });
    }

    std::filesystem::path folder;
    std::shared_ptr<RootSignature> rootSignature;
};

// A shader file the platform refuses ends the creation with a message that names the pipeline and the
// shader files by stage, so that the broken one can be found, and leaves nothing alive (checked on teardown).
TEST_F(PipelineCreationGpuTest, RefusedGraphicsPipelineNamesItsShaderFiles)
{
    const std::string vertex = kShaderDir + "/FrameworkTriangle_VS.cso";
    const std::string pixel = kShaderDir + "/FrameworkTinted_PS.cso";
    const std::vector<char> vertexBytes = ReadBytes(vertex);
    // The truncated case takes the first 100 bytes, which needs a longer file. A missing file,
    // read as empty, stops here too.
    ASSERT_GT(vertexBytes.size(), 100u);
    std::vector<char> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        // A repeating pattern that starts 11, 48, 85, 122, which is not how a SPIR-V module
        // begins.
        garbage[i] = static_cast<char>(i * 37 + 11);
    }

    struct Case
    {
        const char* what;
        std::string vertexFile;
        std::string pixelFile;
    };
    // The altered files are written while the array is initialised, so they exist before the loop.
    // Each case breaks one stage and leaves the other intact, and the wrong-stage file is valid
    // code in the wrong place.
    const Case cases[] = {
        {"pixel shader not SPIR-V", vertex, Spoil("Garbage_PS.cso", garbage)},
        {"vertex shader code as pixel shader", vertex, Spoil("WrongStage_PS.cso", vertexBytes)},
        {"truncated vertex shader",
         Spoil("Truncated_VS.cso", {vertexBytes.begin(), vertexBytes.begin() + 100}), pixel},
    };
    for (const Case& c : cases)
    {
        // The last sentence is the system text for E_INVALIDARG. The paths must appear exactly as
        // they were passed to the loaders.
        EXPECT_EQ(CreateGraphics(c.vertexFile, c.pixelFile),
                  "The pipeline state \"Spoilt\" (vertex shader \"" + c.vertexFile + "\", pixel shader \"" +
                      c.pixelFile + "\") cannot be created: The parameter is incorrect.")
            << c.what;
    }
    // The same pipeline from the intact files is created.
    EXPECT_EQ(CreateGraphics(vertex, pixel), "(nothing thrown)");
}

TEST_F(PipelineCreationGpuTest, RefusedComputePipelineNamesItsShaderFile)
{
    const std::string file = Spoil("Garbage_CS.cso", std::vector<char>(400, '\x5A'));
    auto pipeline =
        device->CreateComputePipelineState("SpoiltCompute", rootSignature, LoadComputeShader(file));
    EXPECT_EQ(MessageOf([&] { pipeline->Create(); }),
              "The pipeline state \"SpoiltCompute\" (compute shader \"" + file +
                  "\") cannot be created: The parameter is incorrect.");
    // A failed Create must not leave the pipeline marked as created.
    EXPECT_FALSE(pipeline->IsCreated());
}

// A shader file written again: the shaders loaded from it take the new code and the pipelines using them are
// made again; code the platform refuses changes nothing, and the pipelines keep what they had.
TEST_F(PipelineCreationGpuTest, ReloadedShaderFileRemakesThePipelinesThatUseIt)
{
    const std::vector<char> tinted = ReadBytes(kShaderDir + "/FrameworkTinted_PS.cso");
    // A copy in the test's folder, so that it can be rewritten without touching the built shaders.
    const std::string pixelFile = Spoil("Reloaded_PS.cso", tinted);
    const auto loadPixelShader = [](const std::string& file)
    {
        auto shader = LoadPixelShader(file);
        D3D12_RT_FORMAT_ARRAY formats = {};
        formats.NumRenderTargets = 1;
        formats.RTFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        shader->SetRenderTargetFormats(formats);
        shader->SetDepthStencilFormat(DXGI_FORMAT_D32_FLOAT);
        return shader;
    };
    auto vertexShader = LoadVertexShader(kShaderDir + "/FrameworkTriangle_VS.cso");
    auto pixelShader = loadPixelShader(pixelFile);
    auto created = device->CreateGraphicsPipelineState("Created", rootSignature, vertexShader, pixelShader);
    auto notYetCreated =
        device->CreateGraphicsPipelineState("Later", rootSignature, vertexShader, pixelShader);
    // Holds the same code loaded from another path, so its pipeline would be remade if reloading
    // matched shaders by content instead of by file.
    auto unrelated = device->CreateGraphicsPipelineState(
        "Unrelated", rootSignature, vertexShader, loadPixelShader(kShaderDir + "/FrameworkTinted_PS.cso"));
    created->Create();
    unrelated->Create();
    // These pointers keep the old objects alive. A new object therefore cannot get an old one's
    // address, and comparing addresses below shows whether something was replaced.
    const auto createdBefore = created->GetD3D12PipelineState();
    const auto unrelatedBefore = unrelated->GetD3D12PipelineState();
    const auto codeBefore = pixelShader->GetBlob();

    std::vector<char> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 37 + 11);
    // Refused code comes in two forms, wrong bytes and an empty file. After each one the shader
    // has to hold its old blob and the created pipeline its old state.
    for (const std::vector<char>& refused : {garbage, std::vector<char>()})
    {
        Spoil("Reloaded_PS.cso", refused);
        EXPECT_THROW(ReloadShaderFile(*device, pixelFile), std::exception);
        EXPECT_EQ(pixelShader->GetBlob().Get(), codeBefore.Get());
        EXPECT_EQ(created->GetD3D12PipelineState().Get(), createdBefore.Get());
        EXPECT_FALSE(notYetCreated->IsCreated());
    }

    // The same code in a file written anew: two pipelines use the shader, the one that was not created yet
    // included; the pipeline of another file's shader stays.
    Spoil("Reloaded_PS.cso", tinted);
    // The path is given in normalised form here and as a plain string above. Both have to find the
    // shader.
    const ShaderFileReload reload =
        ReloadShaderFile(*device, std::filesystem::path(pixelFile).lexically_normal());
    EXPECT_EQ(reload.shaders, 1u);
    EXPECT_EQ(reload.pipelines, 2u);
    // The bytes are identical, so only a different blob address shows that the file was read
    // again.
    EXPECT_NE(pixelShader->GetBlob().Get(), codeBefore.Get());
    EXPECT_EQ(pixelShader->GetBlob()->GetBufferSize(), tinted.size());
    EXPECT_NE(created->GetD3D12PipelineState().Get(), createdBefore.Get());
    EXPECT_NE(created->GetD3D12PipelineState().Get(), nullptr);
    EXPECT_TRUE(notYetCreated->IsCreated());
    EXPECT_EQ(unrelated->GetD3D12PipelineState().Get(), unrelatedBefore.Get());
    // A path that no loaded shader came from reloads nothing and does not throw, although no such
    // file was written.
    EXPECT_EQ(ReloadShaderFile(*device, folder / "Unused_PS.cso").shaders, 0u);
}

} // namespace
