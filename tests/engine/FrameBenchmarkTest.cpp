/*
 * Feeds benchmarks with invented frame times and checks which frames they take, how they sum them
 * up and what they write. A frame is given as its duration and the running total at its end, both
 * in nanoseconds, so its start is the total minus the duration. That start decides whether the
 * frame lies past the warm-up. Summary, report and file are all drawn from the frames collected by
 * AddFrame.
 */
#include "engine/FrameBenchmark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
TEST(FrameBenchmark, FramesAfterTheWarmUpAreMeasuredUntilTheirTimeIsOver)
{
    FrameBenchmark benchmark(BenchmarkRequest{300'000'000, {}});
    struct Step
    {
        int64_t delta;
        int64_t total;
        bool done;
        size_t measured;
    };
    // The frame that crosses the limit still counts, so a measurement can run over the time asked
    // for: 310 ms here instead of 300 ms.
    const Step steps[] = {
        {900'000'000, 900'000'000, false, 0},   // start-up
        {100'000'000, 1'000'000'000, false, 0}, // started at 0.9 s, within the warm-up
        {100'000'000, 1'100'000'000, false, 1}, // started at 1 s: measured
        {150'000'000, 1'250'000'000, false, 2}, // 250 ms measured
        {60'000'000, 1'310'000'000, true, 3},   // 310 ms: the time is over
        {10'000'000, 1'320'000'000, true, 3},   // later frames are not taken
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(benchmark.AddFrame({step.delta, step.total}), step.done) << step.total;
        EXPECT_EQ(benchmark.IsDone(), step.done) << step.total;
        EXPECT_EQ(benchmark.GetFrameTimes().size(), step.measured) << step.total;
    }
    EXPECT_EQ(benchmark.GetFrameTimes(), (std::vector<int64_t>{100'000'000, 150'000'000, 60'000'000}));
}

TEST(FrameBenchmark, TheSummaryTakesTheNearestRankAndTheReportSaysWhatWasMeasured)
{
    // The durations 1 to 20 ms add up to exactly 210 ms, so the last frame meets the limit and
    // none is refused.
    FrameBenchmark benchmark(BenchmarkRequest{210'000'000, {}});
    // 20 frames of 1 to 20 ms, not in order, after the warm-up.
    int64_t total = FrameBenchmark::kWarmUpNanoseconds;
    for (const int milliseconds : {7, 1, 20, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})
    {
        total += milliseconds * 1'000'000;
        benchmark.AddFrame({milliseconds * 1'000'000, total});
    }
    const FrameBenchmark::Summary summary = benchmark.Summarise();
    EXPECT_EQ(summary.frames, 20u);
    EXPECT_DOUBLE_EQ(summary.seconds, 0.21);
    EXPECT_DOUBLE_EQ(summary.minimum, 1.0);
    // Nearest rank picks a measured value: rank 0.5 * 20 = 10 gives 10 ms, not the 10.5 ms between
    // the middle two, and rank 0.95 * 20 = 19 gives 19 ms.
    EXPECT_DOUBLE_EQ(summary.median, 10.0);
    EXPECT_DOUBLE_EQ(summary.percentile95, 19.0);
    EXPECT_DOUBLE_EQ(summary.maximum, 20.0);
    EXPECT_NEAR(summary.framesPerSecond, 20.0 / 0.21, 1e-9);
    const std::string report = benchmark.Report();
    for (const char* part :
         {"20 frames in 0.21 s after a 1 s warm-up, without vertical sync\n",
          "minimum 1.00, median 10.00, 95th percentile 19.00, maximum 20.00", "frames per second: 95.2"})
        EXPECT_NE(report.find(part), std::string::npos) << part << " in " << report;
    EXPECT_EQ(report.find("ended before"), std::string::npos) << report;

    FrameBenchmark cutShort(BenchmarkRequest{10'000'000'000, {}});
    // Starts at 1.495 s, past the warm-up. Its 0.005 s appear as 0.01 with two decimals.
    cutShort.AddFrame({5'000'000, 1'500'000'000});
    EXPECT_NE(cutShort.Report().find("1 frames in 0.01 s"), std::string::npos) << cutShort.Report();
    EXPECT_NE(cutShort.Report().find("the run ended before the 10.0 s asked for"), std::string::npos);

    FrameBenchmark none(BenchmarkRequest{});
    // Starts at 0, within the warm-up, so the summary and the report have to cope with no frames
    // at all.
    none.AddFrame({500'000'000, 500'000'000});
    EXPECT_NE(none.Report().find("no frame measured"), std::string::npos) << none.Report();
    EXPECT_EQ(none.Summarise().frames, 0u);
}

TEST(FrameBenchmark, TheCsvFileHoldsEveryMeasuredFrameAndAFileThatCannotBeWrittenIsReported)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("skyvale_benchmark_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    FrameBenchmark benchmark(BenchmarkRequest{1'000'000'000, folder / "times.csv"});
    // Starts at exactly 1 s, which already counts as measured. Only 3.5 ms of the requested second
    // are collected, yet the file can be written.
    benchmark.AddFrame({1'000'000, 1'001'000'000});
    benchmark.AddFrame({2'500'000, 1'003'500'000});
    std::string error;
    ASSERT_TRUE(benchmark.WriteCsv(error)) << error;
    std::ifstream file(folder / "times.csv");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "frame,milliseconds\n1,1.000\n2,2.500\n");

    // The parent folder does not exist and is not created, so writing fails and the reason goes
    // into the error text.
    FrameBenchmark nowhere(BenchmarkRequest{1'000'000'000, folder / "missing" / "times.csv"});
    EXPECT_FALSE(nowhere.WriteCsv(error));
    EXPECT_FALSE(error.empty());

    FrameBenchmark withoutFile(BenchmarkRequest{});
    EXPECT_TRUE(withoutFile.WriteCsv(error)) << "no file asked for, nothing to write";
    fs::remove_all(folder);
}
} // namespace
