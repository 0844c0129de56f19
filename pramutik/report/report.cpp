/*
 * Turns the residuals of orbits against a trajectory into text tables, a CSV and a two-panel PNG.
 * The residuals arrive already computed in Comparison: per-day maxima feed the tables, per-record
 * values feed the CSV and the plot. An empty fitted list means that there is no fitted start; the
 * outputs then drop those columns, show a dash or fall back on the first state's curves. The plot
 * takes two steps, a data file in a scratch folder and a gnuplot script whose column numbers must
 * agree with it.
 */
#include "pramutik/report/report.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pramutik/output/file_names.hpp"
#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

std::string Format(const char* format, extended x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

std::string MaximaColumns(const DayMaxima& d) {
    std::string s;
    for (extended x : {d.dr, d.R, d.T, d.N}) s += Format(" %11.4Le", x);
    return s;
}

// The four maxima are taken independently, so they can come from different days. fmax passes over
// a NaN when the other operand is a number, so a NaN day does not show in the result.
DayMaxima OverAll(const std::vector<DayMaxima>& days) {
    DayMaxima all;
    for (const DayMaxima& d : days) {
        all.records += d.records;
        all.dr = std::fmax(all.dr, d.dr);
        all.R = std::fmax(all.R, d.R);
        all.T = std::fmax(all.T, d.T);
        all.N = std::fmax(all.N, d.N);
    }
    return all;
}

} // namespace

// There is one line per entry of daysFromFirst, and daysFitted is read at the same index, so a
// fitted list that is not empty must be at least as long. The plain orbit's lists may be shorter:
// missing days are filled with blanks.
std::string DailyTable(const Comparison& c, const std::string& fitLabel, const Comparison* plain,
                       const std::string& correction) {
    const bool fitted = !c.daysFitted.empty();
    const bool beside = plain != nullptr;
    const bool plainFitted = beside && !plain->daysFitted.empty();
    std::string s = "maxima per day of the residuals, intermediate orbit minus trajectory (km);\n"
                    "R radial, T along-track, N cross-track in the frame of the trajectory's state\n";
    if (beside) s += correction + "; plain |dr|: the orbit without the correction\n";
    // A day row begins with 5 characters for the day, a blank and the 4 x 12 of MaximaColumns, 54
    // in all; the heading's 5 + 2 + 47 gives the same. The plain column adds 12, hence 59. Another
    // number format needs both widths changed.
    const int block = beside ? 59 : 47;
    char head[256];
    std::snprintf(head, sizeof head, "%-5s  %-*s", "", block, beside ? "from the first state, corrected" : "from the first state");
    s += head;
    if (fitted) s += "  " + fitLabel + (beside ? ", corrected" : "");
    s += "\n  day";
    const std::string titles = std::string("        |dr|         |R|         |T|         |N|") +
                               (beside ? "  plain |dr|" : "");
    s += "  " + titles;
    if (fitted) s += "  " + titles;
    s += "\n";
    auto plainColumn = [](const std::vector<DayMaxima>& days, std::size_t k) {
        return k < days.size() ? Format(" %11.4Le", days[k].dr) : std::string(12, ' ');
    };
    for (std::size_t k = 0; k < c.daysFromFirst.size(); ++k) {
        s += Format("%5.0Lf", static_cast<extended>(c.daysFromFirst[k].day)) + " " + MaximaColumns(c.daysFromFirst[k]);
        if (beside) s += plainColumn(plain->daysFromFirst, k);
        if (fitted) s += " " + MaximaColumns(c.daysFitted[k]);
        // A dash, unlike the blanks of plainColumn, says that the plain orbit has no fitted start
        // at all; both are 12 wide.
        if (fitted && beside) s += plainFitted ? plainColumn(plain->daysFitted, k) : std::string(11, ' ') + "-";
        s += "\n";
    }
    s += "  all " + MaximaColumns(OverAll(c.daysFromFirst));
    if (beside) s += Format(" %11.4Le", OverAll(plain->daysFromFirst).dr);
    if (fitted) s += " " + MaximaColumns(OverAll(c.daysFitted));
    if (fitted && beside) s += plainFitted ? Format(" %11.4Le", OverAll(plain->daysFitted).dr) : std::string(11, ' ') + "-";
    return s + "\n";
}

