/*
 * Shows a job's progress as text, with the remaining time worked out from the average pace since
 * construction. Update builds the line with Format and either redraws it in place or, for a stream
 * that is no terminal, writes it once per tenth. The text last written is kept to skip equal lines
 * and to know how much to blank out.
 */
#include "engine/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <utility>

ProgressBar::ProgressBar(size_t total, std::string unit, std::FILE* stream)
    : total(total), unit(std::move(unit)), stream(stream), terminal(isatty(fileno(stream)) != 0),
      start(std::chrono::steady_clock::now())
{
}

void ProgressBar::Update(size_t done)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string line = Format(done, total, unit, elapsed);
    if (terminal)
    {
        if (line == shown)
            return;
        // Back to the line's start; a shorter line is padded over the longer one before it.
        std::fprintf(stream, "\r%s%s", line.c_str(),
                     std::string(shown.size() > line.size() ? shown.size() - line.size() : 0, ' ').c_str());
        shown = line;
        open = true;
    }
    else
    {
        // 15 of 100 steps give tenth 1, and a job of no steps counts as complete. The empty shown
        // lets the first line through, though its tenth may be 0 like tenthsWritten.
        const size_t tenths = total == 0 ? 10 : std::min<size_t>(done * 10 / total, 10);
        if (!shown.empty() && tenths <= tenthsWritten)
            return;
        std::fprintf(stream, "%s\n", line.c_str());
        shown = line;
        tenthsWritten = tenths;
    }
    std::fflush(stream);
}

void ProgressBar::Finish()
{
    // Set only by drawing on a terminal, so a log gets no blank line and a second call adds none.
    if (open)
        std::fputc('\n', stream);
    open = false;
    std::fflush(stream);
}

std::string ProgressBar::Format(size_t done, size_t total, const std::string& unit, double elapsedSeconds,
                                int barWidth)
{
    const double share =
        total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    // Rounded down: 10 of 40 steps are a share of 0.25, so 7 of 30 places are filled and 25% is
    // shown.
    const int filled = static_cast<int>(share * barWidth);
    std::string line = "[" + std::string(filled, '#') + std::string(barWidth - filled, '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof(percent), "%3d%%", static_cast<int>(share * 100.0));
    line += percent;
    line += "  " + std::to_string(done) + "/" + std::to_string(total) + " " + unit + ", ";
    if (done == 0)
        return line + "--:-- left";
    // 15 of 30 steps in 7 seconds leave 7 / 15 * 15 = 7 seconds. The std::min keeps the unsigned
    // difference from wrapping when done exceeds total.
    const double left =
        elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - std::min(done, total));
    return line + FormatDuration(left) + " left";
}

std::string ProgressBar::FormatDuration(double seconds)
{
    // Negative and non-finite times become 0. For 3723 seconds the parts are 1, 62 % 60 = 2 and 3,
    // giving 1:02:03.
    const long long whole = std::isfinite(seconds) && seconds > 0.0 ? std::llround(seconds) : 0;
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
    return text;
}
