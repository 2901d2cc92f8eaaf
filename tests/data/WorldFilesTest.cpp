/*
 * Checks the XML content the program loads: three world files from the run folder, the actor files
 * of the source data folder, and the rule checker that judges components in both. Each world test
 * loads its file through the fixture, stops if the loader reports an error, and then follows names
 * from one actor to another, such as the selected camera, an enemy's target or a physics body. The
 * checker returns a list of problems, which the tests join into one string and compare with the
 * empty string, so that a failure prints what was found. The last two tests turn to the checker
 * itself and give it snippets and values whose verdict is known.
 */
#include "AssetFiles.h"
#include "ComponentRules.h"
#include "WorldFile.h"

#include "actors/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace
{
using assets::PlacedActor;
using assets::WorldFile;

struct WorldCase
{
    // Relative to the run folder; it also supplies the test's name through ParamName.
    const char* file;
    // Passed on to the loader: true where the Actors element sits inside a World element, false
    // where it is at the top level.
    bool actorsUnderWorld;
    // The text that SelectName in the scene's Camera element must hold, which must also be the
    // name of an actor with a CameraComponent.
    const char* camera;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name for a
// parameter; without it the struct would be shown as raw bytes.
void PrintTo(const WorldCase& world, std::ostream* out)
{
    *out << world.file;
}

// "main_menu.xml" is loaded at start-up, "running_world.xml" in its place with --running; "World.xml" by the
// transition state, which reads its Actors and Scene elements at the top level of the document.
const WorldCase kWorlds[] = {{"main_menu.xml", true, "camera1"},
                             {"running_world.xml", true, "observer"},
                             {"World.xml", false, "camera2"}};

class WorldFiles : public testing::TestWithParam<WorldCase>
{
protected:
    // Parses the file anew on each call, so tests share no document. pugixml nodes are handles
    // that do not keep their document alive, so a test holds the result in a local for as long as
    // it uses nodes from it.
    WorldFile Load() const
    {
        return assets::LoadWorldFile(assets::RunDir() / GetParam().file, GetParam().actorsUnderWorld,
                                     assets::RunDir());
    }
};

// Puts each problem on its own indented line: {"a", "b"} becomes "\n  a\n  b". An empty list gives
// an empty string, which is what callers compare with to say that nothing was found.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += "\n  " + line;
    }
    return text;
}

TEST_P(WorldFiles, EveryActorComesFromAnActorFileInTheRunFolder)
{
    const WorldFile world = Load();
    ASSERT_EQ(world.error, "");
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(world.placed.empty());
    std::set<std::string> names;
    for (const PlacedActor& actor : world.placed)
    {
        SCOPED_TRACE(actor.name + " (" + actor.resource + ")");
        // Text between elements is a node too, so the type has to be tested. The assertion leaves
        // the whole test, and later actors are then not looked at.
        ASSERT_EQ(actor.placement.type(), pugi::node_element)
            << "a non-element child of Actors makes no actor";
        EXPECT_FALSE(actor.name.empty())
            << "every actor is named, so the debug menu and relations can find it";
        // The second part of insert's result is false when the name was already in the set.
        EXPECT_TRUE(names.insert(actor.name).second) << "duplicate name: lookups by name find only the first";
        // Has to be an ASSERT, because the pointer is dereferenced on the lines that follow.
        ASSERT_TRUE(actor.actorFile) << "actor file missing or malformed in " << assets::RunDir();
        EXPECT_EQ(Join(assets::CheckActorDocument(*actor.actorFile, assets::RunDir())), "");
        // An override is held to the same component rules as the actor file, and may only change
        // components that the file already has.
        for (const pugi::xml_node& component : actor.placement.children())
        {
            EXPECT_EQ(Join(assets::CheckComponent(component, assets::RunDir())), "") << "in the override";
            // In pugixml a child of a null node is again a null node, so a file without an Actor
            // element fails this check instead of crashing.
            EXPECT_TRUE(actor.actorFile->child("Actor").child(component.name()))
                << "the override adds " << component.name() << ", which the actor file lacks";
        }
    }
}

