/*
 * Renders whole frames of a ScreenElementScene through D3DRenderer12 into a small offscreen window
 * and judges most of them by the pixels read back. The fixture creates the application, window,
 * renderer and scene in that order; a test adds nodes, calls OnUpdate, installs a camera through
 * RenderContext and then draws with RenderFrame. The back buffer is painted red before the scene
 * draws, so red left over means an undrawn pixel. The shadow tests compare frames of worlds that
 * differ in one thing, starting each further world with StartNewScene.
 */
#include "tests/d3d12/FrameworkGpuTest.h"
#include "tests/platform/win32/OffscreenVideo.h"

#include "app/Application.h"
#include "app/WindowDescription.h"
#include "app/WindowSurface.h"
#include "d3d12/D3DRenderer12.h"
#include "d3d12/IndexBuffer.h"
#include "d3d12/SwapChain.h"
#include "d3d12/VertexBuffer.h"
#include "events/IEventManager.h"
#include "events/SceneEvents.h"
#include "math/MathUtil.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"
#include "render/MeshManager.h"
#include "render/RenderContext.h"
#include "render/ScreenElementScene.h"
#include "render/ShadowManager.h"
#include "render/model/Material.h"
#include "render/model/MaterialProperties.h"
#include "render/model/Mesh.h"
#include "render/model/MeshVertex.h"
#include "render/model/TextureType.h"
#include "scene/BasicCameraNode.h"
#include "scene/LightNode.h"
#include "scene/MeshNode.h"
#include "scene/QualifierNode.h"
#include "scene/ShadowCameraNode.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
::testing::Environment* const g_video = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// Under the camera of UseCamera, 90 degrees high, a point at (x, y, z) lands 24·x/z columns right
// of column 32 and 24·y/z rows above row 24. The pixel numbers in the tests follow from this.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr float kBackground[4] = {0.2f, 0.4f, 0.6f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

struct Pixel
{
    int r, g, b;
};

// Adding 0.5 before the cut rounds to the nearest byte: 0.2 gives 51.5 and so 51, which makes the
// background (51, 102, 153).
Pixel ToPixel(const float color[4])
{
    return {static_cast<int>(color[0] * 255.0f + 0.5f), static_cast<int>(color[1] * 255.0f + 0.5f),
            static_cast<int>(color[2] * 255.0f + 0.5f)};
}

