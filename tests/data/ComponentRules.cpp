/*
 * Checks component elements of the demo's XML against a table of allowed children and collects
 * readable messages instead of stopping at the first problem. A document check walks the
 * components of its actor; each component is first matched with the table, child by child, then
 * searched for children the table does not know, and last tested for values that are well formed
 * but make no sense. The helpers append to one shared problem list, with a path such as
 * "LightComponent/Light/Strength" in front of the message.
 */
#include "ComponentRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace assets
{
namespace
{
// Selects how CheckValue judges a child: Number, Integer, Flag and Text look at its text, Vector
// and Colour at its attributes. Element gets no check there, because its content has rules of its
// own.
enum class Kind
{
    Number,
    Integer,
    Flag,
    Text,
    Vector,
    Colour,
    Element
};

// An absent child is a problem only when required is true, but a child that is present has its
// value checked either way.
struct ChildRule
{
    const char* name;
    Kind kind;
    bool required;
};

// Children each component reads (Parts of the actor components); anything else is a typo.
const std::map<std::string, std::vector<ChildRule>>& Rules()
{
    // Built once, on the first call. A component name without an entry here is rejected by
    // CheckComponent, so a new component needs its entry before files may use it.
    static const std::map<std::string, std::vector<ChildRule>> rules = {
        {"TransformComponent",
         {{"Position", Kind::Vector, false},
          {"YawPitchRoll", Kind::Vector, false},
          {"Scale", Kind::Vector, false}}},
        {"MeshComponent",
         {{"Mesh", Kind::Text, true},
          {"IsInstanced", Kind::Flag, false},
          {"IsInvYNormalTexture", Kind::Flag, false}}},
        {"ParticleComponent",
         {{"Velocity", Kind::Vector, false},
          {"Acceleration", Kind::Vector, false},
          {"Mass", Kind::Number, false},
          {"Damping", Kind::Number, false},
          {"Radius", Kind::Number, false},
          {"SleepEpsilon", Kind::Number, false},
          {"IsSleep", Kind::Flag, false},
          {"CanSleep", Kind::Flag, false}}},
        {"OrientationRelationComponent", {{"RelateTo", Kind::Text, true}}},
        {"EnemyComponent", {{"EnemyTarget", Kind::Text, false}, {"EnemyForce", Kind::Number, false}}},
        {"CameraComponent",
         {{"Fov", Kind::Number, false}, {"Near", Kind::Number, false}, {"Far", Kind::Number, false}}},
        {"ShadowCameraComponent",
         {{"ShadowMapSize", Kind::Integer, false},
          {"DepthBias", Kind::Integer, false},
          {"DepthBiasClamp", Kind::Number, false},
          {"SlopeScaledDepthBias", Kind::Number, false}}},
        {"LightComponent", {{"Light", Kind::Element, true}}},
    };
    return rules;
}

std::string Trimmed(const char* text)
{
    std::string s = text;
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text that is empty or all whitespace must leave here, since substr with npos as its start
    // would throw.
    if (first == std::string::npos)
    {
        return {};
    }
    // For " 12\n" the first kept character is at 1 and the last at 2, so the length is 2 - 1 + 1 =
    // 2 and the result is "12".
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Goes on after a bad attribute so that one run reports them all. A true result means every listed
// attribute is present and numeric, which callers rely on before they compute with the values.
bool AttributesAreNumbers(const pugi::xml_node& node, std::initializer_list<const char*> names,
                          const std::string& where, std::vector<std::string>& problems)
{
    bool ok = true;
    for (const char* name : names)
    {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
        {
            problems.push_back(where + ": attribute " + name + " is missing");
            ok = false;
        }
        else if (!IsNumber(attribute.value()))
        {
            problems.push_back(where + ": attribute " + name + " is not a number: '" + attribute.value() +
                               "'");
            ok = false;
        }
    }
    return ok;
}

void CheckValue(const pugi::xml_node& child, Kind kind, const std::string& where,
                std::vector<std::string>& problems)
{
    const char* text = child.text().get();
    switch (kind)
    {
    case Kind::Number:
        if (!IsNumber(text))
        {
            problems.push_back(where + ": not a number: '" + text + "'");
        }
        break;
    case Kind::Integer:
        if (!IsInteger(text))
        {
            problems.push_back(where + ": not an integer: '" + text + "'");
        }
        break;
    case Kind::Flag:
        // The reader takes '1', 't', 'y' as true and anything else as false, so "ture" would be false.
        if (Trimmed(text) != "0" && Trimmed(text) != "1")
        {
            problems.push_back(where + ": a flag must be 0 or 1: '" + text + "'");
        }
        break;
    case Kind::Text:
        if (Trimmed(text).empty())
        {
            problems.push_back(where + ": empty text");
        }
        break;
    case Kind::Vector:
        // The result can be ignored here because the messages are already in the list.
        AttributesAreNumbers(child, {"x", "y", "z"}, where, problems);
        break;
    case Kind::Colour:
        AttributesAreNumbers(child, {"r", "g", "b"}, where, problems);
        break;
    case Kind::Element:
        break;
    }
}

// Strength and Ambient are demanded of every light, Attenuation of point and spot lights, and
// Shape of spot lights alone. With an unknown type only the common checks apply.
void CheckLight(const pugi::xml_node& light, const std::string& where, std::vector<std::string>& problems)
{
    // A missing attribute reads as an empty string and is reported as an unknown type.
    const std::string type = light.attribute("type").value();
    // Any other text, a differently cased one included, silently makes a directional light.
    if (type != "PointLight" && type != "SpotLight" && type != "DirectionalLight")
    {
        problems.push_back(where + ": unknown light type '" + type + "'");
    }
    static const std::set<std::string> known = {"Strength", "Attenuation", "Shape", "Ambient"};
    for (const pugi::xml_node& child : light.children())
    {
        if (known.count(child.name()) == 0)
        {
            problems.push_back(where + ": unknown child '" + child.name() + "'");
        }
    }
    for (const char* colour : {"Strength", "Ambient"})
    {
        if (!light.child(colour))
        {
            problems.push_back(where + ": " + colour + " is missing");
        }
        else
        {
            CheckValue(light.child(colour), Kind::Colour, where + "/" + colour, problems);
        }
    }
    if (type == "PointLight" || type == "SpotLight")
    {
        const pugi::xml_node attenuation = light.child("Attenuation");
        if (!attenuation)
        {
            problems.push_back(where + ": a " + type + " needs Attenuation (all terms 0 divide by zero)");
        }
        else if (AttributesAreNumbers(attenuation, {"const", "linear", "exp"}, where + "/Attenuation",
                                      problems))
        {
            // Reached only when all three terms are numbers. Const 0, linear 0.1 and exp 0 add up
            // to 0.1 and pass; a negative sum fails like a zero one.
            const double sum = attenuation.attribute("const").as_double() +
                               attenuation.attribute("linear").as_double() +
                               attenuation.attribute("exp").as_double();
            if (!(sum > 0.0))
            {
                problems.push_back(where + "/Attenuation: the terms must not all be 0");
            }
        }
    }
    if (type == "SpotLight")
    {
        const pugi::xml_node shape = light.child("Shape");
        // A Shape with a bad attribute gives two kinds of message: one for each attribute, from
        // the helper, and this general one.
        if (!shape || !AttributesAreNumbers(shape, {"range", "spot"}, where + "/Shape", problems))
        {
            problems.push_back(where + ": a SpotLight needs Shape with range and spot");
        }
        else if (!(shape.attribute("spot").as_double() > 0.0 && shape.attribute("spot").as_double() < 90.0))
        {
            problems.push_back(where + "/Shape: spot must be a half-angle in degrees between 0 and 90");
        }
    }
}

// Tests what a single child's format cannot show: files that must exist, limits, and values that
// depend on each other. It runs even when the format checks found problems, so it has to cope with
// missing and malformed children.
void CheckMeaning(const pugi::xml_node& component, const std::string& where, const std::string& runDir,
                  std::vector<std::string>& problems)
{
    const std::string name = component.name();
    if (name == "MeshComponent")
    {
        const std::string mesh = Trimmed(component.child("Mesh").text().get());
        // An empty path is skipped because the required Mesh child has already been reported.
        if (!mesh.empty() && !std::filesystem::is_regular_file(std::filesystem::path(runDir) / mesh))
        {
            problems.push_back(where + ": Mesh file not in the run folder: " + mesh);
        }
    }
    else if (name == "TransformComponent")
    {
        // Instancing and the visitors build the model matrix as world x scale, which scales the
        // translation as well; the demo keeps sizes in the models and scale 1 on every actor.
        const pugi::xml_node scale = component.child("Scale");
        // A missing attribute reads as 0 here, so an incomplete Scale is reported by this test as
        // well as by the attribute check.
        if (scale && (scale.attribute("x").as_double() != 1.0 || scale.attribute("y").as_double() != 1.0 ||
                      scale.attribute("z").as_double() != 1.0))
        {
            problems.push_back(where + ": Scale other than 1 would move the actor as well as size it");
        }
    }
    else if (name == "CameraComponent")
    {
        // Absent children take the defaults given here, so the planes are compared even if the
        // file sets just one of them: Near 200 without a Far fails against the default 100.
        const double fov = component.child("Fov").text().as_double(90.0);
        const double nearPlane = component.child("Near").text().as_double(0.1);
        const double farPlane = component.child("Far").text().as_double(100.0);
        // The conditions are written as negated comparisons so that a NaN, for which every
        // comparison is false, is reported too.
        if (!(fov > 0.0 && fov < 180.0) || !(nearPlane > 0.0) || !(farPlane > nearPlane))
        {
            problems.push_back(where + ": needs 0 < Fov < 180 degrees and 0 < Near < Far");
        }
    }
    else if (name == "ShadowCameraComponent" && component.child("ShadowMapSize"))
    {
        const int size = component.child("ShadowMapSize").text().as_int();
        // A power of two has a single bit set, so size & (size - 1) is 0: 2048 & 2047 gives 0,
        // while 3000 & 2999 gives 2992. The range test comes first and keeps out 0 and negative
        // sizes.
        if (size < 256 || size > 8192 || (size & (size - 1)) != 0)
        {
            problems.push_back(where + ": ShadowMapSize must be a power of two from 256 to 8192");
        }
    }
    else if (name == "LightComponent" && component.child("Light"))
    {
        CheckLight(component.child("Light"), where + "/Light", problems);
    }
}
} // namespace

// The number must use up the whole trimmed text: for "1.5f" strtod stops at the f and the result
// is false. The finite test turns away "inf", "nan" and values too large for a double, such as
// "1e999".
bool IsNumber(const char* text)
{
    const std::string s = Trimmed(text);
    // Without this test empty text would pass, since strtod consumes nothing, end equals the end
    // of the string and the value is 0.
    if (s.empty())
    {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}

bool IsInteger(const char* text)
{
    const std::string s = Trimmed(text);
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    // i is at most the length of s, even for an empty string or a lone sign, so compare cannot
    // throw. For "-0x1F" i is 1 here, then 3, and the digits 1 and F are tested.
    const bool hex = s.compare(i, 2, "0x") == 0;
    i += hex ? 2 : 0;
    // Nothing is left after the sign or prefix, as with "", "-" or "0x".
    if (i >= s.size())
    {
        return false;
    }
    for (; i < s.size(); ++i)
    {
        if (hex ? !std::isxdigit(static_cast<unsigned char>(s[i]))
                : !std::isdigit(static_cast<unsigned char>(s[i])))
        {
            return false;
        }
    }
    return true;
}

std::vector<std::string> CheckComponent(const pugi::xml_node& component, const std::string& runDir)
{
    std::vector<std::string> problems;
    const std::string name = component.name();
    const auto rules = Rules().find(name);
    if (component.type() != pugi::node_element || rules == Rules().end())
    {
        // The factory fails the whole actor on such a node.
        problems.push_back("'" + name + "' is not a component element");
        // The checks below read the table entry, which does not exist for this node.
        return problems;
    }
    for (const ChildRule& rule : rules->second)
    {
        const pugi::xml_node child = component.child(rule.name);
        if (!child)
        {
            if (rule.required)
            {
                problems.push_back(name + ": " + rule.name + " is missing");
            }
            continue;
        }
        CheckValue(child, rule.kind, name + "/" + rule.name, problems);
    }
    // Catches misspelt optional children: "Postion" passes the loop above, because Position may be
    // absent, and is reported here.
    for (const pugi::xml_node& child : component.children())
    {
        const bool known =
            std::any_of(rules->second.begin(), rules->second.end(),
                        [&](const ChildRule& rule) { return std::strcmp(rule.name, child.name()) == 0; });
        if (!known)
        {
            problems.push_back(name + ": unknown child '" + child.name() + "'");
        }
    }
    CheckMeaning(component, name, runDir, problems);
    return problems;
}

// The result is empty when no problem was found. Without an Actor element there is nothing to
// walk, so that single message is returned at once.
std::vector<std::string> CheckActorDocument(const pugi::xml_document& document, const std::string& runDir)
{
    const pugi::xml_node actor = document.child("Actor");
    if (!actor)
    {
        return {"no top-level Actor element"};
    }
    std::vector<std::string> problems;
    std::set<std::string> seen;
    for (const pugi::xml_node& component : actor.children())
    {
        // insert reports false for a name already in the set. The repeated component is still
        // checked below, so its own problems are listed as well.
        if (!seen.insert(component.name()).second)
        {
            problems.push_back(std::string("component ") + component.name() + " appears twice");
        }
        for (std::string& problem : CheckComponent(component, runDir))
        {
            problems.push_back(std::move(problem));
        }
    }
    return problems;
}
} // namespace assets
