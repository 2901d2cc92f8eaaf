/*
 * Feeds argument lists to the command line parser and compares the outcome with tables of expected
 * results. A result holds either options or an error message, so each loop first checks which of
 * the two it got. A refused case is then searched for a part of its message, and an accepted one
 * is compared field by field. The three table tests each declare their own case type, and every
 * case is parsed on its own, so the order of the rows does not matter. The final test covers the
 * names of captured pictures and the usage text.
 */
#include "engine/CommandLine.h"
#include "engine/FrameCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(CommandLine, AcceptsTheCaptureOptionAndHelpAndRefusesEverythingElse)
{
    // Rows are filled by position and leave out trailing fields, which then take their defaults. A
    // new field therefore belongs at the end, or existing rows would shift their values.
    struct Case
    {
        // Without the program's own name: even the first entry is read as an option.
        std::vector<std::string> arguments;
        bool accepted;
        std::string errorPart;                   // accepted == false: a part of the message
        std::vector<std::string> timeTexts = {}; // accepted with a capture: its times in order
        // Parallel to timeTexts: entry i is the time that text i stands for, so "10.5" goes with
        // 10'500'000'000.
        std::vector<int64_t> timeNanoseconds = {};
        bool help = false;
        bool running = false;
        bool printActors = false;
    };
    // "10.5,0,2,2.0" shows that times are sorted by value and that equal ones are merged with the
    // first text kept, giving 0, 2 and 10.5. "99999999999" seconds would be about 1e20
    // nanoseconds, beyond the roughly 9.2e18 an int64_t can hold. Help does not cut parsing short:
    // a capture given after -h is still read.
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
        {{"--running"}, true, "", {}, {}, false, true},
        {{"--print-actors", "--running", "--capture-frames", "out", "8,3"},
         true,
         "",
         {"3", "8"},
         {3'000'000'000, 8'000'000'000},
         false,
         true,
         true},
        {{"--run"}, false, "unknown option \"--run\""},
        {{"--print-actors=yes"}, false, "unknown option \"--print-actors=yes\""},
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
        // The brackets make empty arguments and embedded spaces visible in a failure, as in
        // [--capture-frames][][1].
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        const CommandLineResult result = ParseCommandLine(c.arguments);
        // An ASSERT, because the options are dereferenced below. It leaves the whole test, so rows
        // after a failing one are not tried.
        ASSERT_EQ(result.options.has_value(), c.accepted) << result.error;
        if (!c.accepted)
        {
            // A part of the message is enough, which leaves the rest of its wording free to
            // change.
            EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
            continue;
        }
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.options->showHelp, c.help);
        EXPECT_EQ(result.options->running, c.running);
        EXPECT_EQ(result.options->printActors, c.printActors);
        // No expected times means that no capture may have been requested at all, as opposed to a
        // capture with an empty list.
        if (c.timeTexts.empty())
        {
            EXPECT_FALSE(result.options->capture.has_value());
            continue;
        }
        ASSERT_TRUE(result.options->capture.has_value());
        // The times are split into two lists because the table keeps texts and values apart.
        // Comparing whole vectors also checks their number and order.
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