bool Near(const Pixel& a, const Pixel& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// The scene element on a real renderer: a 64 × 48 window on SDL's offscreen driver (the swap chain's
// headless path), the application's event manager, the validation layer on.
class ScreenElementSceneGpuTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        FrameworkGpuTest::SetUp();
        // The base class has set up a device of its own. It is dropped here and replaced further
        // down by the renderer's, so that the queue and the read-back work on the device that
        // draws. Until then the pointer is null, which TearDown checks in case an ASSERT ends
        // SetUp early.
        device.reset();
        ApplicationOptions options;
        options.Width = kWidth;
        options.Height = kHeight;
        ASSERT_TRUE(application.Init(options));
        window =
            CreateWindowSurface(MakeWindowDescription(nullptr, options, "Skyvale", "MyTestWindowsClass"));
        ASSERT_NE(window, nullptr);
        renderer = std::make_shared<D3DRenderer12>();
        ASSERT_TRUE(renderer->Initialize(window));
        renderer->SetBackgroundColorF(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
        device = renderer->GetDevice();
        scene = std::make_shared<ScreenElementScene>(renderer);
    }

    void TearDown() override
    {
        // The provider captures this fixture, so it mustn't outlive the test.
        RenderContext::SetCameraProvider(nullptr);
        // The GPU has to be done with the frames before the objects that own their resources go.
        // The scene goes before the renderer it was built on, and the renderer before its window.
        if (device)
            DirectQueue().Flush();
        scene.reset();
        renderer.reset();
        window.reset();
        // Events left in SDL or in the message queue would otherwise reach the next test, as both
        // are shared by the process.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        MessageQueue::Get().Clear();
        FrameworkGpuTest::TearDown();
    }

    // One frame as the human view records it, after the back buffer was painted red.
    void RenderFrame(const GameTimerDelta& timer = {16'000'000, 16'000'000})
    {
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        ASSERT_TRUE(renderer->PreRender(commandList));
        commandList->ClearTexture(BackBuffer(), kRed);
        scene->OnRender(timer, commandList);
        DirectQueue().ExecuteCommandList(commandList);
        // Waits for the GPU, so callers may read the back buffer or change the scene right away.
        DirectQueue().Flush();
    }

    // Looked up at each call, because a resize gives the render target a new texture; don't keep
    // the reference across a frame.
    const Texture& BackBuffer() { return *renderer->GetRenderTarget()->GetTexture(AttachmentPoint::Color0); }

    Pixel At(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) const
    {
        // Rows are kWidth pixels of 4 bytes each without padding: (32, 24) starts at byte (24·64 +
        // 32)·4 = 6272. After a resize the row length differs, so this helper fits only images
        // kWidth wide.
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }

    // A square of side 2 centred on the view axis at distance z, facing the camera, with both windings so
    // that it shows whichever faces the pipeline culls.
    std::shared_ptr<MeshNode> MakeSquare(const std::string& name, float z)
    {
        return MakePanel(name, {0.0f, 0.0f, z}, 1.0f, MaterialProperties{});
    }

    // A square of side 2·half around center in the plane z = center.z, both windings, its own material.
    std::shared_ptr<MeshNode> MakePanel(const std::string& name, const Vec3& center, float half,
                                        const MaterialProperties& properties, bool instanced = false)
    {
        const Vec3 normal{0.0f, 0.0f, -1.0f};
        const Vec3 tangent{1.0f, 0.0f, 0.0f};
        const Vec3 bitangent{0.0f, 1.0f, 0.0f};
        const float left = center.x - half;
        const float right = center.x + half;
        const float bottom = center.y - half;
        const float top = center.y + half;
        const float z = center.z;
        const std::vector<MeshVertex> vertices = {
            {{left, bottom, z}, normal, tangent, bitangent, {0.0f, 1.0f, 0.0f}},
            {{left, top, z}, normal, tangent, bitangent, {0.0f, 0.0f, 0.0f}},
            {{right, top, z}, normal, tangent, bitangent, {1.0f, 0.0f, 0.0f}},
            {{right, bottom, z}, normal, tangent, bitangent, {1.0f, 1.0f, 0.0f}},
        };
        // The first two triangles cover the square, the last two cover it again with their corners
        // in reverse order.
        const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        std::shared_ptr<CommandList> commandList = DirectQueue().GetCommandList();
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertexBuffer(
            0, commandList->CopyVertexBuffer(vertices.size(), sizeof(MeshVertex), vertices.data()));
        mesh->SetIndexBuffer(
            commandList->CopyIndexBuffer(indices.size(), DXGI_FORMAT_R16_UINT, indices.data()));
        mesh->SetMaterial(std::make_shared<Material>(properties));
        // The box gets a thickness of 0.02 along z, since a panel lying in one plane would have
        // none.
        mesh->SetBoundingBox(BoundingBox{center, {half, half, 0.01f}});
        // The upload has its own command list and has finished before the mesh is handed out, so
        // it never mixes with the recording of a frame.
        DirectQueue().ExecuteCommandList(commandList);
        DirectQueue().Flush();

        auto node = std::make_shared<MeshNode>(name, Mat4::Identity());
        node->AddMesh(mesh);
        node->SetInstanced(instanced);
        return node;
    }

    // An actor's base node with one child of its own kind, as the scene-node components build them.
    std::shared_ptr<SceneNode> AddActor(const std::string& name, std::shared_ptr<SceneNode> own)
    {
        auto base = std::make_shared<SceneNode>(name);
        base->AddChild(std::move(own));
        EXPECT_TRUE(scene->AddChild(base));
        return base;
    }

    void UseCamera(const Mat4& toWorld)
    {
        // The aspect ratio is that of the window as made, 64/48; the resize test checks that a
        // frame brings it up to date.
        camera = std::make_shared<BasicCameraNode>("camera", toWorld, kPiOver2,
                                                   static_cast<float>(kWidth) / kHeight, 0.1f, 100.0f);
        camera->OnUpdate();
        // The lambda reads the member when it is asked, not now, so it returns whichever camera
        // the fixture holds at that time.
        RenderContext::SetCameraProvider([this] { return std::static_pointer_cast<CameraNode>(camera); });
    }

    // A sunlit wall 5 in front of the camera: its left half a plain mesh, its right half an instanced one.
    // The sun shines along (1, 0, 1); a blocker 2 in front of the wall's left half (x in [-2.5, -0.5]) casts
    // its shadow across the wall's middle (x in [-0.5, 1.5], y in [-1, 1]) when a shadow camera is there.
    // A blocker opacity of 0 leaves the blocker out.
    struct ShadowWorld
    {
        std::shared_ptr<MeshNode> plainWall;
        std::shared_ptr<MeshNode> instancedWall;
        // Null when the world is built without a shadow camera. It is the actor's base node, the
        // one to pass to RemoveChild.
        std::shared_ptr<SceneNode> shadowActor;
    };

    ShadowWorld BuildShadowWorld(float blockerOpacity, bool withShadowCamera)
    {
        MaterialProperties wall;
        wall.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
        wall.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
        ShadowWorld world;
        // The two halves meet at x = 0: x in [-4, 0] is plain, [0, 4] instanced, both with y in
        // [-2, 2]. On screen the wall fills columns 12.8 to 51.2 and rows 14.4 to 33.6.
        world.plainWall = MakePanel("plainWall", {-2.0f, 0.0f, 5.0f}, 2.0f, wall);
        world.instancedWall = MakePanel("instancedWall", {2.0f, 0.0f, 5.0f}, 2.0f, wall, true);
        // Straight into the scene, without an actor's base node, so that the group's bounds, which the shadow
        // camera is fitted around, are the panels' own.
        EXPECT_TRUE(scene->AddChild(world.plainWall));
        EXPECT_TRUE(scene->AddChild(world.instancedWall));
        if (blockerOpacity > 0.0f)
        {
            MaterialProperties blocker;
            blocker.Diffuse = {0.2f, 0.9f, 0.2f, 1.0f};
            blocker.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
            blocker.Opacity = blockerOpacity;
            // At depth 3 the blocker covers columns 12 to 28 and rows 16 to 32, so it sits left of
            // its own shadow on the wall, which starts at column 29.6, and hides none of it.
            EXPECT_TRUE(scene->AddChild(MakePanel("blocker", {-1.5f, 0.0f, 3.0f}, 1.0f, blocker)));
        }
        // The rotation is applied first and turns the light's forward axis z to (1, 0, 1). From
        // (-6, 0, -1) that direction meets the wall at its centre (0, 0, 5), 6 along x and 6 along
        // z.
        const Mat4 sunWorld = MatrixRotationY(kPi / 4.0f) * MatrixTranslation(-6.0f, 0.0f, -1.0f);
        auto sun = std::make_shared<LightNode>("sun", sunWorld, LightParameters{});
        AddActor("sun", sun);
        if (withShadowCamera)
        {
            ShadowCameraParameters parameters;
            parameters.width = 256;
            parameters.height = 256;
            parameters.depthBias = 1000;
            parameters.depthBiasClamp = 0.01f;
            parameters.slopeScaledDepthBias = 1.0f;
            // The shadow camera shares the sun's matrix, so it looks along the light, and it is
            // tied to the default group, which holds the walls and the blocker.
            world.shadowActor = AddActor(
                "shadow", std::make_shared<ShadowCameraNode>(
                              "shadow", sunWorld, scene->GetRoot()->GetDefaultGroup(), sun, parameters));
        }
        scene->OnUpdate({});
        UseCamera(Mat4::Identity());
        return world;
    }

    // A new, empty scene element on the same renderer: a world that starts from nothing.
    void StartNewScene()
    {
        // Frames of the old scene may still be in flight, so the queue is emptied first. The reset
        // destroys the old scene before the new one is constructed; a bare assignment would have
        // both alive for a moment.
        DirectQueue().Flush();
        scene.reset();
        scene = std::make_shared<ScreenElementScene>(renderer);
    }

    static bool HasShadowSlot(const MeshNode& node)
    {
        // Reads the first mesh only, which is the one that MakePanel adds; a node without meshes
        // must not come here.
        const Material& material = *node.GetMeshes().front()->GetMaterial();
        // Either trace is enough for true, so a false answer means that both the texture and its
        // flag bit are gone.
        return material.GetTexture(TextureType::Shadow) != nullptr ||
               (material.GetMaterialProperties().TextureFlags & TextureFlagBit(TextureType::Shadow)) != 0;
    }

    Application application;
    std::shared_ptr<WindowSurface> window;
    std::shared_ptr<D3DRenderer12> renderer;
    std::shared_ptr<ScreenElementScene> scene;
    std::shared_ptr<BasicCameraNode> camera;
};

