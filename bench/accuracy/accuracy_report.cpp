// The accuracy catalogue's report: the markdown tables, the targets, and the
// figure of the distribution per class.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/accuracy/accuracy_catalogue.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/report/report.hpp"

namespace pramutik {

namespace {

// Prints one double through a printf format, so `format` must hold exactly one floating
// conversion; an `extended` has to be cast first, as `%g` reads a double. Text beyond 63
// characters is cut, not overrun.
std::string Format(const char* format, double x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// A distance in km, three significant digits.
std::string Km(extended x) { return Format("%.3g", static_cast<double>(x)); }

std::string First(const RunFigures& f) { return f.done ? Km(f.first) : "err"; }
// `done` is tested first because a refused start also leaves `converged` false and would otherwise
// read as "n.c.".
std::string Fitted(const RunFigures& f) {
    if (!f.done) return "err";
    return f.converged ? Km(f.fitted) : "n.c.";
}

// A value of one orbit, or none.
using Pick = std::function<bool(const OrbitFigures&, extended&)>;

// The pointer to member selects which run of an orbit is read, so one function serves the plain,
// zonal and tesseral runs in both fields. `x` is written even when the result is false; callers
// must test the result before they use it.
Pick FirstOf(RunFigures OrbitFigures::*run) {
    return [run](const OrbitFigures& f, extended& x) {
        const RunFigures& r = f.*run;
        x = r.first;
        return f.error.empty() && r.done;
    };
}
// Convergence is required here because `fitted` keeps its initial 0 when the fit fails, and that 0
// would pass for a perfect minimum in the spreads and targets.
Pick FittedOf(RunFigures OrbitFigures::*run) {
    return [run](const OrbitFigures& f, extended& x) {
        const RunFigures& r = f.*run;
        x = r.fitted;
        return f.error.empty() && r.done && r.converged;
    };
}

// `n` counts the orbits that gave a value, not the orbits asked; with `n` 0 the other three are
// placeholders and not distances.
struct Spread {
    std::size_t n = 0;
    extended min = 0, median = 0, max = 0;
};

// Orbits without a figure are dropped rather than counted as 0, so a caller that cares about gaps
// has to compare `n` with the size of the set.
Spread SpreadOf(const std::vector<const OrbitFigures*>& orbits, const Pick& pick) {
    std::vector<extended> x;
    for (const OrbitFigures* f : orbits) {
        extended value = 0;
        if (pick(*f, value)) x.push_back(value);
    }
    Spread s;
    s.n = x.size();
    if (x.empty()) return s;
    std::sort(x.begin(), x.end());
    s.min = x.front();
    s.max = x.back();
    // An even count takes the mean of the two middle values: 0.1, 0.2, 0.4, 0.9 give (0.2 + 0.4) /
    // 2 = 0.3. An odd count takes the middle one, index 1 of three.
    s.median = x.size() % 2 ? x[x.size() / 2] : (x[x.size() / 2 - 1] + x[x.size() / 2]) / 2;
    return s;
}

std::string SpreadText(const Spread& s) {
    if (s.n == 0) return "—";
    return Km(s.min) + " / " + Km(s.median) + " / " + Km(s.max);
}

// The classes in the order of their first orbit.
std::vector<std::string> ClassesOf(const std::vector<OrbitFigures>& figures) {
    // The linear search keeps the order of the catalogue, which a sorted set would lose; both the
    // table rows and the plot's x positions follow it.
    std::vector<std::string> classes;
    for (const OrbitFigures& f : figures)
        if (std::find(classes.begin(), classes.end(), f.orbit.orbitClass) == classes.end())
            classes.push_back(f.orbit.orbitClass);
    return classes;
}

// The result points into `figures`, so that vector must outlive it and must not grow or be
// reordered meanwhile.
std::vector<const OrbitFigures*> Select(const std::vector<OrbitFigures>& figures,
                                        const std::function<bool(const OrbitFigures&)>& in) {
    std::vector<const OrbitFigures*> s;
    for (const OrbitFigures& f : figures)
        if (in(f)) s.push_back(&f);
    return s;
}

// The error test matters: an orbit that failed early still has `pericentreHeight` 0 and would
// count as low. The apocentre is not looked at, so an eccentric orbit with a low pericentre
// belongs here too.
bool IsLeo(const OrbitFigures& f) { return f.error.empty() && f.pericentreHeight < 2000; }
// Goes by the kind of start ('emin' or 'emin:E'), not by the measured e. Unlike IsLeo it keeps
// failed orbits, which then count as missing figures in the target.
bool IsNearCircular(const OrbitFigures& f) { return f.orbit.eccentricityMinimum; }
// Compares the class label of the catalogue exactly, so a class with another spelling falls
// outside the 4 m target. Failed orbits stay in the set.
bool IsHigh(const OrbitFigures& f) {
    return f.orbit.orbitClass == "MEO" || f.orbit.orbitClass == "GSO" || f.orbit.orbitClass == "GEO";
}

// The orbits for which `fails` holds, by name.
std::string Names(const std::vector<OrbitFigures>& figures, const std::function<bool(const OrbitFigures&)>& fails) {
    std::string s;
    for (const OrbitFigures& f : figures)
        if (fails(f)) s += (s.empty() ? "" : ", ") + f.orbit.name;
    return s;
}

std::string Verdict(bool met) { return met ? "met" : "**not met**"; }

} // namespace

// Builds the whole report in one string from top to bottom. The lambdas `row`, `target` and
// `bound` append to `md` by reference, so the order of their calls is the order of the lines in
// the report.
std::string AccuracyReport(const std::vector<OrbitFigures>& figures, const std::string& heading) {
    std::string md = "# Accuracy of the intermediate orbit on a catalogue of orbits\n\n" + heading + "\n\n";
    md += "Max |dr| over the span in km, orbit minus trajectory, at every record. *first*: the orbit built from the "
          "first record's state; *fit*: its start (position and velocity at the first record) fitted by least "
          "squares to every record of the span. *plain*: the two-centre orbit; *zonal*: with the zonal correction "
          "(`compare --zonal-correction`); *z+t*: with the zonal and tesseral corrections (`compare "
          "--tesseral-correction`). *zonal field*: trajectories of the zonal field J2..J70 alone, the plain orbit "
          "and the zonal correction. n.c.: the fit did not converge (reasons below); err: the first state was "
          "refused. a, e, i: osculating at the first record. Set-up: building the zonally and tesseral corrected "
          "orbit at the first state on one thread; per state: one position of that orbit.\n\n";

    md += "## Per orbit\n\n";
    // Header, separator, normal row and error row must all keep the same 18 columns; a new column
    // has to be added to each of them.
    md += "| orbit | class | a km | e | i deg | angles deg | step s | plain first | plain fit | zonal first | zonal fit "
          "| z+t first | z+t fit | zonal field: plain first | zonal first | zonal fit | set-up ms | per state µs |\n";
    md += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const OrbitFigures& f : figures) {
        const CatalogueOrbit& o = f.orbit;
        std::string angles = Format("%.1f", static_cast<double>(o.angles[0])) + " " +
                             Format("%.1f", static_cast<double>(o.angles[1])) + " " +
                             Format("%.1f", static_cast<double>(o.angles[2]));
        md += "| " + o.name + " | " + o.orbitClass + " | ";
        if (!f.error.empty()) {
            // The message stands in the "plain first" column: a, e and i are left blank before it
            // and ten blank cells follow, which fills the row to 18.
            md += "| | | " + angles + " | " + Format("%g", static_cast<double>(o.step)) + " | error: " + f.error +
                  " | | | | | | | | | | |\n";
            continue;
        }
        md += Format("%.1f", static_cast<double>(f.a)) + " | " + Format("%.2e", static_cast<double>(f.e)) + " | " +
              Format("%.2f", static_cast<double>(f.iDeg)) + " | " + angles + " | " +
              Format("%g", static_cast<double>(o.step)) + " | " + First(f.plain) + " | " + Fitted(f.plain) + " | " +
              First(f.zonal) + " | " + Fitted(f.zonal) + " | **" + First(f.tesseral) + "** | **" +
              Fitted(f.tesseral) + "** | " + First(f.zonalFieldPlain) + " | " + First(f.zonalFieldZonal) + " | " +
              Fitted(f.zonalFieldZonal) + " | " + Format("%.1f", f.setupSeconds * 1e3) + " | " +
              Format("%.2f", f.microsecondsPerState) + " |\n";
    }
    std::string notes;
    for (const OrbitFigures& f : figures) {
        // The plain run in the zonal field is not listed: it is made without a fit, so `converged`
        // is false for it by design and it would produce a note for every orbit.
        const std::pair<const RunFigures*, const char*> runs[] = {{&f.plain, "plain"},
                                                                  {&f.zonal, "zonal"},
                                                                  {&f.tesseral, "z+t"},
                                                                  {&f.zonalFieldZonal, "zonal field, zonal"}};
        for (const auto& [r, label] : runs) {
            // A run that was not made has `done` false and an empty `error`, so it matches neither
            // branch and leaves no note. For a fit that failed, `rms` is that of its last
            // iteration, or 0 without any.
            if (!r->done && !r->error.empty())
                notes += "- " + f.orbit.name + ", " + label + ": " + r->error + "\n";
            else if (r->done && !r->converged && f.error.empty())
                notes += "- " + f.orbit.name + ", " + label + " fit: " + r->failure + " (rms " + Km(r->rms) + " km, " +
                         std::to_string(r->iterations) + " iterations)\n";
        }
    }
    if (!notes.empty()) md += "\nFits that did not converge and refused starts:\n\n" + notes;