TEST_P(WorldFiles, SceneSettingsSelectACameraAndGiveColoursAndFog)
{
    const WorldFile world = Load();
    ASSERT_EQ(world.error, "");
    ASSERT_TRUE(world.scene) << "no Scene element next to Actors";
    // A missing Camera or SelectName yields an empty string through the chain of null nodes, and
    // the comparison below then fails.
    const std::string camera = world.scene.child("Camera").child("SelectName").text().get();
    EXPECT_EQ(camera, GetParam().camera);
    const PlacedActor* selected = world.Find(camera);
    ASSERT_NE(selected, nullptr) << "the selected camera is not an actor of this world";
    EXPECT_TRUE(selected->Has("CameraComponent"));

    // Colour attributes go through a text-to-float conversion that throws on anything but a number.
    for (const char* path : {"BackgroundColor", "Fog/FogColor"})
    {
        // The slash descends one level: "Fog/FogColor" is the FogColor child of the scene's Fog
        // element.
        const pugi::xml_node colour = world.scene.first_element_by_path(path);
        ASSERT_TRUE(colour) << path;
        for (const char* channel : {"r", "g", "b"})
        {
            const char* text = colour.attribute(channel).value();
            // This test has to come before the range checks: atof turns text that is no number
            // into 0, which lies within 0 to 1 and would pass. A missing attribute reads as "" and
            // is refused here as well.
            ASSERT_TRUE(assets::IsNumber(text)) << path << " " << channel << " = '" << text << "'";
            EXPECT_GE(std::atof(text), 0.0) << path;
            EXPECT_LE(std::atof(text), 1.0) << path;
        }
    }
    const char* start = world.scene.child("Fog").child("FogStart").text().get();
    const char* range = world.scene.child("Fog").child("FogRange").text().get();
    ASSERT_TRUE(assets::IsNumber(start)) << "FogStart '" << start << "'";
    ASSERT_TRUE(assets::IsNumber(range)) << "FogRange '" << range << "'";
    // The start may be 0, meaning fog from the camera on, while the range below must be above 0.
    EXPECT_GE(std::atof(start), 0.0);
    EXPECT_GT(std::atof(range), 0.0) << "fog needs a positive range to fade in";
}

TEST_P(WorldFiles, RelationsNameBodiesAndShadowCamerasHaveTheirLight)
{
    const WorldFile world = Load();
    ASSERT_EQ(world.error, "");
    for (const PlacedActor& actor : world.placed)
    {
        SCOPED_TRACE(actor.name);
        if (actor.Has("OrientationRelationComponent"))
        {
            const std::string body =
                actor.Component("OrientationRelationComponent").child("RelateTo").text().get();
            // Find gives null for an unknown name, so the result is asserted before its components
            // are read.
            const PlacedActor* related = world.Find(body);
            ASSERT_NE(related, nullptr) << "RelateTo names no actor of this world: '" << body << "'";
            // Comparing addresses works because Find returns a pointer to an entry of the world's
            // own list.
            EXPECT_NE(related, &actor);
            EXPECT_TRUE(related->Has("TransformComponent"));
            EXPECT_TRUE(actor.Has("TransformComponent"));
            // The straight-line distance between the two must exceed 0.5. An offset of (0, 3, 4)
            // gives 5 and passes; one of (0, 0, 0.5) gives exactly 0.5 and fails.
            const auto p = actor.Position();
            const auto q = related->Position();
            // Standing exactly at the body's centre leaves no up direction.
            EXPECT_GT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.5);
        }
        if (actor.Has("ShadowCameraComponent"))
        {
            EXPECT_TRUE(actor.Has("LightComponent")) << "a shadow camera takes its light from its own actor";
        }
    }
}