TEST_F(ScreenElementSceneGpuTest, WithoutCameraTheBackBufferShowsTheBackgroundAlone)
{
    // An empty scene, then one with a square in front of where a camera would be: no camera, no square.
    for (const bool withSquare : {false, true})
    {
        SCOPED_TRACE(withSquare ? "with a square" : "empty");
        if (withSquare)
        {
            AddActor("square", MakeSquare("square", 5.0f));
            scene->OnUpdate({});
        }
        RenderFrame();
        const std::vector<uint8_t> pixels = ReadSubresource(BackBuffer(), 0);
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                const Pixel pixel = At(pixels, x, y);
                // ASSERT stops at the first wrong pixel instead of reporting up to 3072 of them.
                ASSERT_TRUE(Near(pixel, ToPixel(kBackground)))
                    << "(" << x << ", " << y << ") is " << pixel.r << " " << pixel.g << " " << pixel.b;
            }
        }
    }
}

TEST_F(ScreenElementSceneGpuTest, ALitMeshInFrontOfTheCameraCoversTheCentreOnly)
{
    AddActor("square", MakeSquare("square", 5.0f));
    AddActor("sun", std::make_shared<LightNode>("sun", Mat4::Identity(), LightParameters{}));
    scene->OnUpdate({});
    UseCamera(Mat4::Identity());

    RenderFrame();
    const std::vector<uint8_t> front = ReadSubresource(BackBuffer(), 0);
    // The square reaches 24·1/5 = 4.8 pixels to each side of the centre, columns 27.2 to 36.8 and
    // rows 19.2 to 28.8, so the corners tested below are clear of it.
    const Pixel centre = At(front, kWidth / 2, kHeight / 2);
    EXPECT_FALSE(Near(centre, ToPixel(kBackground))) << centre.r << " " << centre.g << " " << centre.b;
    EXPECT_FALSE(Near(centre, ToPixel(kRed)));
    EXPECT_TRUE(Near(At(front, 1, 1), ToPixel(kBackground))) << "the square covers only the middle";
    EXPECT_TRUE(Near(At(front, kWidth - 2, kHeight - 2), ToPixel(kBackground)));

    // The same world seen from a camera turned around: nothing in view.
    UseCamera(MatrixRotationY(kPi));
    RenderFrame();
    const std::vector<uint8_t> back = ReadSubresource(BackBuffer(), 0);
    EXPECT_TRUE(Near(At(back, kWidth / 2, kHeight / 2), ToPixel(kBackground)));
}

