/*
 * Runs mesh components against a real renderer to check how they share imported models. The
 * fixture sets up SDL, a hidden window, the renderer and a private copy of a model, and takes them
 * down in the opposite order. Components are made from XML, and a cache keyed by the model's path
 * counts how many of them use it, while each component draws its own clone of the cached node
 * tree. The tests follow that count through creation, a second Init and destruction, and delete
 * the model's files to prove that the cache was used. Others cover instancing, an actor that moves
 * and models that cannot be imported.
 */
#include "tests/d3d12/FrameworkGpuTest.h"

#include "actors/TransformComponent.h"
#include "d3d12/D3DRenderer12.h"
#include "platform/win32/IWindow.h"
#include "platform/win32/WindowTable.h"
#include "render/RenderContext.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"

#include "SceneComponentTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Hands a window handle to the renderer through the interface it expects. It does not own the
// window; the fixture destroys it.
class TestWindow final : public IWindow
{
public:
    explicit TestWindow(HWND window) : window(window) {}
    HWND GetHwnd() const override { return window; }

private:
    HWND window;
};

// Every node of the tree, the root first, then the children in order.
std::vector<std::shared_ptr<MeshNode>> MeshNodes(const std::shared_ptr<SceneNode>& root)
{
    std::vector<std::shared_ptr<MeshNode>> nodes;
    // Nodes of other types are left out of the result, but their children are still searched
    // below. A null root gives an empty list.
    if (const auto node = std::dynamic_pointer_cast<MeshNode>(root))
    {
        nodes.push_back(node);
    }
    if (root)
    {
        for (const std::shared_ptr<SceneNode>& child : root->GetChildren())
        {
            const auto below = MeshNodes(child);
            nodes.insert(nodes.end(), below.begin(), below.end());
        }
    }
    return nodes;
}

// Lists the meshes in tree order and keeps repeats, so comparing two results with == checks that
// both trees hold the same mesh objects in the same order.
std::vector<std::shared_ptr<Mesh>> Meshes(const std::shared_ptr<SceneNode>& root)
{
    std::vector<std::shared_ptr<Mesh>> meshes;
    for (const std::shared_ptr<MeshNode>& node : MeshNodes(root))
    {
        // The two GetMeshes calls must refer to the same container, otherwise begin and end would
        // not form a range.
        meshes.insert(meshes.end(), node->GetMeshes().begin(), node->GetMeshes().end());
    }
    return meshes;
}