TEST_P(WorldFiles, ParticlesLiveInWorldsWithPhysicsWhoseBodiesAndTargetsAreTheirActors)
{
    const WorldFile world = Load();
    ASSERT_EQ(world.error, "");
    // A null node when the document has no World element or the World has no Physics. The settings
    // then stay empty, which is allowed as long as no actor has a particle component.
    const pugi::xml_node physics = world.document->child("World").child("Physics");
    std::optional<ParticleSystem::Settings> settings;
    if (physics)
    {
        // Reached with false only if a file whose actors are read from the top level also holds a
        // World element with Physics.
        ASSERT_TRUE(GetParam().actorsUnderWorld) << "only a World element's Physics is read";
        std::string error;
        settings = ParticleSystem::ReadSettings(physics, error);
        ASSERT_TRUE(settings) << error;
        for (const ParticleSystem::Body& body : settings->bodies)
        {
            const PlacedActor* actor = world.Find(body.actorName);
            // Ending the test here on a missing body is what lets the particle loop further down
            // use Find's result without a null check.
            ASSERT_NE(actor, nullptr) << "the body " << body.actorName << " is not an actor of this world";
            EXPECT_TRUE(actor->Has("TransformComponent")) << "a body's centre is its actor's position";
        }
    }
    for (const PlacedActor& actor : world.placed)
    {
        SCOPED_TRACE(actor.name);
        if (actor.Has("EnemyComponent"))
        {
            const PlacedActor* target =
                world.Find(actor.Component("EnemyComponent").child("EnemyTarget").text().get());
            ASSERT_NE(target, nullptr) << "an enemy chases an actor of its world";
            EXPECT_TRUE(target->Has("TransformComponent"));
        }
        if (!actor.Has("ParticleComponent"))
        {
            // Actors without a particle component need neither settings nor a radius.
            continue;
        }
        // Without a particle system a particle component fails, and its actor is not made.
        ASSERT_TRUE(settings) << "a particle in a world without Physics";
        const auto p = actor.Position();
        // An override re-reads the element: what it leaves out keeps the actor file's value.
        pugi::xml_node radiusElement = actor.placement.child("ParticleComponent").child("Radius");
        // The radius is taken from the override, then from the actor file, then from the default
        // of 1. An override without Radius over a file that says 0.5 gives 0.5.
        if (!radiusElement)
        {
            radiusElement = actor.actorFile->child("Actor").child("ParticleComponent").child("Radius");
        }
        const double radius = radiusElement.text().as_double(1.0);
        for (const ParticleSystem::Body& body : settings->bodies)
        {
            const auto q = world.Find(body.actorName)->Position();
            // The spheres may not even touch at the start: with a body radius of 2 and a particle
            // radius of 0.5 the centres must be more than 2.5 apart.
            EXPECT_GT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), body.radius + radius)
                << "starts inside " << body.actorName;
        }
    }
}

// Runs each WorldFiles test once per entry of kWorlds. GoogleTest allows only letters, digits and
// underscores in a test name, so the dot of a file name has to be converted by ParamName.
INSTANTIATE_TEST_SUITE_P(DemoContent, WorldFiles, testing::ValuesIn(kWorlds),
                         [](const testing::TestParamInfo<WorldCase>& info)
                         { return assets::ParamName(info.param.file); });

// The parameter is the name of a file in the actors folder, without the folder.
class ActorFiles : public testing::TestWithParam<std::string>
{
};

TEST_P(ActorFiles, FollowTheComponentFormats)
{
    // The actor file comes from the source data folder, whereas the assets it refers to are looked
    // up in the run folder.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_file((assets::SourceDataDir() / "actors" / GetParam()).c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    EXPECT_EQ(Join(assets::CheckActorDocument(document, assets::RunDir())), "");
    // For a file "x.xml" the attribute must read "data/actors/x.xml". A missing attribute reads as
    // "" and fails too.
    EXPECT_EQ(std::string(document.child("Actor").attribute("resource").value()), "data/actors/" + GetParam())
        << "the resource attribute names the file itself";
}

// The list is gathered from the folder when the tests are registered, so a new actor file gets its
// own test without a change here.
INSTANTIATE_TEST_SUITE_P(DemoContent, ActorFiles, testing::ValuesIn(assets::SourceFiles("actors", ".xml")),
                         [](const testing::TestParamInfo<std::string>& info)
                         { return assets::ParamName(info.param); });