TEST_F(ScreenElementSceneGpuTest, AResizedWindowGetsFramesAtItsSizeWithTheSceneUnstretched)
{
    AddActor("square", MakeSquare("square", 5.0f));
    AddActor("sun", std::make_shared<LightNode>("sun", Mat4::Identity(), LightParameters{}));
    scene->OnUpdate({});
    UseCamera(Mat4::Identity());

    SDL_Window* sdlWindow = GetSdlWindow(window->GetHwnd());
    ASSERT_NE(sdlWindow, nullptr);
    const struct
    {
        const char* name;
        uint32_t width, height;
    } sizes[] = {
        {"as made", kWidth, kHeight},      {"made wide", 128, 48}, {"made tall", 48, 96}, {"made tiny", 8, 6},
        {"back as made", kWidth, kHeight},
    };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.name);
        // Only the window is resized. The test makes no call to tell the renderer or the scene;
        // the next frame has to pick up the new size by itself.
        SDL_SetWindowSize(sdlWindow, static_cast<int>(size.width), static_cast<int>(size.height));
        RenderFrame();

        // Every target of the frame has the window's size.
        EXPECT_EQ(renderer->GetWidth(), size.width);
        EXPECT_EQ(renderer->GetHeight(), size.height);
        const std::shared_ptr<Texture> targets[] = {
            renderer->GetRenderTarget()->GetTexture(AttachmentPoint::Color0),
            renderer->GetRenderTarget()->GetTexture(AttachmentPoint::DepthStencil),
            renderer->GetSwapChain()->GetRenderTarget().GetTexture(AttachmentPoint::Color0),
            scene->GetRenderTarget().GetTexture(AttachmentPoint::Color0),
            scene->GetRenderTarget().GetTexture(AttachmentPoint::DepthStencil),
        };
        for (const std::shared_ptr<Texture>& target : targets)
        {
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->GetD3D12ResourceDesc().Width, size.width)
                << std::string(target->GetName().begin(), target->GetName().end());
            EXPECT_EQ(target->GetD3D12ResourceDesc().Height, size.height);
        }
        EXPECT_NEAR(camera->GetAspect(), static_cast<float>(size.width) / size.height, 1e-4f);

        // The square, side 2 at distance 5 under a 90 degree field of view, spans a fifth of the picture's
        // height, across as well as down: the picture is the scene at the new size, not stretched.
        const std::vector<uint8_t> pixels = ReadSubresource(BackBuffer(), 0);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size.width) * size.height * 4);
        // Does two things per pixel: reports one that is still red, and tells whether the scene
        // drew over the background. It strides by the current width, where At would use kWidth.
        const auto isSquare = [&](uint32_t x, uint32_t y)
        {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * size.width + x) * 4;
            const Pixel pixel{p[0], p[1], p[2]};
            EXPECT_FALSE(Near(pixel, ToPixel(kRed))) << "(" << x << ", " << y << ") was not drawn";
            return !Near(pixel, ToPixel(kBackground));
        };
        uint32_t across = 0;
        for (uint32_t x = 0; x < size.width; ++x)
            across += isSquare(x, size.height / 2) ? 1 : 0;
        uint32_t down = 0;
        for (uint32_t y = 0; y < size.height; ++y)
            down += isSquare(size.width / 2, y) ? 1 : 0;
        // The visible height at distance 5 is 10, and 2 / 10 = 0.2. That gives 9.6 pixels at
        // height 48 and 19.2 at height 96; the width has no part in it. The counts are whole
        // pixels, hence the tolerance of 1.5.
        const float expected = 0.2f * static_cast<float>(size.height);
        EXPECT_NEAR(static_cast<float>(across), expected, 1.5f);
        EXPECT_NEAR(static_cast<float>(down), expected, 1.5f);
        EXPECT_FALSE(isSquare(0, 0));
        EXPECT_FALSE(isSquare(size.width - 1, size.height - 1));
    }
}

