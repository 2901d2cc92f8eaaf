#include "AssetFiles.h"
#include "WorldFile.h"

#include "actors/ActorFactory.h"
#include "actors/OrientationRelationComponent.h"
#include "actors/TransformComponent.h"

#include <gtest/gtest.h>

#include <cmath>

// The component classes the engine has so far read the demo's elements with its own factory: the
// transforms of every actor file and of every placement in the world files, and the relations.
// The scene-node components (mesh, camera, light, shadow camera) need the renderer and are checked
// as XML by the other tests.
namespace
{
constexpr float kDegrees = 0.017453292f;

void ExpectTransformMatches(TransformComponent& transform, const pugi::xml_node& element)
{
    const pugi::xml_node position = element.child("Position");
    if (position)
    {
        const Vec3 p = transform.GetPosition();
        EXPECT_FLOAT_EQ(p.x, position.attribute("x").as_float());
        EXPECT_FLOAT_EQ(p.y, position.attribute("y").as_float());
        EXPECT_FLOAT_EQ(p.z, position.attribute("z").as_float());
    }
    const pugi::xml_node angles = element.child("YawPitchRoll");
    if (angles)
    {
        // The angles come back from the matrix, so this also checks the pitch stays inside (-90, 90).
        const Vec3 a = transform.GetYawPitchRoll();
        EXPECT_NEAR(a.x, angles.attribute("x").as_float() * kDegrees, 1e-4);
        EXPECT_NEAR(a.y, angles.attribute("y").as_float() * kDegrees, 1e-4);
        EXPECT_NEAR(a.z, angles.attribute("z").as_float() * kDegrees, 1e-4);
    }
    EXPECT_EQ(transform.GetScale().x, 1.0f);
}

void LoadBuiltComponents(ActorFactory& factory, const pugi::xml_node& parent)
{
    for (const pugi::xml_node& element : parent.children())
    {
        SCOPED_TRACE(element.name());
        const std::string name = element.name();
        if (name != TransformComponent::kName && name != OrientationRelationComponent::kName)
        {
            continue;
        }
        const std::shared_ptr<ActorComponent> component = factory.CreateComponent(element);
        ASSERT_TRUE(component);
        if (auto* transform = dynamic_cast<TransformComponent*>(component.get()))
        {
            ExpectTransformMatches(*transform, element);
        }
        else if (auto* relation = dynamic_cast<OrientationRelationComponent*>(component.get()))
        {
            EXPECT_EQ(*relation->GetRelatedName(), element.child("RelateTo").text().get());
        }
    }
}

TEST(ActorFactoryLoad, ActorFilesInitTheBuiltComponents)
{
    ActorFactory factory;
    for (const std::string& file : assets::SourceFiles("actors", ".xml"))
    {
        SCOPED_TRACE(file);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file((assets::RunDir() / "data" / "actors" / file).c_str()));
        LoadBuiltComponents(factory, document.child("Actor"));
    }
}

TEST(ActorFactoryLoad, WorldPlacementsInitTheBuiltComponents)
{
    ActorFactory factory;
    for (const auto& [file, underWorld] :
         {std::pair{"main_menu.xml", true}, std::pair{"running_world.xml", true},
          std::pair{"World.xml", false}})
    {
        const assets::WorldFile world =
            assets::LoadWorldFile(assets::RunDir() / file, underWorld, assets::RunDir());
        ASSERT_EQ(world.error, "") << file;
        for (const assets::PlacedActor& actor : world.placed)
        {
            SCOPED_TRACE(actor.name);
            LoadBuiltComponents(factory, actor.placement);
        }
    }
}
} // namespace
