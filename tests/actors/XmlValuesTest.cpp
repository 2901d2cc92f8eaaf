/*
 * Checks the helpers that read numbers, flags, integers, text, vectors and colours from XML
 * children, and the writers that must produce text those readers turn back into the same value.
 * Readers take the current value by reference and leave it alone when there is nothing to read, so
 * the tests start from a recognisable value and look for it afterwards. Some readers only report
 * whether text was present; the stricter ones tell Read, Absent and Malformed apart. The last two
 * tests write and read within one document, where floats have to survive to the last bit.
 */
#include "actors/XmlValues.h"

#include "ActorTestSupport.h"

#include "math/MathUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace
{

struct NumberCase
{
    const char* xml;
    // What the reader returns. It means the child holds some text, not that the text is a number:
    // "abc" gives true.
    bool present;
    // The value after the call. A 7 here means the starting value was left alone.
    float expected;
};

TEST(XmlValuesTest, NumbersReadTheLeadingDecimalNumber)
{
    // Leading blanks are skipped and reading stops at the first character that can't continue the
    // number, so "  -2.5e1xyz" gives -25. Text without a number gives 0, while an empty or blank
    // element counts as absent.
    const NumberCase cases[] = {
        {"<C><V>0.9</V></C>", true, 0.9f},
        {"<C><V>  -2.5e1xyz</V></C>", true, -25.0f},
        {"<C><V>abc</V></C>", true, 0.0f},
        {"<C><V><![CDATA[3.5]]></V></C>", true, 3.5f},
        {"<C><V/></C>", false, 7.0f},
        {"<C><V>   </V></C>", false, 7.0f},
        {"<C><W>1</W></C>", false, 7.0f},
        // Does not fit a float: the current value stays.
        {"<C><V>1e60</V></C>", true, 7.0f},
    };
    for (const NumberCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        float value = 7.0f;
        EXPECT_EQ(ReadXmlNumber(ParseElement(document, c.xml), "V", value), c.present);
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

TEST(XmlValuesTest, WholeNumbersRefuseWhatTheLeadingNumberReaderWouldAccept)
{
    // Blanks around the number are accepted, but nothing else may follow it: "2.5kg" is Malformed
    // here, where the lenient reader would stop at the k. "1e60" and "nan" are refused as well,
    // and the value stays 7 in each refused case.
    const struct
    {
        const char* xml;
        XmlValue result;
        float expected;
    } cases[] = {
        {"<C><V> 0.25 </V></C>", XmlValue::Read, 0.25f},
        {"<C><V>-3e-5</V></C>", XmlValue::Read, -3e-5f},
        {"<C><V>2.5kg</V></C>", XmlValue::Malformed, 7.0f},
        {"<C><V>abc</V></C>", XmlValue::Malformed, 7.0f},
        {"<C><V>1e60</V></C>", XmlValue::Malformed, 7.0f},
        {"<C><V>nan</V></C>", XmlValue::Malformed, 7.0f},
        {"<C><V/></C>", XmlValue::Absent, 7.0f},
        {"<C/>", XmlValue::Absent, 7.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        float value = 7.0f;
        EXPECT_EQ(ReadXmlWholeNumber(ParseElement(document, c.xml), "V", value), c.result);
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

TEST(XmlValuesTest, FlagsAreTrueOnlyForTheirFirstCharacter)
{
    // The first character alone decides: 1, t or y in either case means true. Blanks are not
    // skipped as they are for numbers, so " true" begins with a space and is false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"true", true},   {"T", true},   {"yes", true}, {"Y", true},
        {"0", false}, {"false", false}, {"no", false}, {"2", false},  {" true", false},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        pugi::xml_document document;
        // Starting from the opposite value makes a reader that stores nothing fail the check
        // below.
        bool value = !expected;
        // The return value says that text was found, so it is true for "0" and "no" as well.
        EXPECT_TRUE(
            ReadXmlFlag(ParseElement(document, std::string("<C><F>") + text + "</F></C>"), "F", value));
        EXPECT_EQ(value, expected);
    }
    pugi::xml_document document;
    bool unchanged = true;
    EXPECT_FALSE(ReadXmlFlag(ParseElement(document, "<C/>"), "F", unchanged));
    EXPECT_TRUE(unchanged);
}

TEST(XmlValuesTest, IntegersTakeDecimalOrHexAndSaturate)
{
    // 0x400 is 4 * 256 = 1024. Numbers beyond 32 bits stop at the nearest limit instead of
    // wrapping, and text without digits gives 0 and still counts as present.
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {" -17", -17},
        {"0x400", 1024},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
        {"none", 0},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        pugi::xml_document document;
        // No case expects 5, so a value left untouched would be noticed.
        int32_t value = 5;
        EXPECT_TRUE(
            ReadXmlInteger(ParseElement(document, std::string("<C><I>") + text + "</I></C>"), "I", value));
        EXPECT_EQ(value, expected);
    }
}

TEST(XmlValuesTest, TextIsTakenAsWrittenAndAbsentTextKeepsTheValue)
{
    pugi::xml_document document;
    const pugi::xml_node element = ParseElement(document, "<C><T>planet one</T><E/></C>");
    std::string value = "before";
    EXPECT_TRUE(ReadXmlText(element, "T", value));
    EXPECT_EQ(value, "planet one");
    // E exists but has no text, which is treated the same as a missing element.
    EXPECT_FALSE(ReadXmlText(element, "E", value));
    EXPECT_FALSE(ReadXmlText(element, "Missing", value));
    EXPECT_EQ(value, "planet one");
}

struct VectorCase
{
    const char* xml;
    XmlValue result;
    Vec3 expected;
};

TEST(XmlValuesTest, VectorsNeedThreeNumericCoordinates)
{
    // A vector is taken whole or not at all: x='1' y='2' without z must leave (9, 9, 9), not (1,
    // 2, 9).
    const Vec3 before{9.0f, 9.0f, 9.0f};
    const VectorCase cases[] = {
        {"<C><P x='1' y='-2.5' z=' 3 '/></C>", XmlValue::Read, {1.0f, -2.5f, 3.0f}},
        {"<C/>", XmlValue::Absent, before},
        {"<C><P x='1' y='2'/></C>", XmlValue::Malformed, before},
        {"<C><P x='1' y='two' z='3'/></C>", XmlValue::Malformed, before},
        {"<C><P x='1' y='2' z=''/></C>", XmlValue::Malformed, before},
        {"<C><P x='1' y='2' z='3m'/></C>", XmlValue::Malformed, before},
        {"<C><P x='1' y='2' z='nan'/></C>", XmlValue::Malformed, before},
        {"<C><P x='1e99' y='2' z='3'/></C>", XmlValue::Malformed, before},
    };
    for (const VectorCase& c : cases)
    {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        Vec3 value = before;
        EXPECT_EQ(ReadXmlVector(ParseElement(document, c.xml), "P", value), c.result);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(XmlValuesTest, AngleVectorsConvertOnlyWhatWasRead)
{
    pugi::xml_document document;
    Vec3 value{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ReadXmlAngleVector(ParseElement(document, "<C><A x='90' y='-180' z='0'/></C>"), "A", value),
              XmlValue::Read);
    // Degrees become radians on reading, so 90 ends up as about 1.5708.
    EXPECT_FLOAT_EQ(value.x, 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(value.y, -180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(value.z, 0.0f);

    Vec3 kept{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(ReadXmlAngleVector(ParseElement(document, "<C/>"), "A", kept), XmlValue::Absent);
    // The old value is already in radians. Converting it although nothing was read would shrink
    // 0.5 to about 0.0087.
    EXPECT_EQ(kept, (Vec3{0.5f, 0.5f, 0.5f}));
}

TEST(XmlValuesTest, ColoursKeepMissingChannelsAndRejectNonNumericOnes)
{
    pugi::xml_document document;
    Vec3 colour{0.1f, 0.2f, 0.3f};
    // Unlike a vector, a colour may name only some channels: g alone turns (0.1, 0.2, 0.3) into
    // (0.1, 0.8, 0.3).
    EXPECT_EQ(ReadXmlColour(ParseElement(document, "<C><Col g='0.8'/></C>"), "Col", colour), XmlValue::Read);
    EXPECT_EQ(colour, (Vec3{0.1f, 0.8f, 0.3f}));
    // The valid r='1' must not be stored either, because one bad channel rejects the whole colour.
    EXPECT_EQ(ReadXmlColour(ParseElement(document, "<C><Col r='1' b='blue'/></C>"), "Col", colour),
              XmlValue::Malformed);
    EXPECT_EQ(colour, (Vec3{0.1f, 0.8f, 0.3f}));
}

// Numbers as the readers read them back, compared bit for bit: anything less would let a saved world drift.
TEST(XmlValuesTest, WrittenNumbersReadBackAsTheSameFloat)
{
    // The values strain the text form in different ways: a negative zero, both ends of the range,
    // and the float just above 1, which would collapse to 1 if too few digits were written.
    // 16777217 is 2^24 + 1, which a float can't hold, so the literal is already rounded to
    // 16777216.
    const float cases[] = {0.3f,
                           1.0f / 3.0f,
                           -0.0f,
                           55.0f * 0.017453292f,
                           7.5946f,
                           16777217.0f,
                           1.0e-40f, // below the normal range
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::nextafter(1.0f, 2.0f)};
    for (const float value : cases)
    {
        SCOPED_TRACE(XmlFloatText(value));
        pugi::xml_document document;
        const pugi::xml_node parent = document.append_child("C");
        WriteXmlNumber(parent, "V", value);
        WriteXmlVector(parent, "P", {value, -value, value});
        WriteXmlColour(parent, "Col", {value, value, -value});
        float number = 7.0f;
        Vec3 vector{};
        Vec3 colour{};
        ASSERT_TRUE(ReadXmlNumber(parent, "V", number));
        ASSERT_EQ(ReadXmlVector(parent, "P", vector), XmlValue::Read);
        ASSERT_EQ(ReadXmlColour(parent, "Col", colour), XmlValue::Read);
        // Comparing bits matters for -0.0f, which == treats as equal to 0; a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(number), std::bit_cast<uint32_t>(value));
        EXPECT_EQ(std::bit_cast<uint32_t>(vector.y), std::bit_cast<uint32_t>(-value));
        EXPECT_EQ(std::bit_cast<uint32_t>(colour.z), std::bit_cast<uint32_t>(-value));
    }
    // The shortest text that comes back, not the longest.
    EXPECT_EQ(XmlFloatText(0.3f), "0.3");
    EXPECT_EQ(XmlFloatText(150.0f), "150");
    // What no reader accepts is not written: the element must stay readable.
    EXPECT_EQ(XmlFloatText(std::numeric_limits<float>::quiet_NaN()), "0");
    EXPECT_EQ(XmlFloatText(std::numeric_limits<float>::infinity()), "0");
}

TEST(XmlValuesTest, WrittenAnglesIntegersFlagsAndTextReadBackAsWritten)
{
    pugi::xml_document document;
    const pugi::xml_node parent = document.append_child("C");
    // Radians as the reader makes them from degrees: each has a degree value that gives it back exactly.
    const Vec3 radians{7.5946f * 0.017453292f, 13.0228f * 0.017453292f, -71.1753f * 0.017453292f};
    WriteXmlAngleVector(parent, "A", radians);
    WriteXmlInteger(parent, "Low", std::numeric_limits<int32_t>::min());
    WriteXmlInteger(parent, "High", std::numeric_limits<int32_t>::max());
    WriteXmlFlag(parent, "Yes", true);
    WriteXmlFlag(parent, "No", false);
    // The angle brackets and the ampersand would break the markup if written raw, so they must be
    // escaped on writing and restored on reading.
    WriteXmlText(parent, "T", "a <name> & \"quotes\"");

    Vec3 angles{};
    int32_t low = 0;
    int32_t high = 0;
    // Both flags start as the opposite of what was written, so each has to be stored by its read.
    bool yes = false;
    bool no = true;
    std::string text;
    ASSERT_EQ(ReadXmlAngleVector(parent, "A", angles), XmlValue::Read);
    EXPECT_EQ(angles, radians);
    ASSERT_TRUE(ReadXmlInteger(parent, "Low", low));
    ASSERT_TRUE(ReadXmlInteger(parent, "High", high));
    EXPECT_EQ(low, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(high, std::numeric_limits<int32_t>::max());
    ASSERT_TRUE(ReadXmlFlag(parent, "Yes", yes));
    ASSERT_TRUE(ReadXmlFlag(parent, "No", no));
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    ASSERT_TRUE(ReadXmlText(parent, "T", text));
    EXPECT_EQ(text, "a <name> & \"quotes\"");
    // Degrees that the conversion takes back exactly are found even where plain division misses them.
    for (int tenths = -3600; tenths <= 3600; tenths += 7)
    {
        // Covers -360.0 to 359.6 degrees in steps of 0.7.
        const float wanted = DegreesToRadians(static_cast<float>(tenths) / 10.0f);
        // The degrees found need not equal the ones started from; they only have to convert to the
        // identical float.
        EXPECT_EQ(DegreesToRadians(DegreesReadingBackAs(wanted)), wanted) << tenths;
    }
}

} // namespace
