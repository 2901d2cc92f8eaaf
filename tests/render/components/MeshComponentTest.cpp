/*
 * Exercises a mesh component with no renderer present. InitMesh feeds it elements parsed from
 * strings, after which the path, the flags and the model cache are read back; the cache is asked
 * through static functions, not through an instance. Cloning is tested apart from that, on a node
 * tree built by hand, with ExpectClone walking the copy and its source in step.
 */
#include "render/components/MeshComponent.h"
#include "render/model/Mesh.h"
#include "scene/MeshNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Every mesh gets a box one unit wide, so only the centre tells two boxes apart: a centre of (2,
// 0, 0) spans x from 1.5 to 2.5.
std::shared_ptr<Mesh> MakeMesh(const Vec3& center)
{
    auto mesh = std::make_shared<Mesh>();
    mesh->SetBoundingBox({center, {0.5f, 0.5f, 0.5f}});
    return mesh;
}

bool InitMesh(MeshComponent& component, const std::string& xml)
{
    pugi::xml_document document;
    // An ASSERT returns without a value and cannot be used in a function returning bool, so a
    // malformed string is recorded as a failure and Init still runs.
    EXPECT_TRUE(document.load_string(xml.c_str()));
    return component.Init(document.first_child());
}

TEST(MeshComponent, InitFailsWithoutAMeshPath)
{
    for (const char* xml : {"<MeshComponent/>", "<MeshComponent><Mesh></Mesh></MeshComponent>",
                            "<MeshComponent><IsInstanced>1</IsInstanced></MeshComponent>"})
    {
        SCOPED_TRACE(xml);
        MeshComponent component;
        EXPECT_FALSE(InitMesh(component, xml));
    }
}

TEST(MeshComponent, WithoutARendererTheNodeStaysEmptyAndNothingIsCached)
{
    struct PathCase
    {
        const char* path;
        const char* directory;
    };
    // A bare file name gives an empty directory, and a doubled slash before the name goes with the
    // name, so "/srv/assets//tree.obj" gives "/srv/assets".
    for (const PathCase& each : {PathCase{"data/models/rock.obj", "data/models"}, PathCase{"rock.obj", ""},
                                 PathCase{"/srv/assets//tree.obj", "/srv/assets"}})
    {
        SCOPED_TRACE(each.path);
        {
            // The inner scope destroys the component before the count is read again, so a
            // destructor giving up a use that was never counted would show there.
            MeshComponent component;
            ASSERT_TRUE(InitMesh(component, std::string("<MeshComponent><Mesh>") + each.path +
                                                "</Mesh><IsInstanced>1</IsInstanced></MeshComponent>"));
            EXPECT_EQ(component.GetMeshPath(), each.path);
            EXPECT_EQ(component.GetModelDirectory(), each.directory);
            EXPECT_EQ(component.GetMeshNode(), nullptr);
            EXPECT_FALSE(MeshComponent::IsModelCached(each.path));
            EXPECT_EQ(MeshComponent::GetModelUsageCount(each.path), 0);
        }
        EXPECT_EQ(MeshComponent::GetModelUsageCount(each.path), 0) << "nothing counted, nothing given up";
    }
}

