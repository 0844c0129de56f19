#pragma once
// What compare shows of a comparison: the per-day table, the CSV of every
// record and the residual plot (PNG drawn by gnuplot).
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/fit/residuals.hpp"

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
};

constexpr int PlotWidth = 1280; // px
constexpr int PlotHeight = 960; // px

// A PNG of PlotWidth x PlotHeight px, two panels against elapsed time in days:
// |dr| (km, log scale) from the first state and from the fitted start (and,
// with a correction, the plain orbit's from the first state, a wide light
// grey line under the others, so that both show where they meet; with
// `zonalOnly`, the zonally corrected orbit's from the first state too); R, T,
// N (km, linear) of the fitted start (of the first state when the fit did not
// converge). The title names the orbit, the field, the fit and the correction.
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

// Width and height of a PNG file from its IHDR chunk; false when the file is
// no PNG.
bool PngSize(const std::string& file, int& width, int& height);

// True when the file is a whole PNG: the signature, IHDR first, every chunk's
// length within the file and its CRC right, IEND last and nothing after it.
// A PNG cut by a full disk fails here while PngSize still reads its size.
bool PngComplete(const std::string& file);

// Pieces of the plots, for the tools that draw with gnuplot too.
// A gnuplot string constant that gnuplot takes as it stands: runs of
// characters in single quotes (where gnuplot substitutes no `command`, no
// @macro and no escape), each line end and each single quote a double-quoted
// constant of its own ("\n", "'"), joined by '.', the whole in parentheses
// when there is more than one piece. Other control characters become '?'. Safe for any text from an input or a file name, in any place of
// a script where a string stands (set output, title, plot file names).
std::string Quoted(const std::string& text);
// A private folder under the system's temporary folder ($TMPDIR, else /tmp),
// removed with its content when the variable ends; OutputError when it cannot
// be made (also when TMPDIR names a missing folder).
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder();
    ~ScratchFolder();
};
// Runs gnuplot on a script file, its messages into the file `log`; returns its
// exit status (128 + N when signal N ended it), -1 when it cannot be run.
int RunGnuplot(const std::string& script, const std::string& log);
// Runs the gnuplot script `gp` (kept in the scratch folder) that writes the PNG
// `file`; throws OutputError when gnuplot is missing or fails (with its
// messages) or the file is no whole PNG of width x height px (PngComplete), and
// then removes it when it is a regular file.
void DrawWithGnuplot(const ScratchFolder& scratch, const std::string& gp, const std::string& file, int width,
                     int height);

// Output files written under temporary names and put in place together once
// everything has worked, so that a failed run leaves no output behind.
// Add gives the name to write an output under: next to the file the final
// name stands for (ResolvedPath: a link's target, so that the link stays), or
// in a private folder when that file is a device or a pipe, or one of the
// process's open files (/dev/stdout, /dev/fd/N, /proc/self/fd/N). Commit
// first writes those into their device, pipe or open file (through its
// descriptor, so that it keeps its place) (OutputError "cannot write" when
// that fails, as on /dev/full), then renames the others over their files; when one
// rename fails, the outputs already renamed are taken back (a file that was
// there before is restored from a hard link kept until the end). The
// temporaries not committed are removed when the object ends.
class PendingOutputs {
  public:
    // Throws OutputError when `final` is empty or names a folder.
    std::string Add(const std::string& final);
    void Commit();
    PendingOutputs() = default;
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;
    ~PendingOutputs();

  private:
    struct Output {
        std::string temporary, target, shown; // shown: the name as given
        bool device = false;                  // written into, not renamed over
        int descriptor = -1;                  // of an open file of the process
    };
    std::vector<Output> outputs_;
    std::unique_ptr<ScratchFolder> scratch_; // for the outputs into devices
};

} // namespace pramutik
