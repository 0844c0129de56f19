// The compare program: reads the trajectory and the model, compares both
// starts, prints the fit and the table, and writes the CSV and the plot under
// temporary names that become the real ones only when everything has worked.
#include "tools/compare/compare_tool.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/fit/orbit_constants.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/installed_data.hpp"
#include "pramutik/base/version.hpp"
#include "pramutik/report/report.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/output/file_names.hpp"
#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/output_files.hpp"
#include "pramutik/trajectory/earth_orientation.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "pramutik/theory/theory.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"
#include "tools/common/command_line.hpp"

namespace pramutik {

namespace {

namespace fs = std::filesystem;

// The theory's settings of the command line.
TheorySettings TheoryOf(const CompareOptions& o) {
    // The correction settings are the base, and the fields below are laid over them. The fit and
    // the reported residuals have separate precisions: --fit-precision is stored in
    // o.corrections.precision, --precision in o.precision, which becomes residualPrecision here.
    TheorySettings s = TheorySettingsOf(o.corrections);
    s.greenwichGiven = o.greenwichGiven;
    s.residualPrecision = o.precision;
    s.threads = o.threads;
    s.forces = o.forces;
    return s;
}

// The same settings without the forces (the plain orbit and the zonal one
// beside the orbit asked for).
TheorySettings Gravity(TheorySettings s, Corrections corrections) {
    // s is a copy, so the settings of the orbit asked for stay as they are.
    s.forces.forces = ForceSelection{};
    // The estimate flags go together with the forces: an orbit without radiation pressure or drag
    // must not have their parameters estimated.
    s.forces.estimateCrAm = s.forces.estimateCdAm = false;
    return WithCorrections(s, corrections);
}


// The estimated parameters, each with its formal sigma and largest
// correlation, or why it was refused.
void PrintParameters(const TheorySettings& s, const FitResult& fit) {
    for (const std::string& line : EstimatedParameterLines(s, fit)) std::printf("fit: %s\n", line.c_str());
}

std::string Days(extended seconds) {
    char text[32];
    // Six significant digits without trailing zeros: 604800 s gives "7", 129600 s gives "1.5". The
    // L in the format requires extended to be long double.
    std::snprintf(text, sizeof text, "%.6Lg", seconds / 86400.0L);
    return text;
}

// The span the fit saw: all of the file when --fit-days reaches past its end.
std::string FitLabel(const CompareOptions& o, const Trajectory& tr) {
    // Needs at least one record, as front() and back() are taken unchecked.
    const extended span = tr.t.back() - tr.t.front();
    // A fitDays of 0 stands for no limit. For a file of 7 days, 3 gives "fitted over the first 3
    // days", while 10 gives "fitted over all 7 days, as --fit-days 10 reaches past the end".
    if (o.fitDays > 0 && o.fitDays * 86400.0L <= span) return "fitted over the first " + Days(o.fitDays * 86400.0L) + " days";
    return "fitted over all " + Days(span) + " days" +
           (o.fitDays > 0 ? ", as --fit-days " + Days(o.fitDays * 86400.0L) + " reaches past the end" : "");
}

void PrintIteration(const FitIteration& it) {
    // Iteration 0 is the state before any step, so there is no change or lambda to print for it.
    if (it.iteration == 0)
        std::printf("fit: iteration  0: rms %.10Le km (the first state)\n", it.rms);
    else
        std::printf("fit: iteration %2d: rms %.10Le km, Gauss-Newton change %.3Le km, lambda %.3Le, %d orbits\n",
                    it.iteration, it.rms, it.gaussNewton, it.lambda, it.evaluations);
    // A fit can take long, and output to a pipe or file is buffered in blocks; the flush lets a
    // reader follow the iterations as they come.
    std::fflush(stdout);
}

void PrintTrajectory(const Trajectory& tr) {
    // A format that is neither OEM nor SP3 is named a results file, so a new TrajectoryFormat
    // needs its own case here.
    const char* kind = tr.format == TrajectoryFormat::Oem   ? "CCSDS OEM"
                       : tr.format == TrajectoryFormat::Sp3 ? "SP3"
                                                            : "results file";
    std::printf("compare: %s (%s): %zu records, t = %.10Lg s to %.10Lg s (%s days)\n", tr.file.c_str(), kind,
                tr.t.size(), tr.t.front(), tr.t.back(), Days(tr.t.back() - tr.t.front()).c_str());
    if (tr.format == TrajectoryFormat::Sp3)
        std::printf("compare: satellite %s, %s time, first epoch %s; Earth-fixed states turned into the GCRS, then "
                    "into the true equator and equinox of the first epoch (TT)\n",
                    tr.objectName.c_str(), tr.timeSystem.c_str(), tr.firstEpoch.c_str());
    if (tr.format == TrajectoryFormat::Oem)
        std::printf("compare: REF_FRAME %s, TIME_SYSTEM %s, first epoch %s%s\n", tr.frame.c_str(),
                    tr.timeSystem.c_str(), tr.firstEpoch.c_str(),
                    tr.frame == ModelFrameName ? " (the model's frame, not rotated)"
                                               : "; rotated into the true equator and equinox of the first epoch (TT)");
    for (const std::string& note : tr.notes) std::printf("compare: note: %s\n", note.c_str());
    // A non-empty text marks a trajectory that broke off. That is a warning and no error: the
    // records up to the stop are still compared.
    if (!tr.incomplete.empty()) {
        // Standard output is buffered and standard error is not; the flush puts the warning after
        // the lines already printed when both go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "compare: warning: %s:%ld: the trajectory is incomplete (%s); compared up to its stop\n",
                     tr.file.c_str(), tr.incompleteLine, tr.incomplete.c_str());
    }
}

// The Earth's orientation at the first record, into the settings; prints it.
void SetEarthOrientation(const Trajectory& tr, TheorySettings& s) {
    // Writes to the settings it is given, so it has to run before the tesseral correction is made
    // from them.
    const EarthOrientation earth = OrientToTrajectory(tr, s);
    std::printf("compare: Earth orientation at the first record: Greenwich angle %.10Lg deg, from %s; "
                "rotation %.10Lg rad/s\n",
                earth.greenwichDeg, earth.source.c_str(), TesseralSettings{}.earthRate);
}

// The tesseral correction of the first record, made once for every orbit of the run.
std::shared_ptr<const TesseralCorrection> FirstTesseral(const GravityModel& model, const Trajectory& tr,
                                                       const TheorySettings& s) {
    // Takes the time, position and velocity of the first record as the start. The result is shared
    // and constant, and Run hands it on to the fit of the orbit asked for.
    const std::shared_ptr<const TesseralCorrection> first =
        FirstTesseralCorrection(model, s, StartState{tr.t.front(), tr.r.front(), tr.v.front()});
    const TesseralCorrection& tc = *first;
    std::printf("tesseral correction: degree and order %d, %zu of %zu terms kept (amplitude >= %.3g km), "
                "%d samples in L, set-up %.3f s on %d thread%s\n",
                s.degree, tc.terms.size(), tc.candidates, s.tesseralTolerance, tc.samples,
                tc.setupSeconds, tc.threads, tc.threads == 1 ? "" : "s");
    return first;
}

// The comparisons of one run: the orbit asked for, the plain orbit beside a
// corrected one, the zonally corrected one beside both corrections; the
// seconds of the first one's comparison and of the plain one's.
struct Comparisons {
    // plain and zonal stay default-built when their orbit is not asked for. Whoever reads them
    // must first test the condition under which CompareOrbits fills them: a correction or force
    // for plain, --side-by-side for zonal.
    Comparison c, plain, zonal;
    double seconds = 0, plainSeconds = 0;
};

// The theory against the trajectory, and with a correction the plain orbit
// the same way (and the zonal one for the orbits side by side): every orbit
// fitted before any residuals are formed, so that none's residuals are held
// while another is fitted. A first state outside the orbit's domain is named
// by its line in the file.
Comparisons CompareOrbits(const CompareOptions& o, const GravityModel& model, const TheorySettings& s,
                          const Trajectory& tr, const std::shared_ptr<const TesseralCorrection>& kept) {
    using Clock = std::chrono::steady_clock;
    // Measures elapsed time on the steady clock, which a change of the system's time does not
    // disturb.
    const auto Since = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    Comparisons r;
    try {
        auto started = Clock::now();
        // Only this fit gets the ready-made tesseral correction, null without one, and only this
        // fit reports its iterations; the fits beside it run silently.
        FittedComparison c = FitTheoryComparison(model, s, tr.t, tr.r, tr.v, o.fitDays, kept, PrintIteration);
        r.seconds = Since(started);
        std::optional<FittedComparison> plain, zonal;
        // Run works out the same condition as its flag zonal, by which PrintFits and the tables
        // decide whether to read r.plain. The two have to change together.
        if (s.corrections != Corrections::none || s.forces.Any()) {
            started = Clock::now();
            // Uses the same records and the same --fit-days as the first fit, so that the two
            // orbits differ by their corrections alone.
            plain = FitTheoryComparison(model, Gravity(s, Corrections::none), tr.t, tr.r, tr.v, o.fitDays);
            r.plainSeconds = Since(started);
        }
        // ParseCompareOptions admits --side-by-side only with both gravity corrections, so the
        // plain orbit has been made as well whenever this one is.
        if (o.sideBySide)
            zonal = FitTheoryComparison(model, Gravity(s, Corrections::zonal), tr.t, tr.r, tr.v, o.fitDays);
        // The clock starts anew, so the fits of the other orbits do not count in r.seconds: it is
        // the first orbit's fit plus its residuals.
        started = Clock::now();
        // The fitted comparison is moved from and must not be used after this line.
        r.c = FinishComparison(std::move(c));
        r.seconds += Since(started);
        if (plain) {
            started = Clock::now();
            r.plain = FinishComparison(std::move(*plain));
            r.plainSeconds += Since(started);
        }
        // No time is kept for the zonal orbit, as the report does not print one.
        if (zonal) r.zonal = FinishComparison(std::move(*zonal));
    } catch (const Error& e) {
        // A domain error is thrown again with the trajectory file and the line of its first
        // record, so that the user can find the state at fault. Other errors pass on unchanged.
        if (IsOutsideDomain(e.code()))
            throw Error(e.code(), "the first state is outside the intermediate orbit's domain (" +
                                      std::string(ErrorCodeName(e.code())) + "): " + e.message(),
                        tr.file, static_cast<int>(tr.line.front()));
        throw;
    }
    return r;
}

// The fit's lines of the report: how it ended, its rms, how far the start
// moved, and the fitted start; with a correction, the plain orbit's fit.
void PrintFits(const Comparisons& r, bool zonal) {
    // All of this describes the orbit asked for; the plain orbit's fit follows at the end.
    const FitResult& fit = r.c.fit;
    if (fit.converged()) {
        // Sums of the squared differences between the fitted and the first start; the roots are
        // taken when printing. A move of 0.003, 0.004 and 0 km gives 0.005 km.
        extended dr = 0, dv = 0;
        for (int j = 0; j < 3; ++j) {
            dr += (fit.start.r[j] - r.c.first.r[j]) * (fit.start.r[j] - r.c.first.r[j]);
            dv += (fit.start.v[j] - r.c.first.v[j]) * (fit.start.v[j] - r.c.first.v[j]);
        }
        std::printf("fit: converged after %d iterations (%d orbits, %.3f s): rms %.10Le km (first state %.10Le km); "
                    "the next Gauss-Newton step would move the positions by %.3Le km rms; "
                    "start moved by %.6Le km and %.6Le km/s\n",
                    fit.iterations, fit.evaluations, r.seconds, fit.rms, fit.rmsFirst, fit.gaussNewton, std::sqrt(dr),
                    std::sqrt(dv));
        // The fit can stop at the rounding level in two ways, each with its own figure. A relative
        // change of the sum of squares of at most 1e-8 over the last two iterations is quoted as
        // such; otherwise the text gives the fall that was still possible.
        if (fit.status == FitStatus::ConvergedAtRounding && fit.sumChange <= 1e-8L)
            std::printf("fit: converged at the rounding level of the Jacobian: the sum of squares fell by %.3Le of "
                        "itself over the last two iterations\n",
                        fit.sumChange);
        else if (fit.status == FitStatus::ConvergedAtRounding)
            std::printf("fit: converged at the rounding level of the Jacobian: no step lowers the sum of squares, and "
                        "the Gauss-Newton step could lower it by at most %.3Le of itself\n",
                        fit.possibleFall);
        // The fitted start is printed with 20 significant digits, far more than the rms, so that
        // the orbit can be started again closely from the report.
        std::printf("fit: start r = %.19Le %.19Le %.19Le km\n", fit.start.r[0], fit.start.r[1], fit.start.r[2]);
        std::printf("fit: start v = %.19Le %.19Le %.19Le km/s\n", fit.start.v[0], fit.start.v[1], fit.start.v[2]);
    } else {
        // Takes the rms from the last entry of the history, which must therefore hold at least one
        // iteration.
        std::printf("fit: did not converge (%s: %s) after %d iterations, rms %.10Le km; no fitted columns are written\n",
                    FitStatusName(fit.status), fit.failure.c_str(), fit.iterations, fit.history.back().rms);
    }
    // Without a correction or force r.plain was not filled, and there is nothing more to report.
    if (!zonal) return;
    if (r.plain.fit.converged())
        std::printf("fit of the plain orbit: converged after %d iterations (%.3f s): rms %.10Le km (first state "
                    "%.10Le km)\n",
                    r.plain.fit.iterations, r.plainSeconds, r.plain.fit.rms, r.plain.fit.rmsFirst);
    else
        std::printf("fit of the plain orbit: did not converge (%s: %s)\n", FitStatusName(r.plain.fit.status),
                    r.plain.fit.failure.c_str());
}

// The plot's title lines: the orbit and file, the force model, the fit, the correction.
PlotLabels LabelsOf(const CompareOptions& o, const Trajectory& tr, const FitResult& fit, const std::string& correction) {
    // The number of records the fit used, not the number in the file; the label quotes it, and the
    // comparison below tells whether any were left out.
    const std::size_t n = RecordsWithinDays(tr.t, o.fitDays);
    PlotLabels labels;
    labels.orbit = (tr.objectName.empty() ? "" : tr.objectName + "; ") + "file " + tr.file;
    labels.field =
        tr.forceModel.empty() ? "force model: not stated in the trajectory file" : "force model: " + tr.forceModel;
    // snprintf cuts a text longer than the buffer, so a long failure message is shortened in the
    // plot's title instead of running past the end.
    char fitText[256];
    if (fit.converged())
        std::snprintf(fitText, sizeof fitText,
                      "fitted start: least squares over %zu records (%s), equal weights, rms %.4Lg km", n,
                      FitLabel(o, tr).c_str(), fit.rms);
    else
        std::snprintf(fitText, sizeof fitText, "fit over %zu records did not converge (%s)", n, fit.failure.c_str());
    labels.fit = fitText;
    labels.correction = correction;
    // Set only when records lie beyond the fitted days. When the fit covers all of them the field
    // keeps its default.
    if (o.fitDays > 0 && n < tr.t.size()) labels.fitEndDays = o.fitDays;
    return labels;
}

// The CSV and the plot, put in place together once the report has reached
// standard output.
void WriteCompareOutputs(const CompareOptions& o, const Trajectory& tr, const Comparisons& r,
                         Corrections corrections, const std::string& correction) {
    // Looks at the gravity corrections alone, whereas the flag of the same name in Run also counts
    // the forces.
    const bool zonal = corrections != Corrections::none;
    const bool tesseral = corrections == Corrections::zonalTesseral;
    // Collects the files written below; none takes its final name before Commit. An exception on
    // the way leaves this function without reaching that call.
    PendingOutputs outputs;
    if (!o.csvFile.empty()) {
        // The infix goes into the column names: with both corrections a column is named
        // osc_zonal_tesseral_..., with the zonal one osc_zonal_..., and without a gravity
        // correction osc_....
        const std::string infix = tesseral ? "zonal_tesseral_" : zonal ? "zonal_" : "";
        std::vector<CsvOrbit> orbits;
        // Side by side the columns run from the plain orbit to the zonal one, and the orbit asked
        // for comes last. The list holds pointers into r, which outlives the writing.
        if (o.sideBySide) orbits = {{"", &r.plain}, {"zonal_", &r.zonal}};
        orbits.push_back({infix, &r.c});
        // One UTC text per record for the epoch column.
        const std::vector<std::string> epochUtc = UtcTimeTags(tr);
        WriteOutput(outputs, o.csvFile, [&](const std::string& file) { WriteResidualsCsv(file, tr.t, orbits, epochUtc); });
    }
    if (!o.plotFile.empty()) {
        const PlotLabels labels = LabelsOf(o, tr, r.c.fit, correction);
        WriteOutput(outputs, o.plotFile, [&](const std::string& file) {
            // A null pointer stands for an orbit that the plot is not to show, so that a
            // default-built comparison is not passed on as if it held data.
            WriteResidualPlot(file, tr.t, r.c, labels, zonal ? &r.plain : nullptr, o.sideBySide ? &r.zonal : nullptr);
        });
    }
    // The report must have reached its reader before the outputs are put in place.
    CheckStandardOutput();
    // The files get their names together at this point, after the CSV and the plot have both been
    // written. A failure in the plot therefore does not leave a new CSV in place.
    outputs.Commit();
    // Printed after Commit, so the line is true when it appears. The check at the end covers these
    // last lines, which the earlier one could not see.
    if (!o.csvFile.empty()) std::printf("compare: wrote %s (%zu records)\n", o.csvFile.c_str(), tr.t.size());
    if (!o.plotFile.empty())
        std::printf("compare: wrote %s (PNG, %d x %d px)\n", o.plotFile.c_str(), PlotWidth, PlotHeight);
    CheckStandardOutput();
}

int Run(const CompareOptions& o) {
    // The settings are completed step by step: the forces' epoch and the Earth's orientation need
    // the trajectory and are filled in once it has been read. Errors on the way are thrown and end
    // in RunCompareTool.
    TheorySettings s = TheoryOf(o);
    const GravityModel model = ReadTheoryModel(o.modelFile, s);
    const OrbitConstants constants = ConstantsOf(model);
    // True for any correction beyond the two-centre orbit, forces included. It decides whether the
    // plain orbit is shown and whether its fit counts for the exit status.
    const bool zonal = s.corrections != Corrections::none || s.forces.Any();
    std::string correction = CorrectionLabel(s.corrections, s.degree);
    // Extends the label by the forces. With --corrections moon there is no gravity correction to
    // name, so the text begins with "the two-centre orbit" instead.
    if (s.forces.Any())
        correction = (s.corrections == Corrections::none ? std::string("the two-centre orbit") : correction) +
                     " and the first-order correction for " + ForceNames(s.forces.forces);
    // The first operand and the later ones become one list again, in the order given.
    std::vector<std::string> files = {o.trajectoryFile};
    files.insert(files.end(), o.laterTrajectoryFiles.begin(), o.laterTrajectoryFiles.end());
    const Trajectory tr = ReadTrajectoryFiles(files, o.satellite, o.eopFile);
    PrintTrajectory(tr);
    std::printf("compare: model %s: mu = %.15Lg km**3/s**2, re = %.15Lg km, c = %.15Lg km, sigma = %.15Lg\n",
                DataFileLabel(o.modelFile, o.modelDefaulted).c_str(), constants.mu, constants.re, constants.c,
                constants.sigma);
    if (s.forces.Any()) {
        // The positions of the Moon and the Sun depend on the real date, so the epoch has to be in
        // the settings before any orbit with forces is made.
        SetForceEpoch(tr, s);
        // The table is held by a shared pointer, so copies of the settings, such as those Gravity
        // makes, refer to one table. Without --eop the pointer is left as it was.
        if (!o.eopFile.empty()) s.forces.eop = std::make_shared<const EopTable>(ReadEopTable(o.eopFile));
        std::printf("compare: forces to first order: %s (Cr A/m %.6Lg, Cd A/m %.6Lg m**2/kg, density x %.6Lg, "
                    "bulge exponent %d), made along each orbit over the span; the Earth %s\n",
                    ForceNames(s.forces.forces).c_str(), s.forces.crAm, s.forces.cdAm,
                    s.forces.atmosphere.densityScale, s.forces.atmosphere.exponent,
                    o.eopFile.empty() ? "with UT1 = UTC and no polar motion" : ("from " + o.eopFile).c_str());
    }
    // Stays null unless the tesseral correction is asked for; CompareOrbits passes it on either
    // way.
    std::shared_ptr<const TesseralCorrection> kept;
    if (s.corrections == Corrections::zonalTesseral) {
        // The orientation comes first: the tesseral terms turn with the Earth, and FirstTesseral
        // reads the Greenwich angle from s.
        SetEarthOrientation(tr, s);
        kept = FirstTesseral(model, tr, s);
    }
    if (zonal)
        std::printf("compare: %s; for both starts (the fitted start is fitted with the corrected frequencies); "
                    "the plain orbit beside it\n",
                    correction.c_str());
    // Printed before the fit starts, so that the iteration lines that follow have their
    // explanation above them.
    std::printf("fit: the six start parameters (position and velocity at t = %.10Lg s) to the positions of %zu "
                "records (%s), equal weights; Jacobian by central differences on the fast path, interpolated in "
                "the orbit's phase\n",
                tr.t.front(), RecordsWithinDays(tr.t, o.fitDays), FitLabel(o, tr).c_str());
    Comparisons r = CompareOrbits(o, model, s, tr, kept);
    PrintFits(r, zonal);
    PrintParameters(s, r.c.fit);
    // The null pointer leaves the plain orbit out of the table when there is no correction to set
    // it beside.
    std::fputs(DailyTable(r.c, FitLabel(o, tr), zonal ? &r.plain : nullptr, correction).c_str(), stdout);
    if (o.sideBySide) {
        // The three orbits side by side.
        std::fputs(SideBySideTable({"two-centre orbit", "zonal correction", "zonal and tesseral corrections"},
                                   {r.plain, r.zonal, r.c})
                       .c_str(),
                   stdout);
    }
    // Comes after the whole report, since the outputs are put in place only once that report has
    // reached standard output.
    WriteCompareOutputs(o, tr, r, s.corrections, correction);
    // A fit that did not converge is reported above; its exit status says so.
    const bool plainFailed = zonal && !r.plain.fit.converged();
    // Status 3 does not undo the outputs: they have been written by now and hold the comparison
    // from the first state.
    return r.c.fit.converged() && !plainFailed ? 0 : 3;
}

} // namespace