    std::string starts;
    for (const OrbitFigures& f : figures) {
        // Both 'emin' and 'emin:E' set this flag, so both kinds are listed. Without any usable one
        // `starts` stays empty and the section is left out.
        if (!f.orbit.eccentricityMinimum || !f.error.empty()) continue;
        starts += "| " + f.orbit.name + " | " + ShowReal(f.startTime) + " | " + Format("%.3e", static_cast<double>(f.e)) +
                  " | " + ShowReal(f.r0[0]) + " " + ShowReal(f.r0[1]) + " " + ShowReal(f.r0[2]) + " " +
                  ShowReal(f.v0[0]) + " " + ShowReal(f.v0[1]) + " " + ShowReal(f.v0[2]) + " |\n";
    }
    if (!starts.empty())
        md += "\n## Starts at an eccentricity minimum\n\nThe first record of each near-circular start, to repeat "
              "one with the tools: `integrate --state X Y Z VX VY VZ --start T0` (the full field, Greenwich angle 0 "
              "at t = 0), then `compare --tesseral-correction`.\n\n| orbit | T0 s | osculating e | X Y Z (km) VX VY VZ "
              "(km/s) |\n|---|---|---|---|\n" +
              starts;

    md += "\n## Distribution per class\n\nmin / median / max of max |dr| in km.\n\n";
    md += "| class | orbits | plain first | plain fit | z+t first | z+t fit | zonal field: zonal first |\n";
    md += "|---|---|---|---|---|---|---|\n";
    // The count is the size of the set, failed orbits included, while each spread covers just the
    // orbits with that figure; a class of 5 may show a fit spread taken from 4.
    auto row = [&](const std::string& name, const std::vector<const OrbitFigures*>& set) {
        md += "| " + name + " | " + std::to_string(set.size()) + " | " +
              SpreadText(SpreadOf(set, FirstOf(&OrbitFigures::plain))) + " | " +
              SpreadText(SpreadOf(set, FittedOf(&OrbitFigures::plain))) + " | " +
              SpreadText(SpreadOf(set, FirstOf(&OrbitFigures::tesseral))) + " | " +
              SpreadText(SpreadOf(set, FittedOf(&OrbitFigures::tesseral))) + " | " +
              SpreadText(SpreadOf(set, FirstOf(&OrbitFigures::zonalFieldZonal))) + " |\n";
    };
    for (const std::string& c : ClassesOf(figures))
        row(c, Select(figures, [&](const OrbitFigures& f) { return f.orbit.orbitClass == c; }));
    // Kept in a variable because the two LEO median targets below use the same set as this row.
    // This row and the next overlap the class rows, so the counts do not add up to the catalogue.
    const auto leo = Select(figures, IsLeo);
    row("all LEO (pericentre below 2000 km)", leo);
    row("all", Select(figures, [](const OrbitFigures&) { return true; }));

