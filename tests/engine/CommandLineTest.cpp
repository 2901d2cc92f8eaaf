#include "engine/CommandLine.h"
#include "engine/FrameCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(CommandLine, AcceptsTheCaptureOptionAndHelpAndRefusesEverythingElse)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool accepted;
        std::string errorPart;              // accepted == false: a part of the message
        std::vector<std::string> timeTexts; // accepted with a capture: its times in order
        std::vector<int64_t> timeNanoseconds;
        bool help = false;
    };
    const Case cases[] = {
        {{}, true, "", {}, {}},
        {{"--capture-frames", "out", "2"}, true, "", {"2"}, {2'000'000'000}},
        {{"--capture-frames", "out", "10.5,0,2,2.0"},
         true,
         "",
         {"0", "2", "10.5"},
         {0, 2'000'000'000, 10'500'000'000}},
        {{"--capture-frames", "out", "0.001"}, true, "", {"0.001"}, {1'000'000}},
        {{"--help"}, true, "", {}, {}, true},
        {{"-h", "--capture-frames", "d", "1"}, true, "", {"1"}, {1'000'000'000}, true},
        {{"--fullscreen"}, false, "unknown option \"--fullscreen\""},
        {{"frames"}, false, "unknown option \"frames\""},
        {{"--capture-frames"}, false, "needs a folder"},
        {{"--capture-frames", "out"}, false, "needs a folder"},
        {{"--capture-frames", "", "1"}, false, "folder is empty"},
        {{"--capture-frames", "out", ""}, false, "\"\" is not"},
        {{"--capture-frames", "out", "1,,2"}, false, "\"1,,2\" is not"},
        {{"--capture-frames", "out", "1,"}, false, "is not"},
        {{"--capture-frames", "out", "-1"}, false, "is not"},
        {{"--capture-frames", "out", "+1"}, false, "is not"},
        {{"--capture-frames", "out", "1e3"}, false, "is not"},
        {{"--capture-frames", "out", "1.2.3"}, false, "is not"},
        {{"--capture-frames", "out", "nan"}, false, "is not"},
        {{"--capture-frames", "out", "1 2"}, false, "is not"},
        {{"--capture-frames", "out", "99999999999"}, false, "is not"},
        {{"--capture-frames", "a", "1", "--capture-frames", "b", "2"}, false, "more than once"},
        {{"--capture-frames", "a", "1", "extra"}, false, "unknown option \"extra\""},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        const CommandLineResult result = ParseCommandLine(c.arguments);
        ASSERT_EQ(result.options.has_value(), c.accepted) << result.error;
        if (!c.accepted)
        {
            EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
            continue;
        }
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.options->showHelp, c.help);
        if (c.timeTexts.empty())
        {
            EXPECT_FALSE(result.options->capture.has_value());
            continue;
        }
        ASSERT_TRUE(result.options->capture.has_value());
        std::vector<std::string> texts;
        std::vector<int64_t> nanoseconds;
        for (const CaptureTime& time : result.options->capture->times)
        {
            texts.push_back(time.text);
            nanoseconds.push_back(time.nanoseconds);
        }
        EXPECT_EQ(texts, c.timeTexts);
        EXPECT_EQ(nanoseconds, c.timeNanoseconds);
    }
}

TEST(CommandLine, TakesAWorldFileAndTheWatchFlag)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool accepted;
        std::string expected; // accepted: the world file; refused: a part of the message
        bool watch = false;
    };
    const Case cases[] = {
        {{"--world", "saved_worlds/2026-12-18_05-30-00/world.xml"},
         true,
         "saved_worlds/2026-12-18_05-30-00/world.xml"},
        {{"--world", "-odd name.xml", "--watch"}, true, "-odd name.xml", true},
        {{"--watch", "--capture-frames", "d", "1", "--world", "w.xml"}, true, "w.xml", true},
        {{"--watch"}, true, "", true},
        {{"--world"}, false, "--world needs a world file"},
        {{"--world", "--watch"}, false, "--world needs a world file"},
        {{"--world", ""}, false, "the file name is empty"},
        {{"--world", "a.xml", "--world", "b.xml"}, false, "--world is given more than once"},
        {{"--world", "a.xml", "b.xml"}, false, "unknown option \"b.xml\""},
        {{"--watch=yes"}, false, "unknown option \"--watch=yes\""},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        const CommandLineResult result = ParseCommandLine(c.arguments);
        ASSERT_EQ(result.options.has_value(), c.accepted) << result.error;
        if (!c.accepted)
        {
            EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
            continue;
        }
        EXPECT_EQ(result.options->world.value_or(""), c.expected);
        EXPECT_EQ(result.options->world.has_value(), !c.expected.empty());
        EXPECT_EQ(result.options->watch, c.watch);
    }
    EXPECT_FALSE(ParseCommandLine({}).options->watch);
    const std::string usage = CommandLineUsage();
    EXPECT_NE(usage.find("--world <file>"), std::string::npos);
    EXPECT_NE(usage.find("--watch"), std::string::npos);
}

TEST(CommandLine, CaptureFilesAreNamedAfterTheTimeAsGiven)
{
    EXPECT_EQ(FrameCapture::FileName({"2", 2'000'000'000}), "frame_2.png");
    EXPECT_EQ(FrameCapture::FileName({"10.50", 10'500'000'000}), "frame_10.50.png");
    const std::string usage = CommandLineUsage();
    EXPECT_NE(usage.find("--capture-frames <folder> <t1,t2,...>"), std::string::npos);
}
} // namespace
