#include "tools/study/study_map.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/output/gnuplot.hpp"
#include "pramutik/output/output_files.hpp"

namespace pramutik {

namespace {

struct Axis {
    const char* column;
    const char* label;
    double unit; // values closer than this are one value (the rounding of a state's ellipse)
};
constexpr Axis Axes[3] = {{"hp_km", "altitude of pericentre (km)", 1e-3},
                          {"e0", "eccentricity", 1e-7},
                          {"i0_deg", "inclination (deg)", 1e-5}};

double AxisValueOf(const std::vector<std::string>& cells, std::size_t column, const Axis& axis) {
    return std::round(std::strtod(cells[column].c_str(), nullptr) / axis.unit) * axis.unit;
}

// Tic labels at the indices of a rectilinear grid: every one up to 12 values,
// else six, the first and the last among them.
std::string IndexTics(const std::vector<double>& values);

// Tic labels at round values on a grid of equally spaced values (index k
// holds v0 + k (v1 - v0)/(n - 1)): the multiples of the step 1, 2 or 5 times a
// power of ten that gives 3 to 8 of them within [v0, v1], each at its
// fractional index. A grid not equally spaced (within the unit its values are
// rounded to) keeps the labels of its own values (IndexTics).
std::string RoundTics(const std::vector<double>& values, double unit) {
    const std::size_t n = values.size();
    if (n < 2) return IndexTics(values);
    const double v0 = values.front(), v1 = values.back(), span = v1 - v0;
    for (std::size_t k = 0; k < n; ++k)
        if (std::fabs(values[k] - (v0 + span * static_cast<double>(k) / static_cast<double>(n - 1))) > unit)
            return IndexTics(values);
    double step = 0;
    for (double p = std::pow(10.0, std::floor(std::log10(span)) - 1); step == 0 && p <= span; p *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const double count = std::floor(v1 / (m * p) + 1e-9) - std::ceil(v0 / (m * p) - 1e-9) + 1;
            if (count >= 3 && count <= 8) {
                step = m * p;
                break;
            }
        }
    if (step == 0) return IndexTics(values);
    std::string s = "(";
    for (double v = std::ceil(v0 / step - 1e-9) * step; v <= v1 + 1e-9 * span; v += step) {
        char t[64];
        const double at = (v - v0) / span * static_cast<double>(n - 1);
        std::snprintf(t, sizeof t, "%s'%g' %.10g", s.size() > 1 ? ", " : "", std::fabs(v) < 1e-12 * span ? 0.0 : v, at);
        s += t;
    }
    return s + ")";
}

std::string IndexTics(const std::vector<double>& values) {
    const std::size_t n = values.size(), m = n <= 12 ? n : 6;
    std::string s = "(";
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t k = m == 1 ? 0 : (j * (n - 1) + (m - 1) / 2) / (m - 1);
        char t[64];
        std::snprintf(t, sizeof t, "%s'%.4g' %zu", j ? ", " : "", values[k], k);
        s += t;
    }
    return s + ")";
}

// Tics of the log colour scale over [lo, hi]: at m 10^k for the mantissas m of
// the finest of the sequences 1; 1, 2, 5; 1, 2, 3, 5, 7; 1 to 9 that gives
// at most ten tics, and the finest one at all while it gives fewer than four;
// with fewer than four still (a range within a tenth of a decade), lo and hi
// themselves as well. More than ten decades: every second, third, ... decade.
std::string ColourTics(double lo, double hi) {
    static const std::vector<std::vector<int>> sequences = {{1}, {1, 2, 5}, {1, 2, 3, 5, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    const int k0 = static_cast<int>(std::floor(std::log10(lo))), k1 = static_cast<int>(std::ceil(std::log10(hi)));
    auto within = [&](const std::vector<int>& m, int every) {
        std::vector<double> t;
        for (int k = k0; k <= k1; ++k)
            for (int d : m) {
                const double x = d * std::pow(10.0, k);
                if ((k - k0) % every == 0 && x >= lo * (1 - 1e-12) && x <= hi * (1 + 1e-12)) t.push_back(x);
            }
        return t;
    };
    std::vector<double> tics = within(sequences[0], 1);
    for (int every = 2; tics.size() > 10; ++every) tics = within(sequences[0], every);
    for (std::size_t s = 1; s < sequences.size(); ++s) {
        const std::vector<double> finer = within(sequences[s], 1);
        if (finer.size() > 10 && tics.size() >= 4) break;
        tics = finer;
        if (tics.size() >= 4) break;
    }
    if (tics.size() < 4) {
        tics.insert(tics.begin(), lo);
        tics.push_back(hi);
    }
    std::string s = "(";
    for (std::size_t j = 0; j < tics.size(); ++j) {
        char t[64];
        std::snprintf(t, sizeof t, "%s'%.2g' %.6e", j ? ", " : "", tics[j], tics[j]);
        s += t;
    }
    return s + ")";
}

} // namespace

StudyMapPlot MakeStudyMapPlot(const ResultsTable& table, const std::string& title, const std::string& dataFile,
                              const std::string& pngFile) {
    const std::vector<std::string> names = SplitCells(table.header);
    auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const int days = DaysOfHeader(table.header);
    const std::string last = std::to_string(days);
    // Panels: day 1 and the last day (one row of panels for a one-day study),
    // first state left, fitted right.
    std::vector<std::pair<std::string, std::string>> panels = {{"osc_d1_dr_km", "from the first state, day 1"},
                                                               {"fit_d1_dr_km", "fitted start, day 1"}};
    if (days > 1) {
        panels.push_back({"osc_d" + last + "_dr_km", "from the first state, day " + last});
        panels.push_back({"fit_d" + last + "_dr_km", "fitted start, day " + last});
    }
    std::vector<std::vector<std::string>> rows;
    for (const std::string& r : table.rows) {
        rows.push_back(SplitCells(r));
        bool placed = rows.back().size() == names.size();
        // A start that is no ellipse (inf or nan in its axes) has no place on the map.
        for (int a = 0; a < 3 && placed; ++a)
            placed = std::isfinite(AxisValueOf(rows.back(), column(Axes[a].column), Axes[a]));
        if (!placed) rows.pop_back();
    }
    // The two main axes.
    std::set<double> distinct[3];
    for (const auto& c : rows)
        for (int a = 0; a < 3; ++a) distinct[a].insert(AxisValueOf(c, column(Axes[a].column), Axes[a]));
    std::vector<int> chosen;
    for (int a = 0; a < 3 && chosen.size() < 2; ++a)
        if (distinct[a].size() > 1) chosen.push_back(a);
    if (chosen.size() < 2) chosen = {0, 2};
    const Axis& ax = Axes[chosen[0]];
    const Axis& ay = Axes[chosen[1]];
    const std::vector<double> xs(distinct[chosen[0]].begin(), distinct[chosen[0]].end());
    const std::vector<double> ys(distinct[chosen[1]].begin(), distinct[chosen[1]].end());

    // Cell (x, y) -> largest value of each panel, NaN where no orbit has one.
    std::map<std::pair<double, double>, std::vector<double>> cells;
    double lo = HUGE_VAL, hi = 0;
    for (const auto& c : rows) {
        const std::pair<double, double> key = {AxisValueOf(c, column(ax.column), ax),
                                               AxisValueOf(c, column(ay.column), ay)};
        auto& v = cells.try_emplace(key, panels.size(), std::nan("")).first->second;
        for (std::size_t p = 0; p < panels.size(); ++p) {
            const std::string& text = c[column(panels[p].first)];
            if (text.empty()) continue;
            // No residual of an orbit lies outside [1e-300, 1e300] km: such a
            // cell (nan, inf, or an edited file) is left empty.
            const double x = std::strtod(text.c_str(), nullptr);
            if (!(x >= 1e-300 && x <= 1e300)) continue;
            v[p] = std::isnan(v[p]) ? x : std::max(v[p], x);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    if (!(hi > 0)) throw OutputError(pngFile + ": no orbit of the results has figures to map");
    if (!(hi > lo)) hi = lo * 10;
    const bool grid = cells.size() == xs.size() * ys.size();

    StudyMapPlot plot;
    for (std::size_t j = 0; j < ys.size(); ++j)
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const auto it = cells.find({xs[i], ys[j]});
            if (it == cells.end()) continue;
            char line[64];
            if (grid) std::snprintf(line, sizeof line, "%zu %zu", i, j);
            else std::snprintf(line, sizeof line, "%.10g %.10g", xs[i], ys[j]);
            plot.data += line;
            for (double v : it->second) {
                std::snprintf(line, sizeof line, " %.6e", v);
                plot.data += std::isnan(v) ? std::string(" NaN") : std::string(line);
            }
            plot.data += "\n";
        }
    const int rowsOfPanels = panels.size() > 2 ? 2 : 1;
    std::string gp = "set terminal pngcairo size " + std::to_string(MapWidth) + "," + std::to_string(MapHeight) +
                     " noenhanced font 'DejaVu Sans,11'\n";
    gp += "set output " + Quoted(pngFile) + "\n";
    // A cell without figures is NaN, an undefined value that gnuplot leaves
    // empty. Declared missing, its row would be skipped, and an image with a
    // row skipped is no grid: gnuplot would drop the whole panel. The points of
    // a scattered set may be skipped.
    if (!grid) gp += "set datafile missing 'NaN'\n";
    gp += "set multiplot layout " + std::to_string(rowsOfPanels) + ",2 title " +
          Quoted(title + "\nmax |dr| within the day (km, log colour scale; empty: no figures)") + "\n";
    gp += "set logscale cb\nset cbtics " + ColourTics(lo, hi) + "\nset mcbtics 10\nset cblabel 'max |dr| (km)' offset 0.8,0\n";
    char range[96];
    std::snprintf(range, sizeof range, "set cbrange [%.6e:%.6e]\n", lo, hi);
    gp += range;
    gp += "set palette defined (0 '#2c115f', 1 '#721f81', 2 '#b73779', 3 '#f1605d', 4 '#feb078', 5 '#fcfdbf')\n";
    gp += std::string("set xlabel '") + ax.label + "'\nset ylabel '" + ay.label + "'\n";
    if (grid) {
        gp += "set xrange [-0.5:" + std::to_string(xs.size()) + "-0.5]\nset yrange [-0.5:" +
              std::to_string(ys.size()) + "-0.5]\n";
        gp += "set xtics " + RoundTics(xs, ax.unit) + "\nset ytics " + RoundTics(ys, ay.unit) + "\n";
    } else {
        gp += "set offsets graph 0.05, graph 0.05, graph 0.05, graph 0.05\n";
    }
    for (std::size_t p = 0; p < panels.size(); ++p) {
        gp += "set title " + Quoted(panels[p].second) + "\n";
        gp += "plot " + Quoted(dataFile) + " using 1:2:" + std::to_string(p + 3) +
              (grid ? " with image notitle\n" : " with points pt 5 ps 2.5 lc palette notitle\n");
    }
    gp += "unset multiplot\nset output\n";
    plot.script = std::move(gp);
    return plot;
}

void WriteStudyMap(const ResultsTable& table, const std::string& file, const std::string& title) {
    PendingOutputs outputs;
    WriteOutput(outputs, file, [&](const std::string& png) {
        std::optional<ScratchFolder> scratch;
        try {
            scratch.emplace();
        } catch (const std::filesystem::filesystem_error& e) {
            throw OutputError(std::string("cannot make a temporary folder for the map: ") + e.what());
        }
        const std::string data = (scratch->path / "map.dat").string();
        const StudyMapPlot plot = MakeStudyMapPlot(table, title, data, png);
        {
            std::ofstream out(data, std::ios::binary);
            out << plot.data;
            out.close();
            if (!out) throw OutputError("cannot write the map's data in " + scratch->path.string());
        }
        DrawWithGnuplot(*scratch, plot.script, png, MapWidth, MapHeight);
    });
    outputs.Commit();
}

} // namespace pramutik