TEST(CommandLine, ToolOptionsAreReadWithTheirValuesAndMisuseIsRefused)
{
    // Here an empty errorPart marks an accepted row, so there is no separate flag as in the test
    // above.
    struct Case
    {
        std::vector<std::string> arguments;
        std::string errorPart; // empty: accepted
        bool noTimedClose = false;
        // An empty name means that no video is expected; rate and duration are then not looked at.
        std::string videoFile = {}; // accepted with a video: its file, rate and duration
        int framesPerSecond = 0;
        // 0 stands for a video without a duration. It cannot be confused with a given one, since
        // "--duration 0" is refused.
        int64_t durationNanoseconds = 0;
        // 0 stands for no benchmark, which is likewise unambiguous because "--benchmark 0" is
        // refused.
        int64_t benchmarkNanoseconds = 0; // accepted with a benchmark: its time and CSV file
        std::string csvFile = {};
    };
    // A video without --fps gets 30 frames per second, and --benchmark without a time gets 10
    // seconds. As that time is optional, "soon" is taken as a bad time, whereas "-3" starts with a
    // dash and is read as the next option. Options that depend on each other may come in either
    // order: --benchmark-csv is accepted before --benchmark but refused alone, so this can only be
    // decided once all arguments are read.
    const Case cases[] = {
        {{"--no-timed-close"}, "", true},
        {{"--render-video", "demo.mp4"}, "", false, "demo.mp4", 30},
        {{"--fps", "10", "--render-video", "out/demo.mkv", "--duration", "2.5"},
         "",
         false,
         "out/demo.mkv",
         10,
         2'500'000'000},
        {{"--render-video", "d.mp4", "--fps", "240", "--no-timed-close", "--duration", "40"},
         "",
         true,
         "d.mp4",
         240,
         40'000'000'000},
        {{"--benchmark"}, "", false, "", 0, 0, 10'000'000'000},
        {{"--benchmark", "2.5", "--benchmark-csv", "times.csv"},
         "",
         false,
         "",
         0,
         0,
         2'500'000'000,
         "times.csv"},
        {{"--benchmark", "--no-timed-close"}, "", true, "", 0, 0, 10'000'000'000},
        {{"--benchmark-csv", "t.csv", "--benchmark", "1"}, "", false, "", 0, 0, 1'000'000'000, "t.csv"},
        {{"--no-timed-close", "--no-timed-close"}, "--no-timed-close is given more than once"},
        {{"--running", "--running"}, "--running is given more than once"},
        {{"--print-actors", "--print-actors"}, "--print-actors is given more than once"},
        {{"--render-video"}, "--render-video needs a file name"},
        {{"--render-video", ""}, "the file name is empty"},
        {{"--render-video", "videos/"}, "\"videos/\" names a folder, not a file"},
        {{"--render-video", "."}, "names a folder"},
        {{"--render-video", "a/.."}, "names a folder"},
        {{"--render-video", "a.mp4", "--render-video", "b.mp4"}, "--render-video is given more than once"},
        {{"--render-video", "a.mp4", "--fps"}, "--fps needs a number"},
        {{"--render-video", "a.mp4", "--fps", "0"}, "\"0\" is not a whole number from 1 to 240"},
        {{"--render-video", "a.mp4", "--fps", "241"}, "is not a whole number"},
        {{"--render-video", "a.mp4", "--fps", "29.97"}, "is not a whole number"},
        {{"--render-video", "a.mp4", "--fps", "+30"}, "is not a whole number"},
        {{"--render-video", "a.mp4", "--fps", "ten"}, "is not a whole number"},
        {{"--render-video", "a.mp4", "--fps", "30", "--fps", "30"}, "--fps is given more than once"},
        {{"--render-video", "a.mp4", "--duration", "0"}, "\"0\" is not a number of seconds above 0"},
        {{"--render-video", "a.mp4", "--duration", "-1"}, "is not a number of seconds"},
        {{"--render-video", "a.mp4", "--duration", "1e3"}, "is not a number of seconds"},
        {{"--render-video", "a.mp4", "--duration"}, "--duration needs a number"},
        {{"--fps", "30"}, "--fps needs --render-video"},
        {{"--duration", "3"}, "--duration needs --render-video"},
        {{"--render-video", "a.mp4", "--no-timed-close"}, "needs --duration"},
        {{"--render-video", "a.mp4", "--benchmark"}, "cannot be combined"},
        {{"--benchmark", "0"}, "\"0\" is not a number of seconds above 0"},
        {{"--benchmark", "soon"}, "\"soon\" is not a number of seconds"},
        {{"--benchmark", "-3"}, "unknown option \"-3\""},
        {{"--benchmark", "--benchmark"}, "--benchmark is given more than once"},
        {{"--benchmark-csv", "t.csv"}, "--benchmark-csv needs --benchmark"},
        {{"--benchmark", "--benchmark-csv"}, "--benchmark-csv needs a file name"},
        {{"--benchmark", "--benchmark-csv", "out/"}, "names a folder"},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        const CommandLineResult result = ParseCommandLine(c.arguments);
        // An accepted row and an empty errorPart must go together, in both directions.
        ASSERT_EQ(result.options.has_value(), c.errorPart.empty()) << result.error;
        if (!c.errorPart.empty())
        {
            EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
            continue;
        }
        // Refers into the result, so it is valid only while that local exists.
        const CommandLineOptions& options = *result.options;
        EXPECT_EQ(options.noTimedClose, c.noTimedClose);
        // Presence is asserted first; the values below are compared only when a video was
        // requested.
        ASSERT_EQ(options.video.has_value(), !c.videoFile.empty());
        if (options.video)
        {
            EXPECT_EQ(options.video->file, c.videoFile);
            EXPECT_EQ(options.video->framesPerSecond, c.framesPerSecond);
            // A missing duration is mapped to 0 to match the table's default.
            EXPECT_EQ(options.video->duration ? options.video->duration->nanoseconds : 0,
                      c.durationNanoseconds);
        }
        // Checks both ways: a benchmark nobody asked for fails just as a missing one does.
        ASSERT_EQ(options.benchmark.has_value(), c.benchmarkNanoseconds != 0);
        if (options.benchmark)
        {
            EXPECT_EQ(options.benchmark->nanoseconds, c.benchmarkNanoseconds);
            // Empty when no CSV file was named, as in the plain "--benchmark" rows.
            EXPECT_EQ(options.benchmark->csvFile, c.csvFile);
        }
    }
}

// --world takes a file name as its value, while --watch stands alone and is accepted with or
// without a world.
TEST(CommandLine, TakesAWorldFileAndTheWatchFlag)
{
    struct Case
    {
        std::vector<std::string> arguments;
        // Needed as a field of its own here, because expected is also empty for an accepted row
        // that names no world.
        bool accepted;
        std::string expected; // accepted: the world file; refused: a part of the message
        bool watch = false;
    };
    // The value of --world may start with a single dash, so "-odd name.xml" is a file name, but
    // "--watch" in the same place is not swallowed as one. A second file name after the value is
    // an unknown option, since there are no positional arguments.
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
        {{"--watch", "--watch"}, false, "--watch is given more than once"},
        {{"--running", "--world", "w.xml"}, false, "--running and --world cannot be combined"},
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
        // For the row with only --watch the missing world becomes "", equal to its expected text.
        EXPECT_EQ(result.options->world.value_or(""), c.expected);
        // Tells a world that was not given from one given with an empty name, which the line above
        // cannot do.
        EXPECT_EQ(result.options->world.has_value(), !c.expected.empty());
        EXPECT_EQ(result.options->watch, c.watch);
    }
    // An empty command line is accepted and leaves watching off.
    EXPECT_FALSE(ParseCommandLine({}).options->watch);
}
// The file name uses the text of the time and not its value, so "10.50" keeps its last zero.
TEST(CommandLine, CaptureFilesAreNamedAfterTheTimeAsGiven)
{
    EXPECT_EQ(FrameCapture::FileName({"2", 2'000'000'000}), "frame_2.png");
    EXPECT_EQ(FrameCapture::FileName({"10.50", 10'500'000'000}), "frame_10.50.png");
    // The options are searched for together with their value placeholders, so a change to a
    // placeholder in the usage text has to be made here too.
    const std::string usage = CommandLineUsage();
    for (const char* option :
         {"--running", "--capture-frames <folder> <t1,t2,...>", "--print-actors", "--world <file>", "--watch",
          "--no-timed-close", "--render-video <file.mp4>", "--fps <n>", "--duration <seconds>",
          "--benchmark [<seconds>]", "--benchmark-csv <file>", "--help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
} // namespace
