#pragma once

#include "engine/CommandLine.h"
#include "events/GameTimerDelta.h"

#include <memory>

class Application;
class Engine;
class FrameBenchmark;
class VideoRecording;
struct ApplicationOptions;

// What the command line asks of a run beyond the demo, from start-up to the exit code: the world kept open
// past the timed close, the run rendered into a video at a fixed time step without a window on the screen,
// or a benchmark of its frames without vertical sync. Each step is called once, in the order below; without
// such options none of them changes anything.
class ToolSession
{
public:
    // Names of files to write are taken as given from the directory the program was started in.
    explicit ToolSession(CommandLineOptions options);
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Before anything of the window system starts: a video's run gets no window on the screen.
    void PrepareProcess() const;
    // In the run folder, with the settings read: the video's file opened, the benchmark's CSV file checked.
    // False after a message on stderr when one cannot be written.
    bool Prepare(const ApplicationOptions& applicationOptions);
    // Before the engine starts: the timed close and the music.
    void Configure(Engine& engine) const;
    // Once the engine runs: the fixed time step and the frames for the video, vertical sync off for the
    // benchmark.
    void Attach(Engine& engine, Application& application);
    // After every frame the engine rendered.
    void OnFrame(Engine& engine, const GameTimerDelta& timer);
    // After the run: the video finished, the benchmark's figures printed and written. The exit code to end
    // with: exitCode, or 1 when what was asked for could not be written.
    int Finish(int exitCode);

private:
    // How much of the run the video shows: its duration, cut by the timed close when that is on.
    int64_t VideoNanoseconds() const;

    CommandLineOptions options;
    std::unique_ptr<VideoRecording> video;
    std::unique_ptr<FrameBenchmark> benchmark;
};