namespace {

// compare's options; --zonal-correction and --tesseral-correction are the
// aliases they were before --corrections (zonal, zonal+tesseral).
const std::vector<OptionForm>& CompareGrammar() {
    // Built at the first call and not at program start. HelpOption and the others are defined in
    // another source file, and the order in which constants of different files are initialised is
    // not fixed; by the first call they all exist.
    static const std::vector<OptionForm> grammar = {
        HelpOption, VersionOption, ModelOption, ThreadsOption, CorrectionsOption,
        {"--fit-days", 1}, {"--csv", 1}, {"--plot", 1}, {"--precision", 1}, {"--fit-precision", 1},
        {"--zonal-correction", 0}, {"--tesseral-correction", 0}, {"--side-by-side", 0}, {"--greenwich", 1},
        {"--tesseral-tolerance", 1}, {"--degree", 1},
        {"--satellite", 1}, {"--eop", 1}, // real orbits in: SP3 files
    };
    // The force options come after compare's own. Being static, the table outlives every parse,
    // and the reference returned stays valid.
    static const std::vector<OptionForm> withForces = WithForceOptions(grammar);
    return withForces;
}

} // namespace

// Works in two stages. The loop reads each option by itself, in the order given, so a later one
// overrides an earlier one. The checks after it compare options with each other and need the final
// values, so that their order on the command line does not matter. At the first problem it returns
// false with a message, and o may then be partly filled.
bool ParseCompareOptions(const std::vector<std::string>& args, CompareOptions& o, std::string& message) {
    ParsedLine line;
    if (!ParseCommandLine(CompareGrammar(), args, line, message)) return false;
    bool modelGiven = false;
    for (const GivenOption& given : line.options) {
        const std::string& a = given.name;
        // Flags carry no values and give an empty v; the options of this grammar that take a value
        // take exactly one.
        const std::string v = given.values.empty() ? std::string() : given.values.front();
        // Returns at once, before the checks that would ask for a trajectory. A wrong value in an
        // option before --help is still reported, and so is an unknown option anywhere, as the
        // parse comes first.
        if (a == "--help") {
            o.help = true;
            return true;
        } else if (a == "--version") {
            o.version = true;
            return true;
        } else if (a == "--model") {
            o.modelFile = v;
            // Remembered because o.modelFile already holds a default name, which cannot be told
            // from one that was typed.
            modelGiven = true;
        } else if (a == "--fit-days") {
            if (!ReadPositiveNumber(v, o.fitDays)) {
                message = "--fit-days needs a positive number of days, not '" + v + "'";
                return false;
            }
        } else if (a == "--csv") {
            o.csvFile = v;
        } else if (a == "--plot") {
            o.plotFile = v;
        } else if (a == "--threads") {
            if (!ReadThreads(v, o.threads, message)) return false;
            // The tesseral set-up reads its count from the correction settings, the fit and the
            // residuals from o.threads, so both must be set.
            o.corrections.threads = static_cast<int>(o.threads);
        } else if (a == "--precision" || a == "--fit-precision") {
            // One branch serves both options: p refers to the setting that the name selects, and a
            // refused word leaves it unchanged.
            Precision& p = a == "--precision" ? o.precision : o.corrections.precision;
            if (v == "fast")
                p = Precision::fast;
            else if (v == "extended")
                p = Precision::extended;
            else {
                message = a + " needs 'fast' or 'extended', not '" + v + "'";
                return false;
            }
        } else if (a == "--corrections") {
            // Sets the gravity corrections and the forces together from one list.
            if (!ReadCorrections(v, o.corrections.corrections, o.forces.forces, message)) return false;
        } else if (a == "--zonal-correction") {
            // Replaces only the gravity part. After --corrections zonal+tesseral+moon this flag
            // leaves zonal, and the Moon stays selected.
            o.corrections.corrections = Corrections::zonal;
        } else if (a == "--tesseral-correction") {
            o.corrections.corrections = Corrections::zonalTesseral;
        } else if (a == "--side-by-side") {
            o.sideBySide = true;
        } else if (a == "--greenwich") {
            if (!ReadNumber(v, o.corrections.greenwichDeg)) {
                message = "--greenwich needs an angle in degrees, not '" + v + "'";
                return false;
            }
            // A separate flag, because 0 is a valid angle and cannot stand for "not given".
            o.greenwichGiven = true;
        } else if (a == "--tesseral-tolerance") {
            extended tol = 0;
            if (!ReadPositiveNumber(v, tol)) {
                message = "--tesseral-tolerance needs a positive amplitude in km, not '" + v + "'";
                return false;
            }
            o.corrections.tesseralTolerance = static_cast<double>(tol);
        } else if (a == "--degree") {
            extended n = 0;
            // The test for a fraction refuses 4.5, and the limits keep the conversion to int below
            // exact.
            if (!ReadPositiveNumber(v, n) || n != std::floor(n) || n < 2 || n > MaxDegree) {
                message = "--degree needs a whole number from 2 to " + std::to_string(MaxDegree) + ", not '" + v + "'";
                return false;
            }
            o.corrections.degree = static_cast<int>(n);
            // Kept for the check further down that --degree has a correction to act on.
            o.degreeGiven = true;
        } else if (a == "--satellite") { // real orbits in: SP3 satellite and Earth orientation
            o.satellite = v;
        } else if (a == "--eop") {
            // Must stay the last branch: ReadForceOption also returns true for names it does not
            // know. An option added to CompareGrammar without a branch here would be accepted and
            // ignored.
            o.eopFile = v;
        } else if (!ReadForceOption(a, v, o.forces, message)) {
            return false;
        }
    }
    // Runs after the loop, so that --srp-area-mass may stand before the --corrections srp that it
    // belongs to.
    if (!CheckForceOptions(line, o.forces, message)) return false;
    // Only the first operand is looked at here: if it is an SP3 file, several are let through, and
    // the later ones are left to the reading of the trajectories.
    if (line.operands.size() > 1 && !IsSp3File(line.operands[0])) {
        message = "one trajectory file only (several are SP3 files in time order): '" + line.operands[0] + "' and '" +
                  line.operands[1] + "' given";
        return false;
    }
    if (!line.operands.empty()) o.trajectoryFile = line.operands.front();
    // The minimum keeps begin() + 1 from running past the end when there are no operands; the list
    // is then empty, as it is with a single one.
    o.laterTrajectoryFiles.assign(line.operands.begin() + std::min<std::size_t>(1, line.operands.size()),
                                  line.operands.end()); // SP3 files in time order (ReadTrajectories checks)
    if (o.sideBySide && o.forces.Any()) {
        message = "--side-by-side shows the gravity corrections side by side: it takes no force corrections";
        return false;
    }
    // The three columns of that table are the plain, the zonal and the fully corrected orbit, so
    // the last one has to be the orbit asked for.
    if (o.sideBySide && o.corrections.corrections != Corrections::zonalTesseral) {
        message = "--side-by-side shows the orbit with both corrections beside the others: it needs --corrections "
                  "zonal+tesseral (the default)";
        return false;
    }
    if (o.trajectoryFile.empty()) {
        message = "no trajectory file given (see --help)";
        return false;
    }
    // Resolves the default name to an actual file. This has to come before the check of the
    // outputs, which compares them with o.modelFile. The flag is for the report, which labels a
    // default model differently.
    if (!modelGiven) {
        o.modelFile = DefaultDataFile(o.modelFile);
        o.modelDefaulted = true;
    }
    // With neither a gravity correction nor a force there is nothing that the degree could limit.
    if (o.degreeGiven && o.corrections.corrections == Corrections::none && !o.forces.Any()) {
        message = "--degree is the highest degree of the corrections: it needs --corrections zonal or zonal+tesseral";
        return false;
    }
    // Pairs each output with its option, so that both go through the same checks and the message
    // names the right one.
    const std::pair<const std::string*, const char*> outputs[] = {{&o.csvFile, "--csv"}, {&o.plotFile, "--plot"}};
    for (const auto& [file, name] : outputs) {
        if (file->empty()) {
            // An empty name means either that the option was not given, which is fine, or that it
            // was given as --csv= or with an empty word, which is refused.
            if (Given(line, name)) {
                message = std::string(name) + " needs a file name, not an empty one";
                return false;
            }
            continue;
        }
        // The outputs replace files of their name, so an output that is also an input would
        // destroy the data it was made from.
        bool input = SameFile(*file, o.trajectoryFile) || SameFile(*file, o.modelFile) ||
                     (!o.eopFile.empty() && SameFile(*file, o.eopFile));
        // Later SP3 files are inputs just as the first one is.
        for (const std::string& later : o.laterTrajectoryFiles) input = input || SameFile(*file, later);
        if (input) {
            message = std::string(name) + " " + *file + " is an input file";
            return false;
        }
    }
    // PngNameProblem returns an empty text for a good name. Without --plot the question is not
    // put, as the empty name would be judged too.
    if (const std::string why = o.plotFile.empty() ? "" : PngNameProblem(o.plotFile); !why.empty()) {
        message = "--plot " + o.plotFile + ": " + why;
        return false;
    }
    // The second output would replace the first. SameFile is asked instead of comparing the two
    // texts, as one file can be written in several ways.
    if (!o.csvFile.empty() && !o.plotFile.empty() && SameFile(o.csvFile, o.plotFile)) {
        message = "--csv and --plot name the same file";
        return false;
    }
    return true;
}