TEST_F(ScreenElementSceneGpuTest, TheRendererKeepsItsBuffersWithinTheTextureLimitsAndWhileMinimised)
{
    const auto expectSize = [this](uint32_t width, uint32_t height)
    {
        EXPECT_EQ(renderer->GetWidth(), width);
        EXPECT_EQ(renderer->GetHeight(), height);
        for (const AttachmentPoint point : {AttachmentPoint::Color0, AttachmentPoint::DepthStencil})
        {
            const D3D12_RESOURCE_DESC desc =
                renderer->GetRenderTarget()->GetTexture(point)->GetD3D12ResourceDesc();
            EXPECT_EQ(desc.Width, width);
            EXPECT_EQ(desc.Height, height);
        }
    };
    // The rows run in order and each starts from the size the one before left. 0 by 0 is raised to
    // 1 by 1; asking for 1 by 1 then changes nothing and returns false; 20000 is cut to the 16384
    // that Direct3D 12 allows. The last row restores the window's size for the minimised part.
    const struct
    {
        uint32_t width, height;
        bool resized;
        uint32_t keptWidth, keptHeight;
    } requests[] = {
        {0, 0, true, 1, 1},
        {1, 1, false, 1, 1},
        {20000, 3, true, D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION, 3},
        {kWidth, kHeight, true, kWidth, kHeight},
    };
    for (const auto& request : requests)
    {
        SCOPED_TRACE(std::to_string(request.width) + " x " + std::to_string(request.height));
        EXPECT_EQ(renderer->Resize(request.width, request.height), request.resized);
        expectSize(request.keptWidth, request.keptHeight);
    }

    // Minimised, the window has no client area: the frame keeps the buffers it has, whatever SDL says the
    // window's size is, and takes that size once the window is back.
    const HWND hwnd = window->GetHwnd();
    const auto sendWindowEvent = [hwnd](Uint8 kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(GetSdlWindow(hwnd));
        event.window.event = kind;
        SDL_PushEvent(&event);
        MSG msg{};
        // The loop ends on an empty queue or at the first WM_PAINT, which is taken out but not
        // dispatched.
        while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE) && msg.message != WM_PAINT)
            DispatchMessageW(&msg);
    };
    sendWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(IsIconic(hwnd));
    // The window changes size while minimised: the next frame must keep 64 by 48, and the first
    // one after the restore must come out at 100 by 80.
    SDL_SetWindowSize(GetSdlWindow(hwnd), 100, 80);
    RenderFrame();
    expectSize(kWidth, kHeight);
    sendWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_FALSE(IsIconic(hwnd));
    RenderFrame();
    expectSize(100, 80);
    EXPECT_EQ(ReadSubresource(BackBuffer(), 0).size(), 100u * 80u * 4u);
}

