#include "tools/study/study_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "tools/compare/report.hpp"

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
std::string IndexTics(const std::vector<double>& values) {
    const std::size_t n = values.size(), m = n <= 12 ? n : 6;
    std::string s = "(";
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t k = m == 1 ? 0 : (j * (n - 1) + (m - 1) / 2) / (m - 1);
        char t[64];
        std::snprintf(t, sizeof t, "%s\"%.4g\" %zu", j ? ", " : "", values[k], k);
        s += t;
    }
    return s + ")";
}

} // namespace

void WriteStudyMap(const ResultsTable& table, const std::string& file, const std::string& title) {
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
        if (rows.back().size() != names.size()) rows.pop_back();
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
            const double x = std::strtod(text.c_str(), nullptr);
            if (!(x > 0)) continue;
            v[p] = std::isnan(v[p]) ? x : std::max(v[p], x);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    if (!(hi > 0)) throw OutputError(file + ": no orbit of the results has figures to map");
    if (!(hi > lo)) hi = lo * 10;
    const bool grid = cells.size() == xs.size() * ys.size();

    const ScratchFolder scratch;
    const std::string data = (scratch.path / "map.dat").string();
    {
        std::ofstream out(data);
        for (std::size_t j = 0; j < ys.size(); ++j)
            for (std::size_t i = 0; i < xs.size(); ++i) {
                const auto it = cells.find({xs[i], ys[j]});
                if (it == cells.end()) continue;
                char line[64];
                if (grid) std::snprintf(line, sizeof line, "%zu %zu", i, j);
                else std::snprintf(line, sizeof line, "%.10g %.10g", xs[i], ys[j]);
                out << line;
                for (double v : it->second) {
                    std::snprintf(line, sizeof line, " %.6e", v);
                    out << (std::isnan(v) ? std::string(" NaN") : std::string(line));
                }
                out << "\n";
            }
        if (!out) throw OutputError("cannot write the map's data in " + scratch.path.string());
    }
    const int rowsOfPanels = panels.size() > 2 ? 2 : 1;
    std::string gp = "set terminal pngcairo size " + std::to_string(MapWidth) + "," + std::to_string(MapHeight) +
                     " font 'DejaVu Sans,11'\n";
    gp += "set output " + Quoted(file) + "\n";
    gp += "set datafile missing 'NaN'\n";
    gp += "set multiplot layout " + std::to_string(rowsOfPanels) + ",2 title " +
          Quoted(title + "\nmax |dr| within the day (km, log colour scale; empty: no figures)") + "\n";
    gp += "set logscale cb\nset format cb '%.0e'\nset mcbtics 10\nset cblabel 'max |dr| (km)' offset 0.8,0\n";
    char range[96];
    std::snprintf(range, sizeof range, "set cbrange [%.6e:%.6e]\n", lo, hi);
    gp += range;
    gp += "set palette defined (0 '#2c115f', 1 '#721f81', 2 '#b73779', 3 '#f1605d', 4 '#feb078', 5 '#fcfdbf')\n";
    gp += std::string("set xlabel '") + ax.label + "'\nset ylabel '" + ay.label + "'\n";
    if (grid) {
        gp += "set xrange [-0.5:" + std::to_string(xs.size()) + "-0.5]\nset yrange [-0.5:" +
              std::to_string(ys.size()) + "-0.5]\n";
        gp += "set xtics " + IndexTics(xs) + "\nset ytics " + IndexTics(ys) + "\n";
    } else {
        gp += "set offsets graph 0.05, graph 0.05, graph 0.05, graph 0.05\n";
    }
    for (std::size_t p = 0; p < panels.size(); ++p) {
        gp += "set title " + Quoted(panels[p].second) + "\n";
        gp += "plot " + Quoted(data) + " using 1:2:" + std::to_string(p + 3) +
              (grid ? " with image notitle\n" : " with points pt 5 ps 2.5 lc palette notitle\n");
    }
    gp += "unset multiplot\nset output\n";
    DrawWithGnuplot(scratch, gp, file, MapWidth, MapHeight);
}

} // namespace pramutik
