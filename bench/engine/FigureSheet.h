#pragma once

#include <cstdio>
#include <map>
#include <string>

// Named figures of one run, passed from the run's process to the benchmark that prints them: one line each,
// "bench-figure <name> <value>", among whatever else the program writes to its output.
class FigureSheet
{
public:
    void Set(const std::string& name, double value);
    void SetText(const std::string& name, const std::string& value);

    bool Has(const std::string& name) const { return figures.count(name) != 0; }
    // NaN for a figure the run did not give.
    double Get(const std::string& name) const;
    // Empty for a figure the run did not give.
    std::string GetText(const std::string& name) const;

    void Write(std::FILE* out) const;
    // Takes the figure lines of a run's output and ignores every other line.
    static FigureSheet Read(const std::string& output);

private:
    std::map<std::string, std::string> figures;
};
