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
#include <string>

#include "tools/study/study_results.hpp"

namespace pramutik {

constexpr int MapWidth = 1600;  // px
constexpr int MapHeight = 1200; // px

// Given: the results and a title line (the field and the run's settings).
// Writes a PNG of MapWidth x MapHeight px by gnuplot.
// Notes: throws OutputError (report.hpp) when gnuplot is missing or fails,
// when no orbit has figures, or when the file written is no PNG of that size.
void WriteStudyMap(const ResultsTable& table, const std::string& file, const std::string& title);

} // namespace pramutik
