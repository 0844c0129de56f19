#include "tools/study/study_results.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

#include "pramutik/base/error.hpp"

namespace pramutik {

namespace {

constexpr const char* DayFigures[4] = {"dr", "R", "T", "N"};

std::string Cell(const char* format, extended x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// The start's two-body ellipse: altitude of pericentre (km), e, i (deg).
void EllipseOfStart(const StudyOrbit& o, extended mu, extended re, extended out[3]) {
    if (o.form == OrbitForm::Kepler) {
        out[0] = o.value[0] * (1.0L - o.value[1]) - re;
        out[1] = o.value[1];
        out[2] = o.value[2];
        return;
    }
    const extended* s = o.value;
    const extended rr = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    const extended v2 = s[3] * s[3] + s[4] * s[4] + s[5] * s[5];
    const extended h[3] = {s[1] * s[5] - s[2] * s[4], s[2] * s[3] - s[0] * s[5], s[0] * s[4] - s[1] * s[3]};
    const extended hh = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const extended a = 1.0L / (2.0L / rr - v2 / mu);
    const extended e2 = 1.0L - hh * hh / (mu * a);
    const extended e = e2 > 0 ? std::sqrt(e2) : 0.0L;
    out[0] = a * (1.0L - e) - re;
    out[1] = e;
    out[2] = hh > 0 ? std::acos(std::clamp(h[2] / hh, -1.0L, 1.0L)) * (180.0L / 3.14159265358979323846264338327950288L)
                    : 0.0L;
}

std::string CleanReason(std::string s) {
    for (char& c : s)
        if (c == ',' ) c = ';';
        else if (c == '"' || c == '\n' || c == '\r') c = ' ';
    return s;
}

void AppendDays(std::string& row, const std::vector<DayMaxima>& days, int count) {
    for (int d = 0; d < count; ++d) {
        if (static_cast<std::size_t>(d) < days.size()) {
            const DayMaxima& m = days[static_cast<std::size_t>(d)];
            for (extended x : {m.dr, m.R, m.T, m.N}) row += "," + Cell("%.16Le", x);
        } else {
            row += ",,,,";
        }
    }
}

[[noreturn]] void FileFailure(ErrorCode code, const std::string& file) {
    throw Error(code, std::strerror(errno), file);
}

std::string TemporaryNextTo(const std::string& file) {
    return file + ".tmp" + std::to_string(::getpid());
}

} // namespace

std::string ResultsHeader(OrbitForm form, int days) {
    std::string h = "orbit,";
    h += form == OrbitForm::Kepler ? KeplerOrbitsHeader : StateOrbitsHeader;
    h += ",hp_km,e0,i0_deg,status,fit_iterations,fit_rms_km";
    for (const char* start : {"osc", "fit"})
        for (int d = 1; d <= days; ++d)
            for (const char* f : DayFigures) h += std::string(",") + start + "_d" + std::to_string(d) + "_" + f + "_km";
    return h + ",setup,reason";
}

std::string ResultsRow(const OrbitOutcome& o, int days, const StudyContext& context) {
    const extended mu = context.mu, re = context.re;
    std::string row = std::to_string(o.orbit.index);
    for (extended x : o.orbit.value) row += "," + Cell("%.18Lg", x);
    extended ellipse[3];
    EllipseOfStart(o.orbit, mu, re, ellipse);
    for (extended x : ellipse) row += "," + Cell("%.10Lg", x);
    row += "," + o.status;
    const bool fit = o.status == StatusDone;
    row += fit ? "," + std::to_string(o.fitIterations) + "," + Cell("%.16Le", o.fitRms) : std::string(",,");
    AppendDays(row, o.first, days);
    AppendDays(row, fit ? o.fitted : std::vector<DayMaxima>{}, days);
    return row + "," + CleanReason(context.setup) + "," + CleanReason(o.reason) + "\n";
}

std::string SetupOfRow(const std::string& row) {
    const std::size_t last = row.rfind(',');
    if (last == std::string::npos || last == 0) return {};
    const std::size_t before = row.rfind(',', last - 1);
    return before == std::string::npos ? std::string() : row.substr(before + 1, last - before - 1);
}

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = line.find(',', begin);
        cells.push_back(line.substr(begin, comma - begin));
        if (comma == std::string::npos) return cells;
        begin = comma + 1;
    }
}

int DaysOfHeader(const std::string& header) {
    int days = 0;
    for (const std::string& c : SplitCells(header))
        if (c.rfind("osc_d", 0) == 0 && c.size() > 8 && c.compare(c.size() - 6, 6, "_dr_km") == 0) ++days;
    return days;
}

ResultsTable ReadResultsCsv(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) FileFailure(ErrorCode::FileNotOpened, file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) FileFailure(ErrorCode::FileNotRead, file);
    ResultsTable table;
    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) break; // cut short: left out
        std::string l = text.substr(pos, lf - pos);
        ++line;
        if (line == 1) {
            if (l.rfind("orbit,", 0) != 0 || DaysOfHeader(l) == 0)
                throw Error(ErrorCode::MalformedFile, "no header line of a study's results", file, 1);
            table.header = l;
        } else {
            char* end = nullptr;
            errno = 0;
            const unsigned long long k = std::strtoull(l.c_str(), &end, 10);
            if (end == l.c_str() || *end != ',' || errno == ERANGE)
                throw Error(ErrorCode::MalformedFile, "a row must begin with its orbit number", file, line);
            if (!table.orbit.empty() && k <= table.orbit.back())
                throw Error(ErrorCode::MalformedFile,
                            "orbit " + std::to_string(k) + " follows orbit " + std::to_string(table.orbit.back()),
                            file, line);
            table.orbit.push_back(static_cast<std::size_t>(k));
            table.rows.push_back(std::move(l));
        }
        pos = lf + 1;
        table.completeBytes = pos;
    }
    if (table.header.empty()) throw Error(ErrorCode::MalformedFile, "no header line of a study's results", file, 1);
    return table;
}