// The renderer the engine would install, on a window of SDL's offscreen driver, and a copy of a demo model
// in a folder of its own (the first import writes its cache beside it).
class MeshComponentGpuTest : public FrameworkGpuTest
{
protected:
    void SetUp() override
    {
        // SDL picks its video driver when the subsystem starts, so the variable must be set before
        // that call.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        FrameworkGpuTest::SetUp();
        // Lets go of the device held so far; the renderer brings its own, which takes its place
        // below.
        device.reset();

        sdlWindow = SDL_CreateWindow("mesh components", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
        WindowRecord record;
        record.sdlWindow = sdlWindow;
        // The table gives out the handle that stands for the SDL window, and the renderer is
        // initialised with that handle.
        window = WindowTable::Get().Add(record);
        renderer = std::make_shared<D3DRenderer12>();
        ASSERT_TRUE(renderer->Initialize(std::make_shared<TestWindow>(window)));
        device = renderer->GetDevice();
        RenderContext::SetRenderer(renderer);

        // Climbs two levels from the test data folder and then goes down to data/models.
        const fs::path models =
            fs::path(SKYVALE_TEST_DATA_DIR).parent_path().parent_path() / "data" / "models";
        fs::copy_file(models / "lamp_post.obj", files.folder / "lamp_post.obj");
        fs::copy_file(models / "lamp_post.mtl", files.folder / "lamp_post.mtl");
        lampPost = (files.folder / "lamp_post.obj").string();
    }

    void TearDown() override
    {
        // By now the test body has returned and its local components are destroyed, so a use that
        // is still counted here has leaked.
        EXPECT_FALSE(MeshComponent::IsModelCached(lampPost)) << "the last user gives the model up";
        // The shared references to the renderer are dropped before the window it was initialised
        // with goes away, and SDL is shut down last.
        RenderContext::SetRenderer({});
        device.reset();
        renderer.reset();
        WindowTable::Get().Remove(window);
        SDL_DestroyWindow(sdlWindow);
        FrameworkGpuTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Builds the element through the XML library instead of pasting strings, so special characters
    // in the path are escaped.
    static std::shared_ptr<MeshComponent> MakeMeshComponent(const std::string& path, bool instanced)
    {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("MeshComponent");
        element.append_child("Mesh").text() = path.c_str();
        element.append_child("IsInstanced").text() = instanced ? "1" : "0";
        auto component = std::make_shared<MeshComponent>();
        EXPECT_TRUE(component->Init(element));
        return component;
    }

    ActorFiles files;
    std::string lampPost;
    std::shared_ptr<D3DRenderer12> renderer;
    // TearDown also runs when an assertion stops SetUp early, so the window and its handle need
    // defined values from the start.
    SDL_Window* sdlWindow = nullptr;
    HWND window = 0;
};

TEST_F(MeshComponentGpuTest, ComponentsOfOneModelShareOneImportUntilTheLastGoes)
{
    std::shared_ptr<MeshComponent> first = MakeMeshComponent(lampPost, false);
    const std::shared_ptr<SceneNode> cached = MeshComponent::GetCachedModel(lampPost);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(MeshComponent::GetModelUsageCount(lampPost), 1);
    const std::vector<std::shared_ptr<Mesh>> meshes = Meshes(cached);
    ASSERT_FALSE(meshes.empty());

    // Without the files only the cache can give the second component its model.
    fs::remove(files.folder / "lamp_post.obj");
    // Removing a file that does not exist is no error, so this line also holds if the import wrote
    // no cache file.
    fs::remove(files.folder / "lamp_post.assbin");
    std::shared_ptr<MeshComponent> second = MakeMeshComponent(lampPost, false);
    EXPECT_EQ(MeshComponent::GetModelUsageCount(lampPost), 2);
    EXPECT_EQ(MeshComponent::GetCachedModel(lampPost), cached);

    // The braces copy both shared pointers, but only for the length of the loop. After it, each
    // reset below really destroys a component.
    for (const auto& component : {first, second})
    {
        const std::shared_ptr<SceneNode> clone = component->GetMeshNode();
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, cached) << "each component draws its own clone";
        EXPECT_EQ(clone->GetName(), cached->GetName());
        EXPECT_EQ(Meshes(clone), meshes) << "clones share the imported meshes";
    }
    EXPECT_NE(first->GetMeshNode(), second->GetMeshNode());

    first.reset();
    EXPECT_EQ(MeshComponent::GetModelUsageCount(lampPost), 1);
    EXPECT_EQ(MeshComponent::GetCachedModel(lampPost), cached) << "one user is left";
    second.reset();
    // The count follows components, not shared pointers: the local variable still holds the cached
    // root, yet the entry must go.
    EXPECT_EQ(MeshComponent::GetModelUsageCount(lampPost), 0);
    EXPECT_FALSE(MeshComponent::IsModelCached(lampPost));
}

TEST_F(MeshComponentGpuTest, AnOverrideMovesTheComponentsOneUseOfAModel)
{
    const std::shared_ptr<MeshComponent> component = MakeMeshComponent(lampPost, false);
    const std::shared_ptr<SceneNode> cached = MeshComponent::GetCachedModel(lampPost);
    ASSERT_NE(cached, nullptr);
    // Gives the component a new element that names only a model, and returns what Init says.
    const auto reinit = [&](const std::string& path)
    {
        pugi::xml_document document;
        document.append_child("MeshComponent").append_child("Mesh").text() = path.c_str();
        return component->Init(document.first_child());
    };

    // The same model again: kept in the cache throughout, since its files are gone and could not be read.
    fs::remove(files.folder / "lamp_post.obj");
    fs::remove(files.folder / "lamp_post.assbin");
    ASSERT_TRUE(reinit(lampPost));
    // The count must end at 1. Taking a second use without giving up the first would leave 2, and
    // giving up the first too early would let it touch 0 and lose the entry.
    EXPECT_EQ(MeshComponent::GetModelUsageCount(lampPost), 1);
    EXPECT_EQ(MeshComponent::GetCachedModel(lampPost), cached);
    EXPECT_EQ(Meshes(component->GetMeshNode()), Meshes(cached));

    // Another model: the first one loses its only user.
    const std::string other = (files.folder / "other.obj").string();
    // Captured only to keep the expected complaint out of the test output; the text is thrown
    // away.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(reinit(other));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(MeshComponent::IsModelCached(lampPost));
    EXPECT_EQ(MeshComponent::GetModelUsageCount(other), 1);
}

TEST_F(MeshComponentGpuTest, InstancedClonesShareTheMeshesOfPlainOnes)
{
    const std::shared_ptr<MeshComponent> plain = MakeMeshComponent(lampPost, false);
    // Made second, so it takes the model that the plain component already put into the cache. The
    // instanced flag must therefore belong to the clone and not to the shared model.
    const std::shared_ptr<MeshComponent> instanced = MakeMeshComponent(lampPost, true);
    ASSERT_NE(plain->GetMeshNode(), nullptr);
    ASSERT_NE(instanced->GetMeshNode(), nullptr);
    for (const auto& node : MeshNodes(plain->GetMeshNode()))
    {
        EXPECT_FALSE(node->IsInstanced()) << node->GetName();
    }
    for (const auto& node : MeshNodes(instanced->GetMeshNode()))
    {
        EXPECT_TRUE(node->IsInstanced()) << node->GetName();
    }
    EXPECT_EQ(Meshes(instanced->GetMeshNode()), Meshes(plain->GetMeshNode()));
    EXPECT_EQ(Meshes(instanced->GetMeshNode()), Meshes(MeshComponent::GetCachedModel(lampPost)));
}

TEST_F(MeshComponentGpuTest, MovingTheActorMarksTheMeshRoot)
{
    SceneEventLog events;
    std::unique_ptr<ActorFactory> factory = MakeSceneComponentFactory();
    // The path is pasted into the XML as it is, so the temporary folder's name must not contain
    // characters such as & or <.
    const std::string file = files.Write("lamp_post", "<TransformComponent/><MeshComponent><Mesh>" +
                                                          lampPost + "</Mesh></MeshComponent>");
    const std::shared_ptr<Actor> actor = CreateNamedActor(*factory, file, "lamp_post_1");
    ASSERT_NE(actor, nullptr);
    const auto mesh = LockComponent<MeshComponent>(*actor);
    const std::shared_ptr<SceneNode> root = mesh->GetMeshNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), mesh->GetSceneNode());
    // The first update deals with the state left by creation, so that it is not mistaken for an
    // effect of the move below.
    mesh->Update(GameTimerDelta{1, 1});

    const auto nodes = MeshNodes(root);
    // With the flags cleared, whatever is set after the next update was caused by the move.
    for (const auto& node : nodes)
    {
        node->ClearFlag(SceneNodeFlag::kAll);
    }
    LockComponent<TransformComponent>(*actor)->SetPosition({2.0f, 0.0f, 0.0f});
    mesh->Update(GameTimerDelta{1, 1});
    EXPECT_EQ(root->GetFlags(), SceneNodeFlag::kMeshData);
    // Starts at 1 because MeshNodes puts the root first, which holds as long as the root is itself
    // a mesh node.
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        EXPECT_EQ(nodes[i]->GetFlags(), 0u) << "only the root is marked";
    }
    // The translation is in the last row of the matrix, so the actor's x of 2 appears there.
    EXPECT_EQ(root->GetWorld().r[3].x, 2.0f);
}