// Needs at least one comparison, since the first sets the days listed. The others are indexed by
// the same d without a check, so each must have at least as many days, in its fitted list too
// unless that is empty.
std::string SideBySideTable(const std::vector<std::string>& labels, const std::vector<Comparison>& cs) {
    std::string s = "maxima per day of |dr|, orbit minus trajectory (km), from the first state (first) and fitted (fit)\n";
    std::string head = "  day", names;
    for (const std::string& label : labels) {
        char cell[96];
        std::snprintf(cell, sizeof cell, "  %-25s", label.c_str());
        names += cell;
        head += "        first          fit";
    }
    s += "     " + names + "\n" + head + "\n";
    // pick reduces a list of days to one DayMaxima, entry d for a day line and OverAll for the
    // last, and is applied to both lists of an orbit.
    auto row = [&](const std::string& first, auto pick) {
        std::string line = first;
        for (const Comparison& c : cs) {
            char cell[64];
            std::snprintf(cell, sizeof cell, "  %11.4Le", pick(c.daysFromFirst).dr);
            line += cell;
            if (c.daysFitted.empty()) {
                line += "            -";
            } else {
                std::snprintf(cell, sizeof cell, "  %11.4Le", pick(c.daysFitted).dr);
                line += cell;
            }
        }
        return line + "\n";
    };
    for (std::size_t d = 0; d < cs.front().daysFromFirst.size(); ++d) {
        char first[16];
        std::snprintf(first, sizeof first, "%5zu", static_cast<std::size_t>(cs.front().daysFromFirst[d].day));
        s += row(first, [d](const std::vector<DayMaxima>& v) { return v[d]; });
    }
    s += row("  all", [](const std::vector<DayMaxima>& v) { return OverAll(v); });
    return s;
}

void WriteResidualsCsv(const std::string& file, std::span<const extended> t, const Comparison& c, bool zonal,
                       bool tesseral, std::span<const std::string> epochUtc) {
    const CsvOrbit orbit{tesseral ? "zonal_tesseral_" : zonal ? "zonal_" : "", &c};
    WriteResidualsCsv(file, t, std::span<const CsvOrbit>(&orbit, 1), epochUtc);
}

// Header and rows run over the orbits in the same order and leave out the fitted columns under the
// same condition, so a change in one needs the other. Each fromFirst, each fitted list in use and
// epochUtc, when given, must hold an entry for each time in t.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, std::span<const CsvOrbit> orbits,
                       std::span<const std::string> epochUtc) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw OutputError(file + ": cannot create the CSV: " + std::strerror(errno));
    const bool epochs = !epochUtc.empty();
    std::string header = epochs ? "t_s,epoch_utc" : "t_s";
    for (const CsvOrbit& orbit : orbits)
        for (const char* start : {"osc", "fit"}) {
            if (std::string(start) == "fit" && orbit.c->fitted.empty()) break;
            for (const char* part : {"dr", "R", "T", "N"})
                header += std::string(",") + start + "_" + orbit.infix + part + "_km";
        }
    bool ok = std::fputs((header + "\n").c_str(), f) >= 0;
    std::string row;
    const auto put = [&row](extended x) {
        row += ',';
        AppendScientific(row, x, 16);
    };
    for (std::size_t i = 0; ok && i < t.size(); ++i) {
        row.clear();
        AppendScientific(row, t[i], 16);
        if (epochs) row += "," + epochUtc[i];
        for (const CsvOrbit& orbit : orbits) {
            const RtnResidual& a = orbit.c->fromFirst[i];
            for (extended x : {a.dr, a.R, a.T, a.N}) put(x);
            if (orbit.c->fitted.empty()) continue;
            const RtnResidual& b = orbit.c->fitted[i];
            for (extended x : {b.dr, b.R, b.T, b.N}) put(x);
        }
        row += '\n';
        ok = std::fputs(row.c_str(), f) >= 0;
    }
    // Buffered rows may reach the disk only here, so a full disk can first show up as a failure of
    // fclose.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) throw OutputError(file + ": cannot write the CSV");
}