// The checker itself must see what the reader would silently turn into a default.
TEST(ComponentRules, ReportTheFaultsTheReaderWouldHide)
{
    struct Case
    {
        const char* xml;
        // A part of the joined report, or an empty string when the snippet must give no problem.
        const char* expected;
    };
    // Only a part of the report is looked for, so a snippet may cause further problems and still
    // pass. The spelling 'Postion' has to stay, as the case expects it to be reported as unknown.
    // 'pointlight' shows that light types are case-sensitive, and 1000 lies between the powers 512
    // and 1024.
    const Case cases[] = {
        {"<TransformComponent><Position x='1' y='2'/></TransformComponent>", "attribute z is missing"},
        {"<TransformComponent><Position x='1' y='2' z='3m'/></TransformComponent>", "not a number"},
        {"<TransformComponent><Postion x='1' y='2' z='3'/></TransformComponent>", "unknown child 'Postion'"},
        {"<TransformComponent><Scale x='2' y='2' z='2'/></TransformComponent>", "Scale other than 1"},
        {"<MeshComponent><IsInstanced>1</IsInstanced></MeshComponent>", "Mesh is missing"},
        {"<MeshComponent><Mesh>data/models/none.obj</Mesh></MeshComponent>", "not in the run folder"},
        {"<MeshComponent><Mesh>data/models/planet.obj</Mesh><IsInstanced>true</IsInstanced></MeshComponent>",
         "flag must be 0 or 1"},
        {"<LightComponent/>", "Light is missing"},
        {"<LightComponent><Light type='pointlight'><Strength r='1' g='1' b='1'/><Ambient r='0' g='0' b='0'/>"
         "</Light></LightComponent>",
         "unknown light type"},
        {"<LightComponent><Light type='PointLight'><Strength r='1' g='1' b='1'/><Ambient r='0' g='0' b='0'/>"
         "</Light></LightComponent>",
         "needs Attenuation"},
        {"<LightComponent><Light type='SpotLight'><Strength r='1' g='1' b='1'/><Ambient r='0' g='0' b='0'/>"
         "<Attenuation const='1' linear='0' exp='0'/><Shape range='5' spot='0.5'/></Light></LightComponent>",
         ""},
        {"<LightComponent><Light type='SpotLight'><Strength r='1' g='1' b='1'/><Ambient r='0' g='0' b='0'/>"
         "<Attenuation const='1' linear='0' exp='0'/><Shape range='5' spot='120'/></Light></LightComponent>",
         "half-angle"},
        {"<CameraComponent><Near>10</Near><Far>5</Far></CameraComponent>", "0 < Near < Far"},
        {"<ShadowCameraComponent><ShadowMapSize>1000</ShadowMapSize></ShadowCameraComponent>",
         "power of two"},
        {"<ShadowCameraComponent><DepthBias>1.5</DepthBias></ShadowCameraComponent>", "not an integer"},
        {"<OrientationRelationComponent><RelateTo> </RelateTo></OrientationRelationComponent>", "empty text"},
        {"<Transform/>", "not a component element"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        // Stops on a snippet that is not well-formed XML, so that a slip in the table is not
        // mistaken for a verdict of the checker.
        ASSERT_TRUE(document.load_string(c.xml));
        const std::string problems = Join(assets::CheckComponent(document.first_child(), assets::RunDir()));
        // The empty case needs its own branch: searching for "" succeeds at position 0 of any
        // string, so the check below would accept any report.
        if (*c.expected == '\0')
        {
            EXPECT_EQ(problems, "");
        }
        else
        {
            EXPECT_NE(problems.find(c.expected), std::string::npos) << "reported:" << problems;
        }
    }
}

TEST(ComponentRules, NumbersAndIntegersFollowTheValueConventions)
{
    // Spaces around the number and an exponent are allowed.
    for (const char* good : {"1", "-2.5", " 3e2 ", "0.017453292"})
    {
        EXPECT_TRUE(assets::IsNumber(good)) << good;
    }
    // "nan" and "inf" have to be refused explicitly, since the C conversion functions accept both.
    // "1.5x" and "1,5" start with a number but do not end with it.
    for (const char* bad : {"", " ", "1.5x", "nan", "inf", "1,5"})
    {
        EXPECT_FALSE(assets::IsNumber(bad)) << bad;
    }
    // Hexadecimal digits after 0x and a leading plus sign count as integers.
    for (const char* good : {"2048", "-7", "0x1F", "+3"})
    {
        EXPECT_TRUE(assets::IsInteger(good)) << good;
    }
    // "0x" and "-" are prefixes without digits, and "1.0" is refused although its value is whole.
    for (const char* bad : {"", "1.0", "0x", "12a", "-"})
    {
        EXPECT_FALSE(assets::IsInteger(bad)) << bad;
    }
}
} // namespace
