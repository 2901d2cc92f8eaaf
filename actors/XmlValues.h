#pragma once

#include "math/Vector.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

// Reading of the value kinds that every component element shares. A value lives in a child element of the
// component element; "absent" means that child is missing (or, for the text kinds, has no text), in which
// case the caller's current value stays.

// Result of reading an attribute-carried value (vector, colour).
enum class XmlValue
{
    Absent,
    Read,
    Malformed
};

// The element's text: that of its first text or character-data child; null when it has none.
const char* XmlElementText(pugi::xml_node element);

// Decimal conversion of the leading number (strtod), narrowed to float; text without a leading number reads
// 0. A value that does not fit a finite float leaves the current value. Returns whether the child had text.
bool ReadXmlNumber(pugi::xml_node parent, const char* name, float& value);
// The child's whole text as one finite decimal number (whitespace around it allowed); Malformed for anything
// else, which leaves value unchanged. For settings that are refused rather than read as 0 when mistyped.
XmlValue ReadXmlWholeNumber(pugi::xml_node parent, const char* name, float& value);
// Decimal, or hexadecimal after "0x", with an optional sign; saturates at the 32-bit limits.
bool ReadXmlInteger(pugi::xml_node parent, const char* name, int32_t& value);
// True when the first character is one of 1, t, T, y, Y.
bool ReadXmlFlag(pugi::xml_node parent, const char* name, bool& value);
bool ReadXmlText(pugi::xml_node parent, const char* name, std::string& value);

// Attributes x, y, z, each a finite decimal number and nothing else. A child with a missing or non-numeric
// attribute is malformed and leaves value unchanged.
XmlValue ReadXmlVector(pugi::xml_node parent, const char* name, Vec3& value);
// As ReadXmlVector, in degrees, converted to radians.
XmlValue ReadXmlAngleVector(pugi::xml_node parent, const char* name, Vec3& value);
// Attributes r, g, b; a missing attribute leaves that channel, a non-numeric one makes the child malformed
// and leaves every channel unchanged.
XmlValue ReadXmlColour(pugi::xml_node parent, const char* name, Vec3& value);