// Folds a long line at blanks into lines of at most `width` characters.
std::string Folded(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 counts the joining blank. With width 5, "aa bb cc" gives "aa bb" (2 + 1 + 2 = 5,
        // not over) and then "cc" on a new line (5 + 1 + 2 = 8). The test for an empty line lets a
        // word longer than width stand uncut on its own line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

// plain and zonalOnly may be null; when given, they need an entry of fromFirst for each time in t,
// as c does. Settings persist within a gnuplot script, so the lower panel inherits what the upper
// one set unless it is changed.
void WriteResidualPlot(const std::string& file, std::span<const extended> t, const Comparison& c,
                       const PlotLabels& labels, const Comparison* plain, const Comparison* zonalOnly) {
    const ScratchFolder scratch;
    const std::string data = (scratch.path / "residuals.dat").string();
    const bool fitted = !c.fitted.empty();
    {
        std::ofstream out(data);
        char row[320];
        // |dr| of 0 (exact at the first record) has no place on a log scale.
        auto logValue = [](extended x) { return x > 0 ? static_cast<double>(x) : NAN; };
        for (std::size_t i = 0; i < t.size(); ++i) {
            const RtnResidual& a = c.fromFirst[i];
            // Without a fit the first state's residuals take the place of the fitted ones, so
            // columns 4 to 6 always hold what the lower panel draws.
            const RtnResidual& b = fitted ? c.fitted[i] : a;
            const extended plainDr = plain ? plain->fromFirst[i].dr : 0;
            const extended zonalDr = zonalOnly ? zonalOnly->fromFirst[i].dr : 0;
            // Columns as the script counts them: 1 days since the first record, 2 |dr| from the
            // first state, 3 |dr| fitted, 4 to 6 R, T and N, 7 plain |dr|, 8 zonal-only |dr|.
            std::snprintf(row, sizeof row, "%.10g %.8e %.8e %.8e %.8e %.8e %.8e %.8e\n",
                          static_cast<double>((t[i] - t[0]) / 86400.0L), logValue(a.dr), logValue(b.dr),
                          static_cast<double>(b.R), static_cast<double>(b.T), static_cast<double>(b.N),
                          logValue(plainDr), logValue(zonalDr));
            out << row;
        }
        if (!out) throw OutputError("cannot write the plot's data in " + scratch.path.string());
    }
    // The log axis over every curve drawn, the plain orbit's too, from the
    // largest residual down five decades (or to the smallest residual, if
    // larger): the round trip at the first record (1e-16 km) would squeeze the
    // curves into the top of the panel.
    extended largest = 0, smallest = INFINITY;
    // An absent curve repeats the first state's |dr|, which is in the list anyway, so it cannot
    // shift either bound.
    for (std::size_t i = 0; i < t.size(); ++i)
        for (extended x : {c.fromFirst[i].dr, fitted ? c.fitted[i].dr : c.fromFirst[i].dr,
                           plain ? plain->fromFirst[i].dr : c.fromFirst[i].dr,
                           zonalOnly ? zonalOnly->fromFirst[i].dr : c.fromFirst[i].dr}) {
            largest = std::fmax(largest, x);
            if (x > 0) smallest = std::fmin(smallest, x);
        }
    // The 0.05 leaves room under the frame: 0.5 gives ceil(-0.30 + 0.05) = 0 and a top of 1, but
    // 0.95 gives ceil(-0.02 + 0.05) = 1 and a top of 10.
    const double top = std::pow(10.0, std::ceil(std::log10(static_cast<double>(largest)) + 0.05));
    // With a largest of 0.5 and a smallest of 1e-16, the limit is 5e-6 and the bottom 1e-6; a
    // smallest of 2e-3 lies above the limit and gives 1e-3.
    const double bottom = std::pow(10.0, std::floor(std::log10(static_cast<double>(std::fmax(smallest, largest * 1e-5L)))));
    const std::string title = Folded("intermediate orbit minus trajectory: " + labels.orbit, 150) + "\n" +
                              Folded(labels.field, 150) + "\n" + Folded(labels.fit, 150) +
                              (labels.correction.empty() ? "" : "\n" + Folded(labels.correction, 150));
    auto colour = [](const char* rgb) { return std::string(" lc rgb '") + rgb + "'"; };
    std::string gp;
    gp += "set terminal pngcairo size " + std::to_string(PlotWidth) + "," + std::to_string(PlotHeight) +
          " font 'DejaVu Sans,10' noenhanced\n";
    gp += "set output " + Quoted(file) + "\n";
    gp += "set datafile missing 'NaN'\n";
    gp += "set multiplot layout 2,1 title " + Quoted(title) + " font 'DejaVu Sans,11'\n";
    // The key below the panel, where it covers no curve (inside, it hid the
    // lowest dips of the corrected orbits).
    gp += "set grid\nset key below horizontal box maxcols 2\nset lmargin 12\n";
    // x is in days and y in fractions of the panel's height, so the mark spans any y range. It is
    // set once and never unset, which puts it in both panels.
    if (labels.fitEndDays > 0) {
        char mark[320];
        std::snprintf(mark, sizeof mark,
                      "set arrow 1 from %.10g, graph 0 to %.10g, graph 1 nohead dt 2 lw 1.5 lc rgb '#444444' front\n"
                      "set label 1 'end of the fit span (%.6g d)' at %.10g, graph 0.93 offset 0.6,0 left front\n",
                      static_cast<double>(labels.fitEndDays), static_cast<double>(labels.fitEndDays),
                      static_cast<double>(labels.fitEndDays), static_cast<double>(labels.fitEndDays));
        gp += mark;
    }
    gp += "set xlabel 'elapsed time (days)' offset 0,0.4\nset bmargin 6\n";
    gp += "set ylabel '|dr| (km, log scale)'\nset logscale y\nset format y '%.0e'\n";
    char range[96];
    std::snprintf(range, sizeof range, "set yrange [%.0e:%.0e]\nset xrange [0:*]\n", bottom, top);
    gp += range;
    gp += "set title 'position residual |dr|'\n";
    const std::string corrected = labels.correction.empty() ? "" : ", corrected";
    // The plain orbit first, wide and light: the curves drawn over it stay
    // visible, and so does it where they run together (the zonal correction
    // alone, often within a line's width of it, dashed over it).
    std::vector<std::string> curves;
    if (plain) curves.push_back("using 1:7 with lines lw 4" + colour(PlotColours::Plain) +
                                " title 'from the first state, the orbit without corrections'");
    if (zonalOnly) curves.push_back("using 1:8 with lines lw 1.5 dt (8,5)" + colour(PlotColours::ZonalOnly) +
                                    " title 'from the first state, zonal correction only'");
    curves.push_back("using 1:2 with lines lw 1.5" + colour(PlotColours::FirstState) + " title " +
                     Quoted("from the first state" + corrected));
    if (fitted) curves.push_back("using 1:3 with lines lw 1.5" + colour(PlotColours::Fitted) + " title " +
                                 Quoted("fitted start" + corrected));
    // The first-state curve is added without a condition, so curves is never empty. In the later
    // entries '' means the same data file again.
    gp += "plot " + Quoted(data) + " " + curves.front();
    for (std::size_t k = 1; k < curves.size(); ++k) gp += ", '' " + curves[k];
    gp += "\n";
    // The lower panel's residuals have signs, which a log axis cannot show, so the upper panel's
    // scale, range and number format are undone here.
    gp += "unset logscale y\nset yrange [*:*]\nset format y '%g'\nset ylabel 'residual (km)'\n";
    gp += "set key below horizontal maxcols 3\nset bmargin 5\nset xlabel offset 0,0\n";
    gp += std::string("set title '") + (fitted ? "fitted start" : "from the first state (the fit did not converge)") +
          ": radial R, along-track T, cross-track N'\n";
    gp += "plot " + Quoted(data) + " using 1:4 with lines lw 1.2" + colour(PlotColours::Radial) +
          " title 'R radial', '' using 1:5 with lines lw 1.2" + colour(PlotColours::AlongTrack) +
          " title 'T along-track', '' using 1:6 with lines lw 1.2" + colour(PlotColours::CrossTrack) +
          " title 'N cross-track'\n";
    // An output setting without a name closes the PNG, so that it is written out in full.
    gp += "unset multiplot\nset output\n";
    DrawWithGnuplot(scratch, gp, file, PlotWidth, PlotHeight);
}

} // namespace pramutik
