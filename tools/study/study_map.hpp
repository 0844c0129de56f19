#pragma once
// The map of a study: max |dr| (km, log colour scale, one scale for all
// panels) after day 1 and after the last day, from the first state (left) and
// from the fitted start (right), over the two main axes of the orbits.
//
// The axes are the first two of altitude of pericentre (hp_km), eccentricity
// (e0) and inclination (i0_deg) whose values differ between the rows (altitude
// and inclination when fewer differ). Where other axes vary too, a cell shows
// the largest value of its orbits. When the rows fill a rectilinear grid of
// these values, the cells are drawn as an image over the grid's indices with
// the values as tic labels; otherwise each orbit as a filled square. Orbits
// without figures (outside the domain, failed fits) leave their cells empty.
//
// No text of an input reaches gnuplot where it could be evaluated: gnuplot
// writes the PNG into a private temporary folder, so the map's file name never
// enters the script, and the title (which may hold text from a results file)
// enters it only as single-quoted strings, in which gnuplot substitutes
// nothing (no backquotes, no macros), with every control character shown as
// '?' and each line a string of its own.
#include <string>

#include "tools/study/study_results.hpp"

namespace pramutik {

constexpr int MapWidth = 1600;  // px
constexpr int MapHeight = 1200; // px

// The gnuplot script of a map and the data file it plots.
struct StudyMapPlot {
    std::string script;
    std::string data;
};

// Given: the results, the title (lines separated by LF), and the names of the
// data file and of the PNG that the script is to use (written into the script
// as Quoted of pramutik/output/gnuplot.hpp makes them). Returned: the script and the data.
// Notes: throws OutputError when no orbit has figures.
StudyMapPlot MakeStudyMapPlot(const ResultsTable& table, const std::string& title, const std::string& dataFile,
                              const std::string& pngFile);

// Given: the results and a title line (the field and the run's settings).
// Writes a PNG of MapWidth x MapHeight px by gnuplot.
// Notes: throws OutputError (pramutik/output/output_files.hpp) when the
// temporary folder cannot be made, gnuplot is missing or fails, no orbit has
// figures, the PNG that gnuplot wrote is not whole (PngComplete) or not of that
// size, or when it cannot be written to `file`. The file is written as a
// pending output (PendingOutputs: beside `file` and renamed over it, a link's
// target replaced and the link kept, a device or pipe written into). Nothing
// of the PNG is left behind on failure.
void WriteStudyMap(const ResultsTable& table, const std::string& file, const std::string& title);

} // namespace pramutik
