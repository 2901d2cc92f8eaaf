/*
 * Stores named figures as text and carries them between processes as prefixed output lines. Write
 * and Read are the two ends of that format, and a round trip works only if names contain no spaces
 * or line breaks.
 */
#include "FigureSheet.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
constexpr const char* kLinePrefix = "bench-figure ";
} // namespace

void FigureSheet::Set(const std::string& name, double value)
{
    char text[64];
    // 17 significant digits are enough for a double to be read back unchanged.
    std::snprintf(text, sizeof(text), "%.17g", value);
    figures[name] = text;
}

void FigureSheet::SetText(const std::string& name, const std::string& value)
{
    // One line per figure: line breaks in a value would end it early.
    std::string flat = value;
    for (char& c : flat)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    figures[name] = flat;
}

double FigureSheet::Get(const std::string& name) const
{
    const auto found = figures.find(name);
    if (found == figures.end())
        return std::nan("");
    char* end = nullptr;
    const double value = std::strtod(found->second.c_str(), &end);
    // If strtod consumed nothing, the text is not a number, and the result is NaN as for an absent
    // figure.
    return end == found->second.c_str() ? std::nan("") : value;
}

std::string FigureSheet::GetText(const std::string& name) const
{
    const auto found = figures.find(name);
    return found == figures.end() ? std::string() : found->second;
}

void FigureSheet::Write(std::FILE* out) const
{
    for (const auto& [name, value] : figures)
        std::fprintf(out, "%s%s %s\n", kLinePrefix, name.c_str(), value.c_str());
    std::fflush(out);
}

FigureSheet FigureSheet::Read(const std::string& output)
{
    FigureSheet sheet;
    std::istringstream lines(output);
    std::string line;
    const std::string prefix = kLinePrefix;
    while (std::getline(lines, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = line.substr(prefix.size());
        // The first space ends the name, so values may contain more: "bench-figure gpu A B" gives
        // "gpu" and "A B".
        const size_t space = rest.find(' ');
        if (space == std::string::npos)
            continue;
        // A repeated name keeps its last value.
        sheet.figures[rest.substr(0, space)] = rest.substr(space + 1);
    }
    return sheet;
}
