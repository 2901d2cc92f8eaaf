/*
 * Checks how application options are read from an XML settings file: which text is accepted, what
 * falls back to the defaults, and which notes describe the parts not taken. The fixture writes
 * each XML string to a temporary file, and ReadApplicationOptions then fills an options object
 * that already holds the defaults. Whatever the file doesn't supply therefore keeps its default,
 * which is why many cases check an untouched field next to a changed one. Graphics settings are
 * child elements, while sound volumes are attributes.
 */
#include "app/ApplicationOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
class ApplicationOptionsTest : public ::testing::Test
{
protected:
    // Each call replaces the previous content, so a loop can use one path for all its cases. The
    // stream is a temporary and closes at the end of its statement, which puts the content on disk
    // before the reader opens it. Binary mode keeps line ends and control bytes as given.
    std::string WriteFile(const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Runs after the tests that never wrote a file too; removing a path that doesn't exist is not
    // an error.
    void TearDown() override { std::filesystem::remove(path); }

    // The test's name is part of the file name, so two tests of this fixture don't write to the
    // same file.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("skyvale_options_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml");
};

std::string Graphics(const std::string& inner)
{
    return "<PlayerOptions><Graphics>" + inner + "</Graphics></PlayerOptions>";
}

// Has the signature of OptionsCase::check, so it can serve directly as the check of cases that
// must change nothing.
void ExpectDefaults(const ApplicationOptions& o)
{
    EXPECT_EQ(o.RendererKind, 3);
    EXPECT_FALSE(o.RunFullSpeed);
    EXPECT_FALSE(o.FullScreen);
    EXPECT_TRUE(o.FullScreenMax);
    EXPECT_EQ(o.Width, 800);
    EXPECT_EQ(o.Height, 600);
    EXPECT_TRUE(o.DebugUI);
    EXPECT_FLOAT_EQ(o.EffectsVolume, 1.0f);
    EXPECT_FLOAT_EQ(o.MusicVolume, 1.0f);
}
} // namespace

TEST_F(ApplicationOptionsTest, MissingFileKeepsDefaultsAndReportsFailure)
{
    ApplicationOptions options;
    EXPECT_FALSE(ReadApplicationOptions("no_such_settings_file.xml", options));
    ExpectDefaults(options);
}

TEST_F(ApplicationOptionsTest, UnparsableFilesKeepDefaults)
{
    // The length is passed because the data starts with a zero byte; without it the string would
    // end there and be empty.
    const std::string binary("\x00\xff\xfe\x01\x89PNG\r\n\x1a\n\x00\x00", 14);
    // The second text has a readable Width of 5 before its mismatched tag. Width must still be 800
    // afterwards, as nothing is taken from a document that fails to parse.
    for (const std::string& content :
         {std::string(), std::string("<PlayerOptions><Graphics><Width>5</Graphics>"),
          std::string("just text"), binary})
    {
        ApplicationOptions options;
        EXPECT_FALSE(ReadApplicationOptions(WriteFile(content), options)) << content;
        ExpectDefaults(options);
    }
}

struct OptionsCase
{
    const char* name;
    std::string xml;
    std::function<void(const ApplicationOptions&)> check;
};

