/*
 * Converts between XML children and floats, integers, flags, text, vectors and colours. Vector and
 * colour attributes and whole numbers pass through one strict parser, while ReadXmlNumber takes
 * whatever leading number it finds. The float writers share XmlFloatText, which tests its output
 * with the same conversion the readers use. Angles are in degrees in the XML and in radians in
 * memory, so their writer searches for degrees that convert back exactly.
 */
#include "actors/XmlValues.h"

#include "math/MathUtil.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// A whole attribute value as a finite float: a number with nothing but whitespace around it.
bool ParseWholeFloat(const char* text, float& value)
{
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // strtod leaves end at the start when it finds no number, so empty text and "abc" stop here.
    if (end == text)
    {
        return false;
    }
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
    {
        ++end;
    }
    const float narrowed = static_cast<float>(parsed);
    // "12px" fails because end stops at the p. "1e39" fits a double but becomes infinite as a
    // float, so finiteness is tested after narrowing.
    if (*end != '\0' || !std::isfinite(narrowed))
    {
        return false;
    }
    value = narrowed;
    return true;
}

// How the readers turn a number's text into a float.
float ReadBack(const char* text)
{
    return static_cast<float>(std::strtod(text, nullptr));
}

void SetAttribute(pugi::xml_node element, const char* name, float value)
{
    element.append_attribute(name).set_value(XmlFloatText(value).c_str());
}

} // namespace

const char* XmlElementText(pugi::xml_node element)
{
    const pugi::xml_text text = element.text();
    if (!text)
    {
        return nullptr;
    }
    return text.get();
}

bool ReadXmlNumber(pugi::xml_node parent, const char* name, float& value)
{
    const char* text = XmlElementText(parent.child(name));
    if (text == nullptr)
    {
        return false;
    }
    const float narrowed = static_cast<float>(std::strtod(text, nullptr));
    // With "1e39" the caller's value stays, yet the result is still true, because it tells only
    // that text was there.
    if (std::isfinite(narrowed))
    {
        value = narrowed;
    }
    return true;
}

XmlValue ReadXmlWholeNumber(pugi::xml_node parent, const char* name, float& value)
{
    const char* text = XmlElementText(parent.child(name));
    if (text == nullptr)
    {
        return XmlValue::Absent;
    }
    // ParseWholeFloat writes value only on success, so a malformed text leaves the caller's number
    // alone.
    return ParseWholeFloat(text, value) ? XmlValue::Read : XmlValue::Malformed;
}

bool ReadXmlInteger(pugi::xml_node parent, const char* name, int32_t& value)
{
    const pugi::xml_text text = parent.child(name).text();
    if (!text)
    {
        return false;
    }
    value = text.as_int();
    return true;
}

bool ReadXmlFlag(pugi::xml_node parent, const char* name, bool& value)
{
    const char* text = XmlElementText(parent.child(name));
    if (text == nullptr)
    {
        return false;
    }
    const char first = text[0];
    // Only the first character counts: "yes" is true, while "on" and a text that begins with a
    // space are false.
    value = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    return true;
}

bool ReadXmlText(pugi::xml_node parent, const char* name, std::string& value)
{
    const char* text = XmlElementText(parent.child(name));
    if (text == nullptr)
    {
        return false;
    }
    value = text;
    return true;
}

XmlValue ReadXmlVector(pugi::xml_node parent, const char* name, Vec3& value)
{
    const pugi::xml_node element = parent.child(name);
    if (!element)
    {
        return XmlValue::Absent;
    }
    const pugi::xml_attribute x = element.attribute("x");
    const pugi::xml_attribute y = element.attribute("y");
    const pugi::xml_attribute z = element.attribute("z");
    // Collected apart from value, so that a bad z cannot leave a new x and y behind.
    Vec3 read{};
    if (!x || !y || !z || !ParseWholeFloat(x.value(), read.x) || !ParseWholeFloat(y.value(), read.y) ||
        !ParseWholeFloat(z.value(), read.z))
    {
        return XmlValue::Malformed;
    }
    value = read;
    return XmlValue::Read;
}