std::string CompareHelpText() {
    // The raw text is interrupted where the shared help of the force options goes in and closes
    // with the paragraph common to the tools. Limits and defaults are typed out by hand, such as
    // the degree up to 70 or the picture's size, so a change of MaxDegree, PlotWidth or a default
    // needs a change here. The status 3 described at the end is the one Run returns.
    return R"(usage: pramutik-compare [options] TRAJECTORY [SP3 ...]

Compares the intermediate orbit of the generalized problem of two fixed centres
(c and sigma from J2 and J3 of the model) with a trajectory: the orbit built
from the trajectory's first state, and the orbit whose start (position and
velocity at the first record) is fitted by least squares to the trajectory's
positions. Residuals (orbit minus trajectory) in km, split into radial (R),
along-track (T) and cross-track (N) parts in the frame of the trajectory's state.

TRAJECTORY is either the results file of the batch program (written by
pramutik-integrate; one whose preamble says its frame is the GCRS, from a run
with an epoch, is read as an OEM in GCRF with that epoch) or a CCSDS OEM
(versions 1.0 to 3.0, key-value form), told apart by the content. OEM: one or more segments (a segment that repeats the state that
ended the one before is read once), comments, optional accelerations
(ignored), covariance blocks skipped; CENTER_NAME EARTH; REF_FRAME
PRAMUTIK_MODEL_EQUATORIAL (the model frame integrate writes, taken as it is),
EME2000, GCRF, ICRF or TEME (rotated into the true equator and equinox of the
first epoch with the IAU 2006/2000A precession-nutation of ERFA; TEME, the
frame of SGP4, is the true equator and mean equinox of each state's epoch,
turned to the true equinox by the equation of the equinoxes, GAST - GMST,
without Earth-orientation data; it differs from the IAU 1976/1980 realisation
of TEME by 0.08 arcseconds in 2025); TIME_SYSTEM UTC, TAI, TT or TDB (elapsed
times in TT). A results file of a stopped or interrupted integration (its last
line says it is incomplete), and an OEM whose data end before its STOP_TIME,
are compared up to their last record, with a warning; a last record without a
line end (a file cut, perhaps inside its last number) is refused.

