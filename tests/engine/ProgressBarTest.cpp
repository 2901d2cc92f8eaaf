/*
 * Checks the text of a progress line and the moments at which one is written. Formatting is tested
 * with fixed counts and times, the output by writing to a temporary file and reading its lines
 * back.
 */
#include "engine/ProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
TEST(ProgressBar, TheLineShowsTheBarTheShareTheStepsAndTheTimeLeftAtThePaceSoFar)
{
    struct Case
    {
        size_t done;
        size_t total;
        double elapsed;
        std::string line;
    };
    // The time left is the time per finished step times the steps to go: 0.125 s for 1 of 1020
    // gives 0.125 * 1019 = 127.4 s, or 2:07. Without a finished step there is no pace to go by. A
    // count beyond the total is printed as it is, but bar and share stop at 100%.
    const Case cases[] = {
        {0, 30, 0.0, "[----------]   0%  0/30 frames, --:-- left"},
        {15, 30, 7.0, "[#####-----]  50%  15/30 frames, 0:07 left"},
        {1, 1020, 0.125, "[----------]   0%  1/1020 frames, 2:07 left"},
        {30, 30, 12.0, "[##########] 100%  30/30 frames, 0:00 left"},
        {40, 30, 12.0, "[##########] 100%  40/30 frames, 0:00 left"},
        {3, 0, 1.0, "[##########] 100%  3/0 frames, 0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBar::Format(c.done, c.total, "frames", c.elapsed, 10), c.line)
            << c.done << "/" << c.total;
}

TEST(ProgressBar, DurationsReadAsMinutesAndSecondsOrHours)
{
    // Seconds are rounded before they are split, so 59.6 carries over into 1:00.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"},       {7.4, "0:07"},  {59.6, "1:00"},         {754.0, "12:34"},
        {3723.0, "1:02:03"}, {-5.0, "0:00"}, {std::nan(""), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ProgressBar::FormatDuration(seconds), text) << seconds;
}

TEST(ProgressBar, AStreamThatIsNoTerminalGetsALineAtEveryTenthOnly)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ProgressBar bar(20, "frames", stream);
    for (size_t done = 0; done <= 20; ++done)
        bar.Update(done);
    // Neither the repeated last count nor Finish may add a twelfth line.
    bar.Update(20);
    bar.Finish();
    std::rewind(stream);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof(line), stream))
        lines.push_back(line);
    std::fclose(stream);
    ASSERT_EQ(lines.size(), 11u) << "the start and each tenth, nothing redrawn";
    EXPECT_NE(lines.front().find("0/20 frames"), std::string::npos) << lines.front();
    EXPECT_NE(lines[5].find("10/20 frames"), std::string::npos) << lines[5];
    EXPECT_NE(lines.back().find("20/20 frames"), std::string::npos) << lines.back();
    for (const std::string& text : lines)
        EXPECT_EQ(text.find('\r'), std::string::npos) << "no carriage returns in a log";
}
} // namespace