// Checks clone against source node by node: its own nodes, the same names, local matrices and meshes, the
// instanced flag on every node, and the same shape.
void ExpectClone(const std::shared_ptr<SceneNode>& clone, const std::shared_ptr<SceneNode>& source,
                 bool instanced)
{
    // A failed ASSERT leaves only this call of the recursion, so the caller's loop still compares
    // the remaining siblings.
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, source);
    const auto cloneMeshes = std::dynamic_pointer_cast<MeshNode>(clone);
    ASSERT_NE(cloneMeshes, nullptr) << "every clone is a mesh node";
    EXPECT_EQ(clone->GetName(), source->GetName());
    EXPECT_EQ(clone->GetToWorld(), source->GetToWorld());
    EXPECT_EQ(cloneMeshes->IsInstanced(), instanced);
    // The source may be a plain scene node, as the marker below is. The cast then gives null, the
    // clone must have no meshes, and the boxes are not compared.
    const auto sourceMeshes = std::dynamic_pointer_cast<MeshNode>(source);
    const std::vector<std::shared_ptr<Mesh>> expectedMeshes =
        sourceMeshes ? sourceMeshes->GetMeshes() : std::vector<std::shared_ptr<Mesh>>{};
    // Shared pointers compare by address, so equal but separate copies of the meshes would fail.
    EXPECT_EQ(cloneMeshes->GetMeshes(), expectedMeshes) << "meshes are shared, in order";
    if (sourceMeshes)
    {
        EXPECT_EQ(clone->GetModelBox().Center.x, source->GetModelBox().Center.x);
        EXPECT_EQ(clone->GetModelBox().Extents.x, source->GetModelBox().Extents.x);
    }
    ASSERT_EQ(clone->GetChildren().size(), source->GetChildren().size());
    for (size_t i = 0; i < source->GetChildren().size(); ++i)
    {
        const std::shared_ptr<SceneNode>& child = clone->GetChildren()[i];
        EXPECT_EQ(child->GetParent(), clone);
        EXPECT_EQ(child->GetWorld(), clone->GetWorld() * child->GetToWorld());
        ExpectClone(child, source->GetChildren()[i], instanced);
    }
}

TEST(MeshComponent, CloneMeshTreeCopiesTheNodesAndSharesTheMeshes)
{
    // The tree has mesh nodes with two, one and no meshes, and a plain node at the second level,
    // so recursion and each mesh count are covered.
    auto root = std::make_shared<MeshNode>("ship.objRoot", MatrixTranslation(1.0f, 0.0f, 0.0f));
    root->AddMesh(MakeMesh({0.0f, 0.0f, 0.0f}));
    root->AddMesh(MakeMesh({2.0f, 0.0f, 0.0f}));
    auto hull =
        std::make_shared<MeshNode>("ship.objHull", MatrixRotationY(0.5f) * MatrixTranslation(0, 3, 0));
    hull->AddMesh(MakeMesh({0.0f, 1.0f, 0.0f}));
    auto empty = std::make_shared<MeshNode>("ship.objEmpty", MatrixTranslation(0, 0, 4));
    auto marker = std::make_shared<SceneNode>("ship.objMarker");
    root->AddChild(hull);
    root->AddChild(empty);
    hull->AddChild(marker);

    for (const bool instanced : {false, true})
    {
        SCOPED_TRACE(instanced ? "instanced" : "not instanced");
        ExpectClone(MeshComponent::CloneMeshTree(root, instanced), root, instanced);
        EXPECT_EQ(hull->GetParent(), root) << "the source keeps its shape";
        EXPECT_EQ(marker->GetParent(), hull);
        EXPECT_EQ(root->GetChildren().size(), 2u);
    }
    EXPECT_EQ(MeshComponent::CloneMeshTree(nullptr, true), nullptr);
}

TEST(MeshComponent, WrittenElementReadsBackThePathAndFlags)
{
    // The flags are compared with what the first component read, not with fixed values, so these
    // cases do not settle how "yes" is understood.
    for (const char* xml :
         {"<MeshComponent><Mesh>data/models/planet.obj</Mesh><IsInstanced>0</IsInstanced>"
          "<IsInvYNormalTexture>yes</IsInvYNormalTexture></MeshComponent>",
          "<MeshComponent><Mesh>rock.obj</Mesh><IsInstanced>1</IsInstanced></MeshComponent>"})
    {
        SCOPED_TRACE(xml);
        MeshComponent component;
        ASSERT_TRUE(InitMesh(component, xml));
        pugi::xml_document document;
        MeshComponent copy;
        ASSERT_TRUE(copy.Init(component.WriteXmlElement(document)));
        EXPECT_EQ(copy.GetMeshPath(), component.GetMeshPath());
        EXPECT_EQ(copy.IsInstanced(), component.IsInstanced());
        EXPECT_EQ(copy.IsInvertNormalY(), component.IsInvertNormalY());
    }
}

} // namespace