TEST_F(ScreenElementSceneGpuTest, TheShadowCopyFollowsTheSizeOfTheFirstShadowCamera)
{
    auto square = MakeSquare("square", 5.0f);
    AddActor("square", square);
    auto sun = std::make_shared<LightNode>("sun", Mat4::Identity(), LightParameters{});
    AddActor("sun", sun);
    scene->OnUpdate({});
    UseCamera(Mat4::Identity());

    RenderFrame();
    EXPECT_EQ(scene->GetShadowCopyTexture(), nullptr) << "no shadow pass without a shadow camera";

    const std::shared_ptr<SceneNode> group = scene->GetRoot()->GetDefaultGroup();
    // Starts at 256 and shrinks to 128, so a copy kept from the first round would fail the size
    // checks in the second.
    for (const int32_t size : {256, 128})
    {
        ShadowCameraParameters parameters;
        parameters.width = size;
        parameters.height = size;
        // The same name replaces the earlier camera, and the shadow map follows its size.
        AddActor("shadow", std::make_shared<ShadowCameraNode>("shadow", MatrixTranslation(0.0f, 0.0f, -5.0f),
                                                              group, sun, parameters));
        scene->OnUpdate({});
        RenderFrame();
        const std::shared_ptr<Texture> copy = scene->GetShadowCopyTexture();
        ASSERT_NE(copy, nullptr);
        const D3D12_RESOURCE_DESC desc = copy->GetD3D12ResourceDesc();
        EXPECT_EQ(desc.Format, DXGI_FORMAT_R32_FLOAT);
        EXPECT_EQ(desc.Width, static_cast<UINT64>(size));
        EXPECT_EQ(desc.Height, static_cast<UINT>(size));
        EXPECT_EQ(copy->GetName(), L"Shadow Texture");
        const Pixel centre = At(ReadSubresource(BackBuffer(), 0), kWidth / 2, kHeight / 2);
        EXPECT_FALSE(Near(centre, ToPixel(kBackground))) << "the square is still drawn with shadows on";
    }
}