Real orbits: TRAJECTORY may be an SP3-c/d file (precise orbits of the IGS,
ILRS, IDS), or several in time order joined where they overlap; Earth-fixed
states (IGS.., IGb.., ITRF.., SLR..) in GPS, BDT, TAI, TT or UTC time, turned
into the GCRS with the Earth-orientation data of --eop, then into the true
equator and equinox of the first epoch as an OEM; a file of positions only
gets velocities from them (the derivative of a 9-point Lagrange polynomial).
  --satellite ID     the satellite of the SP3 files ("G01", "L52"; needed when
                     they hold several)
  --eop FILE         Earth-orientation data: IERS finals2000A, EOP 14 or 20 C04,
                     or a table of MJD, x ("), y ("), UT1-UTC (s); UT1 and polar
                     motion interpolated (4-point Lagrange in UT1 - TAI); an
                     epoch outside it is refused. Without: UT1 = UTC and no
                     polar motion (up to 1.7 km at GPS height), said in a note

Options:
  --model FILE       gravity model file: mu, re, J2, J3 (default jgm3.dat in the
                     current folder, else the installed one, PREFIX/share/pramutik)
  --fit-days D       fit the start to the records of the first D days (default:
                     all records); at least 7 records are needed
  --csv FILE         every record: t_s,osc_dr_km,osc_R_km,osc_T_km,osc_N_km,
                     fit_dr_km,fit_R_km,fit_T_km,fit_N_km (17 significant digits;
                     the fit_ columns only when the fit converged); with epochs
                     epoch_utc after t_s, the record's UTC in ISO 8601
                     (YYYY-MM-DDThh:mm:ss.ffffffZ, 23:59:60 in a leap second)
  --plot FILE.png    PNG of 1280 x 960 px drawn by gnuplot: |dr| (log scale) of
                     both starts and R, T, N of the fitted start (a name with
                     another extension than .png is refused)
  --threads N        threads for the fit, the residuals and the tesseral set-up
                     (default 0: one per core this process may run on, its CPU
                     affinity; at most 8 for the set-up)
  --precision P      the path of the orbit's positions in the reported
                     residuals (table, CSV, plot): fast (default; double on
                     angles reduced to one turn, within some 1e-10 km of
                     extended over 7 days) or extended (the batch program's
                     80-bit path, bit for bit)
  --fit-precision P  the same for the fit: extended (default; the fitted start
                     as the batch program's arithmetic gives it) or fast (some
                     2.5 times quicker; the start moves within the fit's
                     resolution, some 1e-9 km)
  --corrections C    the orbit's first-order corrections for the rest of the
                     field, for both starts (the fitted start is fitted with the
                     corrected orbit): none (the two-centre orbit alone), zonal
                     (the zonal harmonics the two centres leave out: secular
                     rates of the node, the pericentre and the mean anomaly from
                     Lagrange's equations, the mean start energy, and the
                     long-period drift of the eccentricity vector and of i),
                     tesseral (also the tesseral and sectorial harmonics, order
                     1 to 70, on top of the zonal correction, which it switches
                     on); the forces to first order (by the variation of the
                     orbit's constants along the corrected orbit, the
                     integrator's own force models): moon, sun (ERFA's
                     ephemerides), srp (cannonball radiation pressure with the
                     Earth's conical shadow), drag (Harris-Priester, turning
                     with the Earth), each needing the real epoch (an OEM or
                     SP3 file; a results file of integrate without --epoch is
                     refused) and the Earth orientation of --eop; all (every
                     one of them); a list joined by '+' (default
                     zonal+tesseral). The fit holds the force correction made
                     at the first state as a fixed term; the fitted orbit's
                     residuals carry the correction made at the fitted start
                     with the fitted parameters.
                     The table shows the plain orbit's |dr| beside a corrected
                     one; the CSV's columns are named osc_zonal_..., fit_zonal_...
                     or osc_zonal_tesseral_.... The tesseral correction moves the
                     fitted start under the first record's tesseral correction
                     and needs the Earth's orientation at the first record: from
                     the results file's "force model:" line (the Greenwich angle
                     integrate states), for an OEM, SP3 or a results file in
                     the GCRS the Greenwich apparent
                     sidereal time of the first epoch (ERFA eraGst06a, IAU
                     2006/2000A, the true equinox the states are turned to; UT1
                     of --eop, else UTC), or --greenwich; a trajectory without
                     it is refused
)" + std::string(ForceOptionsHelp) + R"(  --zonal-correction, --tesseral-correction
                     the same as --corrections zonal and --corrections
                     zonal+tesseral
  --degree N         the highest degree of the field to be matched (2 to 70;
                     default: every harmonic of the model), for a trajectory
                     integrated in a truncated field; with the tesseral
                     correction also its highest order
  --greenwich DEG    Greenwich angle at the first record (deg), overriding the file's
  --tesseral-tolerance KM
                     smallest position amplitude of a kept tesseral term (default 1e-5)
  --side-by-side     with both corrections (the default), a table of the daily |dr| of the
                     two-centre orbit, the zonal correction and both corrections
                     side by side, each from the first state and fitted; the CSV
                     then holds the columns of all three (osc_..., osc_zonal_...,
                     osc_zonal_tesseral_..., each with its fit_ columns) and the
                     plot the |dr| of all three from the first state
  --help             this text
  --version          the program's name and version

The fit weights every record equally, uses Levenberg-Marquardt in extended
precision (on the positions of the chosen path; its Jacobian by central
differences on the fast path at nodes in the orbit's phase, interpolated to
every record, within the fit's resolution of the full one), prints its
iterations and rms, and reports when it does not converge (then no fitted
columns are written): it has converged when the Gauss-Newton
change falls below its tolerance or the sum of squares stands still at the
rounding level of the Jacobian.
An output named by a link goes to the link's target; one named by a device or
a pipe is written into it.
)" + GrammarAndExitStatusHelp("bad input or a failed output (a full disk or device, a PNG that gnuplot could "
                                 "not finish, a report that cannot be written to standard output; no output "
                                 "file is left behind)",
                                 "3 a fit that did not converge (the comparison from the first state is "
                                 "written, without fitted columns)");
}

// Maps every ending to an exit status: 2 for a faulty command line, 1 for an exception or help
// text that could not be written, and otherwise what Run returns, 0 or 3.
int RunCompareTool(const std::vector<std::string>& args) {
    CompareOptions o;
    std::string message;
    if (!ParseCompareOptions(args, o, message)) return UsageError("compare", message);
    if (o.help) {
        std::fputs(CompareHelpText().c_str(), stdout);
        // Output is buffered, so a full disk or a closed pipe may show only when the buffer is
        // flushed; the result of fflush and the error flag together decide between 0 and 1.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (o.version) {
        std::printf("pramutik-compare %s\n", Version);
        return 0;
    }
    // The parse above lies outside this block; what is caught here comes from reading, computing
    // or writing.
    try {
        return Run(o);
    } catch (const std::exception& e) {
        // pramutik::Error (inputs, the domain) and OutputError (the files written).
        std::fflush(stdout);
        // Standard output was flushed just before, so the error appears after the part of the
        // report that was already made.
        std::fprintf(stderr, "compare: %s\n", e.what());
        return 1;
    }
}

} // namespace pramutik
