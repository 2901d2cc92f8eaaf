#pragma once

#include "math/Vector.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// Reading and writing of the value kinds that every component element shares. A value lives in a child
// element of the component element; "absent" means that child is missing (or, for the text kinds, has no
// text), in which case the caller's current value stays.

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

// Writing: each writer appends to parent the child element its reader above reads back as the same value.
// Numbers are written as the shortest text that reads back as the same float; a value that is not finite
// (which no reader accepts) is written as 0, so that the element stays readable.
std::string XmlFloatText(float value);
void WriteXmlNumber(pugi::xml_node parent, const char* name, float value);
void WriteXmlInteger(pugi::xml_node parent, const char* name, int32_t value);
// "1" or "0".
void WriteXmlFlag(pugi::xml_node parent, const char* name, bool value);
void WriteXmlText(pugi::xml_node parent, const char* name, const std::string& value);
void WriteXmlVector(pugi::xml_node parent, const char* name, const Vec3& value);
// Angles in radians, written in degrees that the reader's conversion takes back to the same radians.
void WriteXmlAngleVector(pugi::xml_node parent, const char* name, const Vec3& radians);
void WriteXmlColour(pugi::xml_node parent, const char* name, const Vec3& value);

// The float near estimate that read turns into wanted, looked for a few representable steps either side of
// estimate (where a conversion such as degrees to radians rounds, several inputs give one output, and the
// plain inverse may miss them all); estimate itself when none does.
template <class Read> float FloatReadingBackAs(float wanted, float estimate, Read read)
{
    constexpr int kSteps = 4;
    float below = estimate;
    float above = estimate;
    for (int step = 0; step <= kSteps; ++step)
    {
        if (read(below) == wanted)
        {
            return below;
        }
        if (read(above) == wanted)
        {
            return above;
        }
        below = std::nextafter(below, -std::numeric_limits<float>::infinity());
        above = std::nextafter(above, std::numeric_limits<float>::infinity());
    }
    return estimate;
}

// Degrees that DegreesToRadians turns into exactly these radians, where there are such.
float DegreesReadingBackAs(float radians);