void WriteResultsTable(const ResultsTable& table, const std::string& file) {
    const std::string temporary = TemporaryNextTo(file);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) FileFailure(ErrorCode::FileNotOpened, temporary);
    bool ok = std::fprintf(f, "%s\n", table.header.c_str()) > 0;
    for (const std::string& row : table.rows) ok = ok && std::fprintf(f, "%s\n", row.c_str()) > 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        std::remove(temporary.c_str());
        errno = saved;
        FileFailure(ErrorCode::FileNotRead, file);
    }
}

void MergeResults(const std::vector<std::string>& shards, const std::string& out) {
    if (shards.empty()) throw Error(ErrorCode::InvalidArgument, "no shard file to merge");
    ResultsTable merged;
    std::map<std::size_t, std::pair<std::string, std::string>> rows; // orbit -> row, file
    for (const std::string& file : shards) {
        ResultsTable t = ReadResultsCsv(file);
        if (merged.header.empty()) merged.header = t.header;
        else if (t.header != merged.header)
            throw Error(ErrorCode::MalformedFile, "its header differs from that of " + shards.front(), file, 1);
        for (std::size_t j = 0; j < t.rows.size(); ++j) {
            if (SetupOfRow(t.rows[j]) != SetupOfRow(rows.empty() ? t.rows[0] : rows.begin()->second.first))
                throw Error(ErrorCode::MalformedFile,
                            "orbit " + std::to_string(t.orbit[j]) + " was run with other settings (" +
                                SetupOfRow(t.rows[j]) + ") than the files before",
                            file);
            const auto [it, added] = rows.emplace(t.orbit[j], std::make_pair(std::move(t.rows[j]), file));
            if (!added)
                throw Error(ErrorCode::MalformedFile,
                            "orbit " + std::to_string(t.orbit[j]) + " is in " + it->second.second + " as well", file);
        }
    }
    std::size_t expected = 0;
    for (auto& [k, row] : rows) {
        if (k != expected)
            throw Error(ErrorCode::InvalidArgument,
                        "no shard holds orbit " + std::to_string(expected) + " (the next one held is " +
                            std::to_string(k) + "): a shard is missing or unfinished");
        merged.orbit.push_back(k);
        merged.rows.push_back(std::move(row.first));
        ++expected;
    }
    WriteResultsTable(merged, out);
}

std::string ResultsSummary(const ResultsTable& table) {
    const std::vector<std::string> names = SplitCells(table.header);
    const int days = DaysOfHeader(table.header);
    auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const std::size_t status = column("status"), reason = names.size() - 1;
    std::map<std::string, std::size_t> counts;
    struct Ranked {
        extended fit, first;
        std::size_t row;
    };
    std::vector<Ranked> ranked;
    std::string outside;
    for (std::size_t j = 0; j < table.rows.size(); ++j) {
        const std::vector<std::string> c = SplitCells(table.rows[j]);
        if (c.size() != names.size()) continue;
        ++counts[c[status]];
        if (c[status] != StatusDone) {
            outside += "  orbit " + c[0] + ": " + c[status] + ": " + c[reason] + "\n";
            continue;
        }
        extended fit = 0, first = 0;
        for (int d = 1; d <= days; ++d) {
            fit = std::fmax(fit, std::strtold(c[column("fit_d" + std::to_string(d) + "_dr_km")].c_str(), nullptr));
            first = std::fmax(first, std::strtold(c[column("osc_d" + std::to_string(d) + "_dr_km")].c_str(), nullptr));
        }
        ranked.push_back({fit, first, j});
    }
    std::string s = "study: " + std::to_string(table.rows.size()) + (table.rows.size() == 1 ? " orbit:" : " orbits:");
    for (const auto& [name, n] : counts) s += " " + std::to_string(n) + " " + name;
    s += "\n" + outside;
    if (ranked.empty()) return s + "study: no orbit has figures\n";
    std::sort(ranked.begin(), ranked.end(),
              [](const Ranked& x, const Ranked& y) { return x.fit < y.fit || (x.fit == y.fit && x.row < y.row); });
    char line[512];
    std::snprintf(line, sizeof line, "max |dr| over %d day%s (km)   fitted      first state   orbit and elements\n", days,
                  days == 1 ? "" : "s");
    s += line;
    const std::pair<const char*, const Ranked*> picks[3] = {
        {"best", &ranked.front()}, {"median", &ranked[(ranked.size() - 1) / 2]}, {"worst", &ranked.back()}};
    for (const auto& [label, r] : picks) {
        const std::vector<std::string> c = SplitCells(table.rows[r->row]);
        std::string elements;
        for (std::size_t k = 1; k <= 6; ++k) elements += (k > 1 ? " " : "") + names[k] + "=" + c[k];
        std::snprintf(line, sizeof line, "  %-24s %11.4Le %13.4Le   %s: %s\n", label, r->fit, r->first, c[0].c_str(),
                      elements.c_str());
        s += line;
    }
    return s;
}

} // namespace pramutik