XmlValue ReadXmlAngleVector(pugi::xml_node parent, const char* name, Vec3& value)
{
    Vec3 degrees{};
    const XmlValue result = ReadXmlVector(parent, name, degrees);
    // Converted only after a full read; otherwise the caller's radians would be overwritten with
    // zeros.
    if (result == XmlValue::Read)
    {
        value = {DegreesToRadians(degrees.x), DegreesToRadians(degrees.y), DegreesToRadians(degrees.z)};
    }
    return result;
}

XmlValue ReadXmlColour(pugi::xml_node parent, const char* name, Vec3& value)
{
    const pugi::xml_node element = parent.child(name);
    if (!element)
    {
        return XmlValue::Absent;
    }
    // Starting from the current colour keeps the missing channels: (0.2, 0.4, 0.6) read with only
    // g="1" gives (0.2, 1, 0.6).
    Vec3 read = value;
    const char* channels[] = {"r", "g", "b"};
    float* targets[] = {&read.x, &read.y, &read.z};
    for (int i = 0; i < 3; ++i)
    {
        const pugi::xml_attribute attribute = element.attribute(channels[i]);
        if (attribute && !ParseWholeFloat(attribute.value(), *targets[i]))
        {
            return XmlValue::Malformed;
        }
    }
    // An element with none of the three attributes also gets here and counts as Read, with the
    // colour as it was.
    value = read;
    return XmlValue::Read;
}

std::string XmlFloatText(float value)
{
    // to_chars would write "inf" or "nan" here, which ParseWholeFloat turns down.
    if (!std::isfinite(value))
    {
        return "0";
    }
    // to_chars adds no terminator, so both calls below hold back one byte for it. The longest
    // nine-digit form, such as -1.17549435e-38, takes 15 characters.
    char text[32];
    // The shortest text reads back exactly through a float conversion; the readers go through a double
    // first, which only the longer form is sure to survive.
    const std::to_chars_result shortest = std::to_chars(text, text + sizeof(text) - 1, value);
    *shortest.ptr = '\0';
    if (shortest.ec == std::errc() && ReadBack(text) == value)
    {
        return text;
    }
    // Nine significant digits always come back as the same float.
    const std::to_chars_result longForm =
        std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, 9);
    *longForm.ptr = '\0';
    return text;
}

void WriteXmlNumber(pugi::xml_node parent, const char* name, float value)
{
    // Set as text, so the digits in the file are those XmlFloatText has checked.
    parent.append_child(name).text().set(XmlFloatText(value).c_str());
}

void WriteXmlInteger(pugi::xml_node parent, const char* name, int32_t value)
{
    parent.append_child(name).text().set(std::to_string(value).c_str());
}

void WriteXmlFlag(pugi::xml_node parent, const char* name, bool value)
{
    parent.append_child(name).text().set(value ? "1" : "0");
}

void WriteXmlText(pugi::xml_node parent, const char* name, const std::string& value)
{
    parent.append_child(name).text().set(value.c_str());
}

void WriteXmlVector(pugi::xml_node parent, const char* name, const Vec3& value)
{
    // This adds a child even if one of that name exists, and the readers take the first, so write
    // each name once per parent.
    pugi::xml_node element = parent.append_child(name);
    SetAttribute(element, "x", value.x);
    SetAttribute(element, "y", value.y);
    SetAttribute(element, "z", value.z);
}

void WriteXmlAngleVector(pugi::xml_node parent, const char* name, const Vec3& radians)
{
    // Each angle is searched separately, since plain division could come back as a neighbouring
    // float.
    WriteXmlVector(
        parent, name,
        {DegreesReadingBackAs(radians.x), DegreesReadingBackAs(radians.y), DegreesReadingBackAs(radians.z)});
}

void WriteXmlColour(pugi::xml_node parent, const char* name, const Vec3& value)
{
    pugi::xml_node element = parent.append_child(name);
    SetAttribute(element, "r", value.x);
    SetAttribute(element, "g", value.y);
    SetAttribute(element, "b", value.z);
}

float DegreesReadingBackAs(float radians)
{
    // The estimate divides by the radians in one degree. Zero matches at once; NaN equals nothing,
    // so it comes back as NaN and is then written as 0.
    return FloatReadingBackAs(radians, radians / DegreesToRadians(1.0f),
                              [](float degrees) { return DegreesToRadians(degrees); });
}