    // The targets, with both corrections unless said otherwise.
    md += "\n## Targets\n\nWith both corrections (z+t) unless said otherwise.\n\n| target | measured | |\n|---|---|---|\n";
    auto target = [&](const std::string& what, const std::string& measured, bool met) {
        md += "| " + what + " | " + measured + " | " + Verdict(met) + " |\n";
    };
    const auto usable = [](const OrbitFigures& f, const RunFigures& r) { return f.error.empty() && r.done; };
    {
        // An orbit lacking either figure is named as worse, so a failure cannot pass as a success.
        // Equal distances pass, since the comparison is strict.
        const std::string worse = Names(figures, [&](const OrbitFigures& f) {
            return !usable(f, f.tesseral) || !usable(f, f.plain) || f.tesseral.first > f.plain.first;
        });
        target("first state: no orbit worse than the plain orbit", worse.empty() ? "none worse" : "worse: " + worse,
               worse.empty());
    }
    // Checks one limit in km against the median or the maximum of a set. A maximum needs a figure
    // from every orbit of the set; a median is taken over those that have one.
    auto bound = [&](const std::string& what, const std::vector<const OrbitFigures*>& set, const Pick& pick,
                     extended limit, bool median) {
        const Spread s = SpreadOf(set, pick);
        const bool all = s.n == set.size();
        const extended value = median ? s.median : s.max;
        // Without any figure this reads "0 km over 0 orbits"; the test `s.n > 0` at the end keeps
        // that 0 from meeting the limit.
        std::string measured = (median ? "median " : "max ") + Km(value) + " km over " + std::to_string(s.n) + " orbits";
        if (!all) measured += " (" + std::to_string(set.size() - s.n) + " without a figure)";
        if (!median) {
            std::string over;
            for (const OrbitFigures* f : set) {
                extended x = 0;
                // A missing figure is named together with the ones above the limit, because either
                // of them makes a maximum target fail.
                if (!pick(*f, x) || x > limit) over += (over.empty() ? "" : ", ") + f->orbit.name;
            }
            if (!over.empty()) measured += "; over: " + over;
        }
        // With 19 figures from 20 orbits, a maximum of 0.8 against 1 is not met, while a median of
        // 0.1 against 0.15 is. The unrounded value decides: 1.004 km prints as "1" but misses a
        // limit of 1.
        target(what, measured, s.n > 0 && value <= limit && (median || all));
    };
    // Failed orbits are kept on purpose: each counts as a missing figure and so fails the "every
    // orbit" targets.
    const auto all = Select(figures, [](const OrbitFigures&) { return true; });
    bound("first state: every orbit at most 1 km", all, FirstOf(&OrbitFigures::tesseral), 1, false);
    bound("first state: LEO median at most 0.15 km", leo, FirstOf(&OrbitFigures::tesseral), 0.15L, true);
    bound("first state: near-circular starts at most 0.5 km", Select(figures, IsNearCircular),
          FirstOf(&OrbitFigures::tesseral), 0.5L, false);
    bound("fitted: every orbit at most 0.3 km", all, FittedOf(&OrbitFigures::tesseral), 0.3L, false);
    bound("fitted: LEO median at most 0.05 km", leo, FittedOf(&OrbitFigures::tesseral), 0.05L, true);
    {
        const std::string failed = Names(figures, [&](const OrbitFigures& f) { return !usable(f, f.tesseral) || !f.tesseral.converged; });
        target("fitted: every fit converges", failed.empty() ? "all converged" : "not converged: " + failed,
               failed.empty());
    }
    bound("MEO, GSO, GEO from the first state at most 4 m", Select(figures, IsHigh), FirstOf(&OrbitFigures::tesseral),
          0.004L, false);
    for (const OrbitFigures& f : figures) {
        // Exact comparison works because 30, 40 and 50 have exact binary values. A catalogue
        // without this orbit gets no such line, rather than a failed one.
        if (f.orbit.testOrbit != 1 || f.orbit.angles[0] != 30 || f.orbit.angles[1] != 40 || f.orbit.angles[2] != 50)
            continue;
        const bool ok = usable(f, f.tesseral) && f.tesseral.converged;
        target("test orbit 1 at 30/40/50: at most 0.075 km first, 0.025 km fitted",
               ok ? Km(f.tesseral.first) + " / " + Km(f.tesseral.fitted) + " km" : "no figure",
               ok && f.tesseral.first <= 0.075L && f.tesseral.fitted <= 0.025L);
    }
    bound("zonal field J2..J70, zonal correction alone: every orbit at most 0.5 km from the first state", all,
          FirstOf(&OrbitFigures::zonalFieldZonal), 0.5L, false);