TEST_F(ScreenElementSceneGpuTest, AMovedInstancedNodeAsksForNewInstanceRecords)
{
    auto instanced = MakeSquare("rock", 5.0f);
    // Has to precede AddActor: registration looks at the flag when the node is added.
    instanced->SetInstanced(true);
    const std::shared_ptr<SceneNode> rock = AddActor("rock", instanced);
    const std::shared_ptr<SceneNode> plain = AddActor("plain", MakeSquare("plainSquare", 5.0f));
    MeshManager& meshes = *scene->GetMeshManager();
    ASSERT_TRUE(meshes.HasGroup(instanced));
    meshes.RefreshRecords();

    const struct
    {
        const char* name;
        std::weak_ptr<SceneNode> node;
        bool rebuild;
    } cases[] = {
        {"a base node without instances", plain, false},
        {"a node that is gone", std::weak_ptr<SceneNode>(), false},
        {"the base node above an instance", rock, true},
        {"the instance itself", instanced, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the mark that the case before may have left. Without it the last case would pass
        // on the mark set by the one above it.
        meshes.RefreshRecords();
        ASSERT_FALSE(meshes.IsRebuildPending());
        // The event is handled before TriggerEvent returns, so the mark can be read on the next
        // line. The node travels as a weak pointer; one that has expired must be taken without
        // asking for a rebuild.
        IEventManager::Get()->TriggerEvent(std::make_shared<EvtData_Modified_Scene_Component>(1, 1, c.node));
        EXPECT_EQ(meshes.IsRebuildPending(), c.rebuild);
    }
}
// Pixels of the wall where the blocker's shadow falls: one on the plain half, one on the instanced half.
constexpr uint32_t kShadowRow = 24;
// The centre of column 30 shows the wall at x = (30.5 - 32) / 4.8 = -0.31 and that of column 36 at
// 0.94: on either side of the seam at x = 0, and both inside the shadow's [-0.5, 1.5].
constexpr uint32_t kShadowOnPlainWall = 30;
constexpr uint32_t kShadowOnInstancedWall = 36;
// Where the blocker itself is seen, in front of the lit wall.
constexpr uint32_t kBlockerColumn = 20;

// Sums the channels, 0 to 765. The shadow tests ask for a drop of more than 150, on average over
// 50 per channel.
int Brightness(const Pixel& pixel)
{
    return pixel.r + pixel.g + pixel.b;
}

TEST_F(ScreenElementSceneGpuTest, RemovingTheShadowCameraLeavesAFrameAsIfThereHadNeverBeenOne)
{
    const ShadowWorld world = BuildShadowWorld(1.0f, true);
    RenderFrame();
    const std::vector<uint8_t> shadowed = ReadSubresource(BackBuffer(), 0);

    // The shadow camera goes with its actor's base. The walls stay in the scene, so their
    // materials are drawn once more before they are examined.
    scene->RemoveChild(world.shadowActor);
    scene->OnUpdate({});
    RenderFrame();
    const std::vector<uint8_t> removed = ReadSubresource(BackBuffer(), 0);
    EXPECT_FALSE(HasShadowSlot(*world.plainWall)) << "the plain mesh's material keeps the last shadow copy";
    EXPECT_FALSE(HasShadowSlot(*world.instancedWall)) << "the instanced material keeps the last shadow copy";

    StartNewScene();
    BuildShadowWorld(1.0f, false);
    RenderFrame();
    const std::vector<uint8_t> never = ReadSubresource(BackBuffer(), 0);

    // The shadow was there, on both halves of the wall.
    for (const uint32_t x : {kShadowOnPlainWall, kShadowOnInstancedWall})
    {
        SCOPED_TRACE("column " + std::to_string(x));
        // Without this the comparison below would prove little: a first frame that had no shadow
        // at all would match as well.
        EXPECT_LT(Brightness(At(shadowed, x, kShadowRow)) + 150, Brightness(At(never, x, kShadowRow)));
    }
    uint32_t different = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const Pixel a = At(removed, x, y);
            const Pixel b = At(never, x, y);
            // The && evaluates ++different only for a pixel that differs, so the count covers all
            // of them while the first five are reported one by one.
            if (!Near(a, b) && ++different <= 5)
            {
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << a.r << " " << a.g << " " << a.b
                              << " after the removal, " << b.r << " " << b.g << " " << b.b << " without one";
            }
        }
    }
    EXPECT_EQ(different, 0u);
}