// A model that cannot be drawn leaves its actor without a mesh, and says so once per model.
struct BrokenModel
{
    const char* title;
    // Null means that no files are written, so the path leads nowhere.
    const char* obj;
    const char* mtl;
    const char* texture;
    // A part of the message that must appear on the error stream.
    const char* expectedWords;
    // The cache's name is a link to itself: asking what it is fails, and the import throws.
    bool cacheInALoop = false;
};

TEST_F(MeshComponentGpuTest, AModelThatCannotBeImportedLeavesTheActorWithoutAMesh)
{
    // The second model is a well-formed triangle; the self-linked cache name is what makes its
    // import throw.
    const BrokenModel models[] = {
        {"missing", nullptr, nullptr, nullptr, "could not be read"},
        {"cache name in a link loop",
         "mtllib broken.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl broken\nf 1 2 3\n",
         "newmtl broken\nmap_Kd broken.tga\n", "this is no image", "failed", true},
    };
    std::unique_ptr<ActorFactory> factory = MakeSceneComponentFactory();
    for (const BrokenModel& model : models)
    {
        SCOPED_TRACE(model.title);
        // A folder for each case keeps the paths apart, and with them the cache entries.
        const fs::path folder = files.folder / model.title;
        fs::create_directories(folder);
        const std::string path = (folder / "broken.obj").string();
        if (model.obj != nullptr)
        {
            // Each stream is a temporary that closes at the end of its statement, so the files are
            // complete before the import reads them.
            std::ofstream(folder / "broken.obj") << model.obj;
            std::ofstream(folder / "broken.mtl") << model.mtl;
            std::ofstream(folder / "broken.tga") << model.texture;
        }
        if (model.cacheInALoop)
        {
            fs::create_symlink(folder / "broken.assbin", folder / "broken.assbin");
        }
        const std::string file =
            files.Write("broken", "<MeshComponent><Mesh>" + path + "</Mesh></MeshComponent>");

        testing::internal::CaptureStderr();
        // Two actors from one file: the second must find the failure already recorded instead of
        // trying the import again.
        std::shared_ptr<Actor> first = factory->CreateActor(file, {}, nullptr, 0);
        std::shared_ptr<Actor> second = factory->CreateActor(file, {}, nullptr, 0);
        const std::string message = testing::internal::GetCapturedStderr();

        ASSERT_NE(first, nullptr) << "the actor is still created";
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(LockComponent<MeshComponent>(*first)->GetMeshNode(), nullptr);
        EXPECT_TRUE(LockComponent<MeshComponent>(*first)->GetSceneNode()->GetChildren().empty());
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(model.expectedWords), std::string::npos) << message;
        // The first and the last occurrence are the same, so the path appears exactly once,
        // although two actors asked for the model.
        EXPECT_EQ(message.find(path), message.rfind(path)) << "tried once: " << message;
        // A failure is stored as an entry with a null model. It counts its users like any other
        // entry, so it is present with a count of 2 and goes when both actors are gone.
        EXPECT_TRUE(MeshComponent::IsModelCached(path));
        EXPECT_EQ(MeshComponent::GetCachedModel(path), nullptr);
        EXPECT_EQ(MeshComponent::GetModelUsageCount(path), 2);

        first.reset();
        second.reset();
        EXPECT_FALSE(MeshComponent::IsModelCached(path));
    }
}

} // namespace
