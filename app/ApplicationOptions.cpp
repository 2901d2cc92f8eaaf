/*
 * Loads the settings XML with pugixml and lays the values it finds over the options the caller
 * passes in. Loading is finished before the first value is written, so a file that fails to parse
 * changes nothing. Each small reader takes the current value by reference and writes it only when
 * the document supplies one, so the caller's values act as the defaults.
 */
#include "app/ApplicationOptions.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
struct RendererText
{
    const char* text;
    int32_t kind;
};

// The texts are compared exactly, case and spaces included: "Direct3D 12" matches, "direct3d 12"
// does not.
constexpr RendererText kRendererTexts[] = {
    {"Direct3D 9", Renderer_Direct3D9},   {"Direct3D 11", Renderer_Direct3D11},
    {"Direct3D 12", Renderer_Direct3D12}, {"OpenGL", Renderer_OpenGL},
    {"Vulkan", Renderer_Vulkan},
};

// An element that is absent or holds no text gives a false xml_text, so the value keeps what it
// had.
void ReadBool(const pugi::xml_node& parent, const char* name, bool& value)
{
    // pugixml's boolean reading is the rule we want: true when the text starts with 1, t, T, y or Y.
    if (const pugi::xml_text text = parent.child(name).text())
        value = text.as_bool();
}

void ReadInt(const pugi::xml_node& parent, const char* name, int32_t& value)
{
    // Decimal or 0x-prefixed hexadecimal, saturating at the 32-bit limits, 0 without digits.
    if (const pugi::xml_text text = parent.child(name).text())
        value = text.as_int();
}

// An attribute that is present but does not begin with a number yields 0, not the old value,
// because strtod returns 0 when it converts nothing.
void ReadFloatAttribute(const pugi::xml_node& node, const char* name, float& value)
{
    if (const pugi::xml_attribute attribute = node.attribute(name))
        value = static_cast<float>(std::strtod(attribute.value(), nullptr));
}
} // namespace

bool ReadApplicationOptions(const std::string& fileName, ApplicationOptions& options,
                            std::vector<std::string>* notes)
{
    const auto note = [notes](std::string text)
    {
        if (notes)
            notes->push_back(std::move(text));
    };
    pugi::xml_document document;
    if (const pugi::xml_parse_result result = document.load_file(fileName.c_str()); !result)
    {
        // The parser's offset is added only for faults in the text; a missing or unreadable file
        // has no position to report.
        if (result.status == pugi::status_file_not_found)
            note("there is no such file; the defaults are used");
        else if (result.status == pugi::status_io_error || result.status == pugi::status_out_of_memory)
            note(std::string(result.description()) + "; the defaults are used");
        else
            note(std::string(result.description()) + " at offset " + std::to_string(result.offset) +
                 "; the defaults are used");
        return false;
    }

    const pugi::xml_node root = document.child("PlayerOptions");
    if (!root)
    {
        note("no PlayerOptions element at the top of the document; the defaults are used");
        // The file itself was well formed, so this counts as success although nothing was taken
        // from it.
        return true;
    }

    if (const pugi::xml_node graphics = root.child("Graphics"))
    {
        ReadBool(graphics, "DebugUI", options.DebugUI);
        ReadBool(graphics, "FullScreenMax", options.FullScreenMax);
        ReadBool(graphics, "FullScreen", options.FullScreen);
        ReadBool(graphics, "RunFullSpeed", options.RunFullSpeed);
        ReadInt(graphics, "Height", options.Height);
        ReadInt(graphics, "Width", options.Width);

        if (const pugi::xml_node renderer = graphics.child("Renderer"))
        {
            // The text sits in a child node of the element. An empty element has no child, and
            // pugixml's null node gives an empty string instead of a null pointer, so strcmp is
            // still valid.
            const char* value = renderer.first_child().value();
            bool known = false;
            for (const RendererText& entry : kRendererTexts)
            {
                if (std::strcmp(value, entry.text) == 0)
                {
                    options.RendererKind = entry.kind;
                    known = true;
                    break;
                }
            }
            if (!known)
                note("Renderer \"" + std::string(value) + "\" is not one the settings know; it is ignored");
        }
    }

    if (const pugi::xml_node sound = root.child("Sound"))
    {
        ReadFloatAttribute(sound, "musicVolume", options.MusicVolume);
        ReadFloatAttribute(sound, "sfxVolume", options.EffectsVolume);
    }
    return true;
}