TEST_F(ScreenElementSceneGpuTest, AHalfTransparentMeshIsLeftOutOfThePictureButCastsItsShadow)
{
    BuildShadowWorld(0.5f, true);
    RenderFrame();
    const std::vector<uint8_t> halfTransparent = ReadSubresource(BackBuffer(), 0);

    StartNewScene();
    BuildShadowWorld(1.0f, true);
    RenderFrame();
    const std::vector<uint8_t> opaque = ReadSubresource(BackBuffer(), 0);

    // Opacity 0 leaves the blocker out of the world; the shadow camera stays, so this world
    // differs from the first by the mesh alone.
    StartNewScene();
    BuildShadowWorld(0.0f, true);
    RenderFrame();
    const std::vector<uint8_t> without = ReadSubresource(BackBuffer(), 0);

    // Drawn opaque, the blocker would be seen here.
    EXPECT_FALSE(Near(At(opaque, kBlockerColumn, kShadowRow), At(without, kBlockerColumn, kShadowRow)));
    for (const uint32_t x : {kShadowOnPlainWall, kShadowOnInstancedWall})
    {
        SCOPED_TRACE("column " + std::to_string(x));
        EXPECT_LT(Brightness(At(halfTransparent, x, kShadowRow)) + 150,
                  Brightness(At(without, x, kShadowRow)))
            << "the shadow is cast";
    }
    // Apart from its shadow (x in [29.6, 39.2], y in [19.2, 28.8] on screen, give or take the filter's
    // width), the frame is the world without the mesh.
    uint32_t different = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // The box leaves 2 to 3 pixels around the shadow. The blocker's own place, columns 12
            // to 28, lies mostly outside it, so a blocker that was drawn would be counted.
            const bool inShadow = x >= 27 && x <= 42 && y >= 17 && y <= 31;
            const Pixel a = At(halfTransparent, x, y);
            const Pixel b = At(without, x, y);
            if (!inShadow && !Near(a, b) && ++different <= 5)
            {
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << a.r << " " << a.g << " " << a.b
                              << " with the mesh, " << b.r << " " << b.g << " " << b.b << " without it";
            }
        }
    }
    EXPECT_EQ(different, 0u);
}

} // namespace
