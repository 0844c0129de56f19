#pragma once
// The results CSV of a study: one header line naming the columns, then one row
// per orbit in the order of the orbits' numbers, LF line ends, nothing else.
//
// Columns:
//   orbit                      the orbit's number (0, 1, ...)
//   a_km,e,i_deg,node_deg,peri_deg,mean_deg   (Keplerian input), or
//   x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s    (state input), 18 digits
//   hp_km,e0,i0_deg            altitude of pericentre over the model's radius,
//                              eccentricity and inclination of the start's
//                              two-body ellipse (for Keplerian input a(1 - e) - re,
//                              e and i), the axes of the map
//   status                     ok, fit-failed, integration-failed, or the
//                              domain status (not-bound, below-surface, equatorial, ...)
//   fit_iterations,fit_rms_km  of the fit (empty without one)
//   osc_dK_dr_km,osc_dK_R_km,osc_dK_T_km,osc_dK_N_km  for each day K = 1..D:
//                              max |dr|, |R|, |T|, |N| within day K from the first state
//   fit_dK_dr_km,...           the same from the fitted start (empty unless ok)
//   setup                      the settings of the orbit's figures (StudyContext::setup),
//                              ending in "; N orbits (grid H)" or "; N orbits (list H)":
//                              the number of orbits of the study and a 64-bit
//                              hash H of what defines them (OrbitSetIdentity)
//   reason                     why not ok, in words (no commas or quotes), last
// Residuals in km with 17 significant digits, as compare's CSV writes them.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/study/study_orbit_run.hpp"

namespace pramutik {

// The header line (without its LF) for an orbit form and D days.
std::string ResultsHeader(OrbitForm form, int days);

// The row (with its LF) of an orbit's outcome in a study's context.
std::string ResultsRow(const OrbitOutcome& outcome, int days, const StudyContext& context);

// The setup cell of a row (the last but one).
std::string SetupOfRow(const std::string& row);

// A results file as read back: its header and its rows (each line without LF).
struct ResultsTable {
    std::string header;
    std::vector<std::size_t> orbit; // the orbit column of each row
    std::vector<std::string> rows;
    std::size_t completeBytes = 0;  // bytes up to the end of the last complete line
    int cutLine = 0;                // the line number of a last line without its LF, 0 when none
};

// Reads a results file. A last line without its LF (a run killed while it
// wrote) is left out, completeBytes ends before it and cutLine names it.
// Throws pramutik::Error (FileNotOpened) for a file that is no regular file,
// and (MalformedFile with the line) for a header that is
// not ResultsHeader of either orbit form and D >= 1 days, and for a malformed
// row: not as many cells as the header, an orbit number missing, repeated or
// not increasing, a control character, a status that is not a word of
// lower-case letters and hyphens, or a cell of figures that is neither empty
// nor a number.
ResultsTable ReadResultsCsv(const std::string& file);

// The number of orbits N that a setup cell names ("; N orbits (...)" at its
// end); false when it names none.
bool OrbitCountOfSetup(const std::string& setup, std::size_t& count);

// The cells of a line split at commas.
std::vector<std::string> SplitCells(const std::string& line);

// The number of days D of a header; 0 when it names no day columns.
int DaysOfHeader(const std::string& header);

// Joins shard files into the file of a single run: the same header in every
// file, rows sorted by orbit number, every number from 0 to N - 1 once, where
// N is the number of orbits that the setup cells name.
// Throws pramutik::Error naming the file (and the line) for a malformed file or
// row, a file whose last row is cut short (an unfinished shard), a different
// header, settings or grid, an orbit in two files or beyond N, and names the
// orbits that no file holds. Every file is read and checked before `out` is
// written, through a temporary file in its folder renamed in place at the end
// (nothing is left on failure).
void MergeResults(const std::vector<std::string>& shards, const std::string& out);

// Writes the table (header and rows) to `file` by a temporary file renamed in
// place; throws pramutik::Error (FileNotOpened, FileNotRead) when it cannot.
void WriteResultsTable(const ResultsTable& table, const std::string& file);

// The console summary of a results table: the count by status, the orbits
// outside the domain with their reasons, and the best, median and worst orbit
// by the largest |dr| over all days from the fitted start (orbits with status
// ok), with the same figure from the first state beside it.
std::string ResultsSummary(const ResultsTable& table);

} // namespace pramutik
