#pragma once
// What compare shows of a comparison: the per-day table, the CSV of every
// record and the residual plot (PNG drawn by gnuplot).
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "tools/compare/residuals.hpp"

namespace pramutik {

// An output of the report that cannot be made (a file, gnuplot); what() names
// the file.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
//   t_s,osc_zonal_dr_km,...,osc_zonal_N_km,fit_zonal_dr_km,...,fit_zonal_N_km)
// then one row per record with 17 significant digits, LF line ends, nothing
// else; without a converged fit the five fit_ columns are left out. t_s is
// the record's time (s): the results file's own t, for an OEM the elapsed TT
// from its first epoch.
// Throws OutputError when the file cannot be written.
// (with `tesseral` as well: osc_zonal_tesseral_..., fit_zonal_tesseral_...)
// With `epochUtc` (one time tag a record, a trajectory with epochs) a column
// epoch_utc follows t_s: the record's UTC in ISO 8601.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, const Comparison& c,
                       bool zonal = false, bool tesseral = false, std::span<const std::string> epochUtc = {});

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
};

constexpr int PlotWidth = 1280; // px
constexpr int PlotHeight = 960; // px

// A PNG of PlotWidth x PlotHeight px, two panels against elapsed time in days:
// |dr| (km, log scale) from the first state and from the fitted start (and,
// with a correction, the plain orbit's from the first state, grey); R, T, N
// (km, linear) of the fitted start (of the first state when the fit did not
// converge). The title names the orbit, the field, the fit and the correction.
// Made by running gnuplot (pngcairo) on a script and a data file in a private
// temporary folder, removed afterwards.
// Throws OutputError when gnuplot is missing or fails, or the PNG is not one.
void WriteResidualPlot(const std::string& file, std::span<const extended> t, const Comparison& c,
                       const PlotLabels& labels, const Comparison* plain = nullptr);

// Width and height of a PNG file from its IHDR chunk; false when the file is
// no PNG.
bool PngSize(const std::string& file, int& width, int& height);

// Pieces of the plots, for the tools that draw with gnuplot too.
// A gnuplot string in double quotes.
std::string Quoted(const std::string& text);
// A private folder under the system's temporary folder, removed with its
// content when the variable ends; OutputError when it cannot be made.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();
};
// Runs gnuplot on a script file, its messages into the file `log`; returns its
// exit status, -1 when it cannot be run.
int RunGnuplot(const std::string& script, const std::string& log);
// Runs the gnuplot script `gp` (kept in the scratch folder) that writes the PNG
// `file`; throws OutputError when gnuplot is missing or fails (with its
// messages) or the file is no PNG of width x height px.
void DrawWithGnuplot(const ScratchFolder& scratch, const std::string& gp, const std::string& file, int width,
                     int height);

} // namespace pramutik