    // Cost.
    std::vector<double> setup, perState, seconds;
    // `setupSeconds` stays 0 when a builder throws before the tesseral orbit is ready, so this
    // test keeps unmeasured orbits out of the minimum and median.
    for (const OrbitFigures& f : figures)
        if (f.error.empty() && f.setupSeconds > 0) {
            setup.push_back(f.setupSeconds * 1e3);
            perState.push_back(f.microsecondsPerState);
            seconds.push_back(f.seconds);
        }
    // Takes its vector by value because it sorts it. The median follows the same rule as in
    // SpreadOf, here for doubles and with a format chosen per column.
    auto spread = [](std::vector<double> x, const char* format) {
        if (x.empty()) return std::string("—");
        std::sort(x.begin(), x.end());
        const double median = x.size() % 2 ? x[x.size() / 2] : (x[x.size() / 2 - 1] + x[x.size() / 2]) / 2;
        return Format(format, x.front()) + " / " + Format(format, median) + " / " + Format(format, x.back());
    };
    md += "\n## Cost\n\nmin / median / max over the catalogue, measured inside the parallel run (one orbit per "
          "thread; `accuracy_bench` without arguments measures the set-up and one position alone, with Google "
          "Benchmark).\n\n";
    // The counts in this heading are fixed text and hold when `zonalField` and `fit` are both on:
    // three comparisons in the full field and two in the zonal one, of which the plain zonal-field
    // one has no fit.
    md += "| set-up of the corrected orbit, ms (one thread) | one corrected position, µs | the whole orbit (2 "
          "integrations, 5 comparisons, 4 of them with a fit), s |\n|---|---|---|\n";
    md += "| " + spread(setup, "%.1f") + " | " + spread(perState, "%.2f") + " | " + spread(seconds, "%.1f") + " |\n";
    return md;
}

// Writes the single values and the spreads to two data files, then a gnuplot script that reads
// them. `scratch` is declared first so that it lives until the drawing at the end, which needs its
// files.
void WriteAccuracyPlot(const std::vector<OrbitFigures>& figures, const std::string& file) {
    const ScratchFolder scratch;
    const std::vector<std::string> classes = ClassesOf(figures);
    // `offset` shifts a series from its class's tick so that the four stand side by side: class 2
    // has them at x = 1.7, 1.9, 2.1 and 2.3.
    struct Series {
        Pick pick;
        const char* title;
        const char* colour;
        double offset;
    };
    const Series series[] = {
        {FirstOf(&OrbitFigures::plain), "plain orbit, first state", "#888888", -0.3},
        {FirstOf(&OrbitFigures::tesseral), "zonal + tesseral corrections, first state", "#1f5fbf", -0.1},
        {FittedOf(&OrbitFigures::tesseral), "zonal + tesseral corrections, fitted over the span", "#d0402a", 0.1},
        {FirstOf(&OrbitFigures::zonalFieldZonal), "zonal field J2..J70, zonal correction, first state", "#2a9d3a",
         0.3},
    };
    const std::string points = (scratch.path / "points.dat").string();
    const std::string spreads = (scratch.path / "spreads.dat").string();
    {
        // The enclosing block closes both streams, and so flushes them, before gnuplot opens the
        // files.
        std::ofstream p(points), s(spreads);
        for (const Series& ser : series) {
            for (std::size_t c = 0; c < classes.size(); ++c) {
                const auto set =
                    Select(figures, [&](const OrbitFigures& f) { return f.orbit.orbitClass == classes[c]; });
                for (const OrbitFigures* f : set) {
                    extended x = 0;
                    // A logarithmic axis has no place for 0, so only positive distances are
                    // written.
                    if (ser.pick(*f, x) && x > 0)
                        p << Format("%.3f", static_cast<double>(c + 1) + ser.offset) << ' '
                          << Format("%.6e", static_cast<double>(x)) << '\n';
                }
                const Spread sp = SpreadOf(set, ser.pick);
                // The minimum is the lower end of the bar and must be positive on the log axis;
                // otherwise the whole bar is left out. The columns are x, median, min, max, the
                // order `yerrorbars` expects.
                if (sp.n > 0 && sp.min > 0)
                    s << Format("%.3f", static_cast<double>(c + 1) + ser.offset) << ' '
                      << Format("%.6e", static_cast<double>(sp.median)) << ' '
                      << Format("%.6e", static_cast<double>(sp.min)) << ' '
                      << Format("%.6e", static_cast<double>(sp.max)) << '\n';
            }
            // Two blank lines end a data block in gnuplot, and `index k` below selects a block by
            // its number. The files must therefore follow the order of `series`.
            p << "\n\n";
            s << "\n\n";
        }
        if (!p || !s) throw OutputError("cannot write the plot's data in " + scratch.path.string());
    }
    const int width = 1400, height = 800;
    // The span of the trajectories, from the first orbit that has one.
    std::string days = "?";
    for (const OrbitFigures& f : figures)
        if (f.error.empty() && f.records > 1) {
            // The first record lies at the start, so n records span n - 1 steps: 10081 records at
            // 60 s give 10080 * 60 / 86400 = 7 days.
            days = Format("%g", static_cast<double>((f.records - 1) * f.orbit.step / 86400));
            break;
        }
    std::string gp = "set terminal pngcairo size " + std::to_string(width) + "," + std::to_string(height) +
                     " font \"DejaVu Sans,11\"\nset output " + Quoted(file) + "\n";
    gp += "set title " +
          Quoted("Max |dr| over " + days + " days by class: bar from min to max, filled symbol the median, open circles the single "
                 "orbits (fits that did not converge left out).\nTrajectories of the 70 x 70 field written by "
                 "integrate's library; green: the zonal field J2..J70") +
          "\n";
    gp += "set logscale y\nset format y \"10^{%L}\"\nset ylabel \"max |dr| over " + days + " days (km)\"\nset grid ytics\n";
    // The upper end is made by joining text: 5 classes give [0.4:5.6]. The 0.6 beyond the outer
    // ticks leaves room for the offsets of 0.3 and the extra 0.04 of the circles.
    gp += "set xrange [0.4:" + std::to_string(classes.size()) + ".6]\nset xtics rotate by -30 (";
    for (std::size_t c = 0; c < classes.size(); ++c)
        gp += (c ? ", " : "") + Quoted(classes[c]) + " " + std::to_string(c + 1);
    gp += ")\nset key below horizontal maxrows 3 width -2\n";
    gp += "plot ";
    // Each series is drawn twice, as a bar with its median and as circles moved 0.04 to the right
    // so that the bar does not hide them. The circles have `notitle`, which leaves one key entry
    // per series.
    for (std::size_t k = 0; k < std::size(series); ++k) {
        const Series& s = series[k];
        gp += std::string(k ? ", \\\n     " : "") + Quoted(spreads) + " index " + std::to_string(k) +
              " using 1:2:3:4 with yerrorbars pt 7 ps 1.3 lw 2 lc rgb \"" + s.colour + "\" title " + Quoted(s.title) +
              ", \\\n     " + Quoted(points) + " index " + std::to_string(k) + " using ($1 + 0.04):2 with points pt 6 ps 0.7 lc rgb \"" +
              s.colour + "\" notitle";
    }
    // These constants repeat the 1 km and 0.3 km limits checked in AccuracyReport and must change
    // with them. Each line has the colour of the series it applies to.
    gp += ", \\\n     1 with lines dt 2 lw 1.5 lc rgb \"#1f5fbf\" title \"target: 1 km from the first state\", \\\n"
          "     0.3 with lines dt 2 lw 1.5 lc rgb \"#d0402a\" title \"target: 0.3 km fitted\"\n";
    DrawWithGnuplot(scratch, gp, file, width, height);
}

} // namespace pramutik