TEST_F(ApplicationOptionsTest, ReadsValuesByTheSettingsRules)
{
    // Each case starts from fresh defaults, so a check only needs to name the fields its XML
    // touches and those it must leave alone.
    const OptionsCase cases[] = {
        {"full file",
         Graphics("<DebugUI>0</DebugUI><FullScreenMax>false</FullScreenMax><FullScreen>1</FullScreen>"
                  "<RunFullSpeed>yes</RunFullSpeed><Height>720</Height><Width>1280</Width>"
                  "<Renderer>Vulkan</Renderer>"),
         [](const ApplicationOptions& o)
         {
             // All seven values differ from their defaults, and their order in the file has no
             // influence.
             EXPECT_FALSE(o.DebugUI);
             EXPECT_FALSE(o.FullScreenMax);
             EXPECT_TRUE(o.FullScreen);
             EXPECT_TRUE(o.RunFullSpeed);
             EXPECT_EQ(o.Height, 720);
             EXPECT_EQ(o.Width, 1280);
             EXPECT_EQ(o.RendererKind, Renderer_Vulkan);
         }},
        {"word no is false", Graphics("<DebugUI>no</DebugUI>"),
         [](const ApplicationOptions& o) { EXPECT_FALSE(o.DebugUI); }},
        {"digit 2 is false", Graphics("<DebugUI>2</DebugUI>"),
         [](const ApplicationOptions& o) { EXPECT_FALSE(o.DebugUI); }},
        {"Yes is true", Graphics("<DebugUI>Yes</DebugUI><FullScreen>T</FullScreen>"),
         [](const ApplicationOptions& o)
         {
             EXPECT_TRUE(o.DebugUI);
             EXPECT_TRUE(o.FullScreen);
         }},
        {"CDATA text counts", Graphics("<FullScreen><![CDATA[true]]></FullScreen>"),
         [](const ApplicationOptions& o) { EXPECT_TRUE(o.FullScreen); }},
        {"empty element leaves value", Graphics("<DebugUI/><Width></Width>"),
         [](const ApplicationOptions& o)
         {
             EXPECT_TRUE(o.DebugUI);
             // An empty element is skipped and keeps 800, unlike text without digits, which is
             // stored as 0.
             EXPECT_EQ(o.Width, 800);
         }},
        {"hexadecimal width", Graphics("<Width>0x400</Width>"),
         [](const ApplicationOptions& o) { EXPECT_EQ(o.Width, 1024); }},
        {"integers: sign, whitespace, no digits", Graphics("<Width>  -5</Width><Height>abc</Height>"),
         [](const ApplicationOptions& o)
         {
             // Reading sets no lower limit, so code that uses these sizes can meet negative
             // numbers and zero.
             EXPECT_EQ(o.Width, -5);
             EXPECT_EQ(o.Height, 0);
         }},
        {"integers saturate", Graphics("<Width>99999999999</Width><Height>-99999999999</Height>"),
         [](const ApplicationOptions& o)
         {
             EXPECT_EQ(o.Width, INT_MAX);
             EXPECT_EQ(o.Height, INT_MIN);
         }},
        {"only the first element of a name", Graphics("<Width>640</Width><Width>1024</Width>"),
         [](const ApplicationOptions& o) { EXPECT_EQ(o.Width, 640); }},
        {"renderer text is case-sensitive", Graphics("<Renderer>direct3d 12</Renderer>"),
         [](const ApplicationOptions& o) { EXPECT_EQ(o.RendererKind, 3); }},
        {"renderer Direct3D 11 is stored", Graphics("<Renderer>Direct3D 11</Renderer>"),
         [](const ApplicationOptions& o) { EXPECT_EQ(o.RendererKind, 2); }},
        {"renderer text must match whole", Graphics("<Renderer>Direct3D 9 </Renderer><Width>1</Width>"),
         [](const ApplicationOptions& o)
         {
             // The trailing blank makes the name unknown, so the default renderer stays. Reading
             // goes on after it, as the Width of 1 shows.
             EXPECT_EQ(o.RendererKind, 3);
             EXPECT_EQ(o.Width, 1);
         }},
        {"music volume only", "<PlayerOptions><Sound musicVolume=\"0.5\"/></PlayerOptions>",
         [](const ApplicationOptions& o)
         {
             EXPECT_FLOAT_EQ(o.MusicVolume, 0.5f);
             EXPECT_FLOAT_EQ(o.EffectsVolume, 1.0f);
         }},
        {"volumes without a number are 0, out of range kept",
         "<PlayerOptions><Sound musicVolume=\"loud\" sfxVolume=\"3.5x\"/></PlayerOptions>",
         [](const ApplicationOptions& o)
         {
             // "loud" has no number and gives 0 rather than the default 1. "3.5x" is read up to
             // the x, and the result is not limited to 1.
             EXPECT_FLOAT_EQ(o.MusicVolume, 0.0f);
             EXPECT_FLOAT_EQ(o.EffectsVolume, 3.5f);
         }},
        {"volume as child element is ignored",
         "<PlayerOptions><Sound><musicVolume>0.25</musicVolume></Sound></PlayerOptions>",
         [](const ApplicationOptions& o) { EXPECT_FLOAT_EQ(o.MusicVolume, 1.0f); }},
        {"Graphics outside PlayerOptions is ignored", "<Graphics><Width>1</Width></Graphics>",
         ExpectDefaults},
        {"Graphics beside PlayerOptions is ignored",
         "<Root><PlayerOptions/><Graphics><DebugUI>0</DebugUI></Graphics></Root>", ExpectDefaults},
    };
    for (const OptionsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ApplicationOptions options;
        // True means that the file was found and parsed, not that a setting was taken: the cases
        // with a misplaced Graphics element return true as well.
        EXPECT_TRUE(ReadApplicationOptions(WriteFile(c.xml), options));
        c.check(options);
    }
}

// What the file holds that is not taken is described, one note each; a file read whole gives none.
TEST_F(ApplicationOptionsTest, WhatIsNotTakenIsNoted)
{
    const struct
    {
        const char* name;
        std::string xml; // empty name of file: no file at all
        // Compared as whole strings, so a change in wording or offset shows here. In the unclosed
        // element case, <PlayerOptions>, <Graphics>, <Width>, the 5 and the </ take 15 + 10 + 7 +
        // 1 + 2 = 35 characters, so offset 35 is where the wrong closing name begins.
        std::vector<std::string> notes;
    } cases[] = {
        {"no file", "", {"there is no such file; the defaults are used"}},
        {"empty file", std::string(1, ' '), {"No document element found at offset 1; the defaults are used"}},
        {"unclosed element",
         "<PlayerOptions><Graphics><Width>5</Graphics>",
         {"Start-end tags mismatch at offset 35; the defaults are used"}},
        {"no PlayerOptions",
         "<Graphics><Width>1</Width></Graphics>",
         {"no PlayerOptions element at the top of the document; the defaults are used"}},
        {"unknown renderer",
         Graphics("<Renderer>direct3d 12</Renderer>"),
         {"Renderer \"direct3d 12\" is not one the settings know; it is ignored"}},
        {"a file read whole", Graphics("<Renderer>Vulkan</Renderer><Width>640</Width>"), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ApplicationOptions options;
        std::vector<std::string> notes;
        // The return value is ignored because the table mixes files that parse with files that
        // don't. The notes list is optional; the other tests call without it.
        ReadApplicationOptions(c.xml.empty() ? "no_such_settings_file.xml" : WriteFile(c.xml), options,
                               &notes);
        EXPECT_EQ(notes, c.notes);
    }
}
