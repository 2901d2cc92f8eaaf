#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

// The element formats of the eight components, as the actor factory reads them, and checks of the
// demo's files against them. The checks are stricter than the reader: a value the reader would
// silently turn into 0, false or "unchanged" (a typo, a missing attribute) is reported here.
namespace assets
{
// The whole text is one finite decimal number, surrounding whitespace allowed.
bool IsNumber(const char* text);
// Decimal digits with an optional sign, or hexadecimal digits after "0x".
bool IsInteger(const char* text);

// One message per problem of a component element (a child of an actor element, or of a world
// file's element that places an actor). Mesh paths are looked up in runDir.
std::vector<std::string> CheckComponent(const pugi::xml_node& component, const std::string& runDir);

// The first top-level "Actor" element and each of its components.
std::vector<std::string> CheckActorDocument(const pugi::xml_document& document, const std::string& runDir);
} // namespace assets
