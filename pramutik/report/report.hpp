#pragma once
// The residual report of a comparison, as compare, propagate and the accuracy
// catalogue show it: the per-day table, the side-by-side table, the CSV of
// every record and the residual plot (PNG drawn by gnuplot).
// Thread safety: the tables work on their arguments alone; the writers create
// the files named (all or none, output_files.hpp) and run gnuplot for the plot.
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/output_files.hpp"

namespace pramutik {

// The console table: per day, max |dr| and max |R|, |T|, |N| (km) from the
// first state and, when the fit converged, from the fitted start; each value
// with 5 significant digits (%.4e), one line per day and a last line over all
// records. `fitLabel` names the fitted start ("fitted over 7 days"). With a
// correction (`plain` given, `correction` its label), the table says so in its
// heading and shows the max |dr| of the plain orbit of each start beside that
// start's four columns.
std::string DailyTable(const Comparison& c, const std::string& fitLabel, const Comparison* plain = nullptr,
                       const std::string& correction = "");

// The CSV of every record: the header
//   t_s,osc_dr_km,osc_R_km,osc_T_km,osc_N_km,fit_dr_km,fit_R_km,fit_T_km,fit_N_km
// (with `zonal`, the residuals of the zonally corrected orbit:
//   t_s,osc_zonal_dr_km,...,osc_zonal_N_km,fit_zonal_dr_km,...,fit_zonal_N_km;
// with `tesseral` as well: osc_zonal_tesseral_..., fit_zonal_tesseral_...)
// then one row per record with 17 significant digits, LF line ends, nothing
// else; without a converged fit the five fit_ columns are left out. t_s is
// the record's time (s): the results file's own t, for an OEM the elapsed TT
// from its first epoch.
// Throws OutputError when the file cannot be written.
// With `epochUtc` (one time tag a record, a trajectory with epochs) a column
// epoch_utc follows t_s: the record's UTC in ISO 8601.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, const Comparison& c,
                       bool zonal = false, bool tesseral = false, std::span<const std::string> epochUtc = {});

// One orbit's columns in the CSV: `infix` names them ("" for the two-centre
// orbit, "zonal_", "zonal_tesseral_"), as osc_<infix>dr_km ... fit_<infix>N_km.
struct CsvOrbit {
    std::string infix;
    const Comparison* c = nullptr;
};

// The CSV of several orbits of the same trajectory: t_s, then for each orbit
// in turn its four osc_ columns and, when its fit converged, its four fit_
// columns; rows as above. Throws OutputError when the file cannot be written.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, std::span<const CsvOrbit> orbits,
                       std::span<const std::string> epochUtc = {});

// The orbits of several comparisons of the same trajectory side by side: per
// day the largest |dr| (km) of each, from the first state and fitted ("-" when
// its fit did not converge), a column pair per orbit under its label, and a
// last line over all records. `labels` and `cs` have the same length (>= 1).
std::string SideBySideTable(const std::vector<std::string>& labels, const std::vector<Comparison>& cs);

// Texts of the plot.
struct PlotLabels {
    std::string orbit;   // the trajectory's object or initial state
    std::string field;   // the force field of the trajectory
    std::string fit;     // how the start was fitted, with "equal weights"
    std::string correction; // the correction of the orbit, empty when none
    // Elapsed days where the fit span ends, marked by a dashed line and
    // labelled; 0: the fit spans the whole trajectory (no mark).
    extended fitEndDays = 0;
};

constexpr int PlotWidth = 1280; // px
constexpr int PlotHeight = 960; // px

// A PNG of PlotWidth x PlotHeight px, two panels against elapsed time in days:
// |dr| (km, log scale) from the first state and from the fitted start (and,
// with a correction, the plain orbit's from the first state, a wide light
// grey line under the others, so that both show where they meet; with
// `zonalOnly`, the zonally corrected orbit's from the first state too, dashed
// over it); R, T,
// N (km, linear) of the fitted start (of the first state when the fit did not
// converge). The title names the orbit, the field, the fit and the correction;
// the key stands below the upper panel, and a fit over the first days only is
// marked where its span ends (labels.fitEndDays), in both panels.
// The colours are those of examples/residuals.py (PlotColours).
// Made by running gnuplot (pngcairo) on a script and a data file in a private
// temporary folder, removed afterwards. No text of the labels or of the file
// name can be evaluated by gnuplot (Quoted).
// Throws OutputError when gnuplot is missing or fails, or the PNG is not a
// whole one (a full disk); a cut PNG is removed.
void WriteResidualPlot(const std::string& file, std::span<const extended> t, const Comparison& c,
                       const PlotLabels& labels, const Comparison* plain = nullptr,
                       const Comparison* zonalOnly = nullptr);

// The colours of the residual curves (hex RGB), shared with
// examples/residuals.py: matplotlib's first colours for the two starts and for
// R, T, N, grey for the plain orbit.
namespace PlotColours {
inline constexpr const char* FirstState = "#1f77b4";
inline constexpr const char* Fitted = "#ff7f0e";
inline constexpr const char* Plain = "#bbbbbb";
inline constexpr const char* ZonalOnly = "#9467bd";
inline constexpr const char* Radial = "#1f77b4";
inline constexpr const char* AlongTrack = "#ff7f0e";
inline constexpr const char* CrossTrack = "#2ca02c";
} // namespace PlotColours

} // namespace pramutik
