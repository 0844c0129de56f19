/*
 * Turns orbit outcomes into lines of a results CSV, reads such files back under strict checks,
 * joins the files of shards and condenses a table into a console summary. ResultsHeader fixes the
 * column layout: ResultsRow fills the same cells in the same order, and ReadResultsCsv accepts a
 * header only when ResultsHeader can rebuild it. The table that ReadResultsCsv returns feeds both
 * MergeResults, which sorts its rows and hands them to WriteResultsTable, and ResultsSummary,
 * which looks its columns up by name. Rows are kept as text throughout, so their figures pass a
 * merge digit for digit.
 */
#include "tools/study/study_results.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

// The header takes its names from this array while AppendDays writes the values in an order of its
// own; the two orders must agree, and no check compares them.
constexpr const char* DayFigures[4] = {"dr", "R", "T", "N"};

std::string Cell(const char* format, extended x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// The start's two-body ellipse: altitude of pericentre (km), e, i (deg).
void EllipseOfStart(const StudyOrbit& o, extended mu, extended re, extended out[3]) {
    // With a = 7000, e = 0.1 and re = 6378 the altitude is 7000 * 0.9 - 6378 = -78 km: a
    // pericentre below the surface stays negative.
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
    // The energy equation solved for a. A circular speed, v2 = mu / rr, gives a = rr. At escape
    // speed the divisor is 0 and a infinite; e2 is then 1 and the altitude inf * 0, a nan.
    const extended a = 1.0L / (2.0L / rr - v2 / mu);
    const extended e2 = 1.0L - hh * hh / (mu * a);
    // Rounding can leave e2 of a circular orbit just below zero, where the root would be nan; it
    // counts as e = 0.
    const extended e = e2 > 0 ? std::sqrt(e2) : 0.0L;
    out[0] = a * (1.0L - e) - re;
    out[1] = e;
    // The clamp keeps a ratio that rounding pushed past 1 inside the domain of acos. Radial motion
    // has h = 0 and no plane, so its inclination is given as 0.
    out[2] = hh > 0 ? std::acos(std::clamp(h[2] / hh, -1.0L, 1.0L)) * (180.0L / 3.14159265358979323846264338327950288L)
                    : 0.0L;
}

// A text as one cell: no commas (as ';'), quotes or control characters (as ' ').
std::string CleanReason(std::string s) {
    // SplitCells knows no quoting: a comma left in the text would add a cell, and RowFault would
    // refuse the row when it is read back.
    for (char& c : s)
        if (c == ',') c = ';';
        else if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return s;
}

// Appends four cells for each of `count` days, empty ones for days that are not there. With count
// = 3 and one day held, 4 figures and 8 empty cells follow, so later columns keep their place.
void AppendDays(std::string& row, const std::vector<DayMaxima>& days, int count) {
    for (int d = 0; d < count; ++d) {
        if (static_cast<std::size_t>(d) < days.size()) {
            const DayMaxima& m = days[static_cast<std::size_t>(d)];
            for (extended x : {m.dr, m.R, m.T, m.N}) row += "," + ScientificText(x, 16);
        } else {
            row += ",,,,";
        }
    }
}

// Takes its reason from errno, so nothing that may change errno can stand between the failed call
// and this one.
[[noreturn]] void FileFailure(ErrorCode code, const std::string& file) {
    throw Error(code, std::strerror(errno), file);
}

// The name stays in the target's folder because rename cannot cross file systems; the process
// number keeps two processes from sharing one temporary.
std::string TemporaryNextTo(const std::string& file) {
    return file + ".tmp" + std::to_string(::getpid());
}

} // namespace

// For D days the line has 13 leading cells, 4 D from the first state, 4 D from the fit and 2
// closing ones, so 23 for one day. RowFault relies on the status being cell 10, counted from 0.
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
    // ReadResumption compares these cells as text with those of a stored row, so another format
    // here would make existing files look like another study's.
    for (extended x : o.orbit.value) row += "," + Cell("%.18Lg", x);
    extended ellipse[3];
    EllipseOfStart(o.orbit, mu, re, ellipse);
    for (extended x : ellipse) row += "," + Cell("%.10Lg", x);
    row += "," + o.status;
    // Only a done orbit has fit figures. For the others ",," holds the places of the two fit cells
    // and the empty vector makes AppendDays write blank days; o.first is written whatever the
    // status.
    const bool fit = o.status == StatusDone;
    row += fit ? "," + std::to_string(o.fitIterations) + "," + ScientificText(o.fitRms, 16) : std::string(",,");
    AppendDays(row, o.first, days);
    AppendDays(row, fit ? o.fitted : std::vector<DayMaxima>{}, days);
    return row + "," + CleanReason(context.setup) + "," + CleanReason(o.reason) + "\n";
}

std::string SetupOfRow(const std::string& row) {
    const std::size_t last = row.rfind(',');
    // A comma at position 0 has to be caught here, since last - 1 would wrap around and the next
    // search would cover the whole row.
    if (last == std::string::npos || last == 0) return {};
    const std::size_t before = row.rfind(',', last - 1);
    return before == std::string::npos ? std::string() : row.substr(before + 1, last - before - 1);
}

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = line.find(',', begin);
        // For the last cell comma is npos, and npos - begin still exceeds what is left, so substr
        // takes the rest. "a,,b," gives four cells, an empty line one empty cell.
        cells.push_back(line.substr(begin, comma - begin));
        if (comma == std::string::npos) return cells;
        begin = comma + 1;
    }
}

int DaysOfHeader(const std::string& header) {
    int days = 0;
    // The length test keeps c.size() - 6 from wrapping. Only names are counted, not their day
    // numbers; ReadResultsCsv settles those by rebuilding the header from the count.
    for (const std::string& c : SplitCells(header))
        if (c.rfind("osc_d", 0) == 0 && c.size() > 8 && c.compare(c.size() - 6, 6, "_dr_km") == 0) ++days;
    return days;
}

namespace {

// Stricter than strtoull, which would skip blanks and turn "-1" into a huge number.
bool IsDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A cell of figures as ResultsRow writes it: a number that strtod reads whole
// (the ellipse of a start that is no ellipse may be inf or nan).
bool IsNumberCell(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    // strtod skips leading blanks, hence the second test. The value is not used, so a figure
    // outside the range of double, such as 1e-4000, passes as well.
    return end == s.c_str() + s.size() && s.find_first_of(" \t\n\r\f\v") == std::string::npos;
}

// Empty, or what is wrong with a row of `columns` cells (the header's).
std::string RowFault(const std::vector<std::string>& c, std::size_t columns) {
    // The cell count comes first, because the fixed indices further down are valid only for a row
    // as long as the header.
    if (c.size() != columns)
        return std::to_string(c.size()) + " cells where the header names " + std::to_string(columns);
    if (!IsDigits(c[0])) return "a row must begin with its orbit number";
    for (std::size_t k = 0; k < c.size(); ++k)
        for (char ch : c[k])
            if (static_cast<unsigned char>(ch) < 32 || ch == 127)
                return "a control character in cell " + std::to_string(k + 1);
    constexpr std::size_t status = 10, firstFigure = 11;
    if (c[status].empty() || c[status].find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
        return "the status '" + c[status] + "' is not a word";
    for (std::size_t k = 1; k < status; ++k)
        if (!IsNumberCell(c[k])) return "cell " + std::to_string(k + 1) + " is no number";
    // Stops before the last two cells, setup and reason, which are free text. With 23 columns,
    // cells 11 to 20 are checked.
    for (std::size_t k = firstFigure; k + 2 < columns; ++k)
        if (!c[k].empty() && !IsNumberCell(c[k])) return "cell " + std::to_string(k + 1) + " is neither empty nor a number";
    return {};
}

} // namespace

ResultsTable ReadResultsCsv(const std::string& file) {
    // A device or a pipe could be read without end.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Error(ErrorCode::FileNotOpened, "not a regular file (a device, a pipe or a folder)", file);
    std::ifstream in(file, std::ios::binary);
    if (!in) FileFailure(ErrorCode::FileNotOpened, file);
    // Read whole and in binary, so that positions in the text are byte offsets in the file;
    // RunStudy later cuts the file at completeBytes.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) FileFailure(ErrorCode::FileNotRead, file);
    ResultsTable table;
    std::size_t pos = 0, columns = 0;
    int line = 0;
    // Each pass takes one line up to its LF. A file of a 200-byte header line, a 300-byte row and
    // a row without LF ends with completeBytes = 500 and cutLine = 3.
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        ++line;
        if (lf == std::string::npos) { // cut short: left out
            table.cutLine = line;
            break;
        }
        std::string l = text.substr(pos, lf - pos);
        if (line == 1) {
            const int days = DaysOfHeader(l);
            if (days < 1 || (l != ResultsHeader(OrbitForm::Kepler, days) && l != ResultsHeader(OrbitForm::State, days)))
                throw Error(ErrorCode::MalformedFile, "no header line of a study's results", file, 1);
            table.header = l;
            columns = SplitCells(l).size();
        } else {
            if (const std::string fault = RowFault(SplitCells(l), columns); !fault.empty())
                throw Error(ErrorCode::MalformedFile, "malformed row: " + fault, file, line);
            // RowFault has shown that digits run up to the first comma, where strtoull stops.
            // errno is cleared first because success would leave an old ERANGE standing.
            errno = 0;
            const unsigned long long k = std::strtoull(l.c_str(), nullptr, 10);
            if (errno == ERANGE)
                throw Error(ErrorCode::MalformedFile, "malformed row: the orbit number is too large", file, line);
            // Strictly rising numbers exclude repeats and make back() the largest, which RunStudy
            // uses to decide whether it may append.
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
    // Reached with an empty file or with a header line still lacking its LF, as neither gets to
    // the check in the loop.
    if (table.header.empty()) throw Error(ErrorCode::MalformedFile, "no header line of a study's results", file, 1);
    return table;
}

// In "...; 400 orbits (grid H)" the last "; " leads to "400", the nine characters from the next
// blank must be " orbits (" and the cell must close with ')'. On false, count is left as it was.
bool OrbitCountOfSetup(const std::string& setup, std::size_t& count) {
    const std::size_t at = setup.rfind("; ");
    if (at == std::string::npos) return false;
    const std::size_t space = setup.find(' ', at + 2);
    if (space == std::string::npos || setup.compare(space, 9, " orbits (") != 0 || setup.back() != ')') return false;
    const std::string n = setup.substr(at + 2, space - at - 2);
    unsigned long long k = 0;
    errno = 0;
    if (!IsDigits(n) || (k = std::strtoull(n.c_str(), nullptr, 10), errno == ERANGE)) return false;
    count = static_cast<std::size_t>(k);
    return true;
}

void WriteResultsTable(const ResultsTable& table, const std::string& file) {
    // A link is followed (the file it names is replaced), and no device, pipe or
    // folder is ever renamed over.
    std::string target = file;
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        target = std::filesystem::weakly_canonical(file, ec).string();
        if (ec) target = file;
    }
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Error(ErrorCode::FileNotOpened, "not a regular file (a device, a pipe or a folder)", file);
    const std::string temporary = TemporaryNextTo(target);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) FileFailure(ErrorCode::FileNotOpened, temporary);
    auto line = [f](const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputc('\n', f) != EOF;
    };
    bool ok = line(table.header);
    for (const std::string& row : table.rows) ok = ok && line(row);
    // fclose comes first so that it runs even after a failed write. It flushes the buffer, so a
    // full disk may show only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        // remove may change errno, from which FileFailure takes its reason.
        const int saved = errno;
        std::remove(temporary.c_str());
        errno = saved;
        FileFailure(ErrorCode::FileNotRead, file);
    }
}

void MergeResults(const std::vector<std::string>& shards, const std::string& out) {
    if (shards.empty()) throw Error(ErrorCode::InvalidArgument, "no shard file to merge");
    ResultsTable merged;
    std::string setup, setupFile; // the setup cell of the first row, and its file
    std::map<std::size_t, std::pair<std::string, std::string>> rows; // orbit -> row, file
    // The setup cell without its orbits part, and that part.
    auto settingsOf = [](const std::string& cell) { return cell.substr(0, cell.rfind("; ")); };
    for (const std::string& file : shards) {
        ResultsTable t = ReadResultsCsv(file);
        // A resumed study drops a cut line and runs its orbit again; a merge has nothing to
        // replace it with.
        if (t.cutLine)
            throw Error(ErrorCode::MalformedFile, "malformed row: the last line has no line end (an unfinished shard?)",
                        file, t.cutLine);
        if (merged.header.empty()) merged.header = t.header;
        else if (t.header != merged.header)
            throw Error(ErrorCode::MalformedFile, "its header differs from that of " + shards.front(), file, 1);
        for (std::size_t j = 0; j < t.rows.size(); ++j) {
            // Row j stands on line j + 2, since lines count from 1 and the header is the first.
            const int line = static_cast<int>(j) + 2;
            const std::string cell = SetupOfRow(t.rows[j]);
            const std::string orbit = "orbit " + std::to_string(t.orbit[j]);
            // The first row met in any shard sets the setup that later rows must repeat. A shard
            // with a header alone passes and sets nothing.
            if (setup.empty()) {
                setup = cell;
                setupFile = file;
                std::size_t count = 0;
                if (!OrbitCountOfSetup(setup, count))
                    throw Error(ErrorCode::MalformedFile,
                                "the setup cell names no number of orbits ('; N orbits (...)' at its end)", file, line);
            }
            if (cell != setup) {
                const bool grid = settingsOf(cell) == settingsOf(setup);
                throw Error(ErrorCode::MalformedFile,
                            orbit + (grid ? " is of another grid or orbits list (" + cell.substr(cell.rfind("; ") + 2) +
                                                ") than " + setupFile + " (" + setup.substr(setup.rfind("; ") + 2) + ")"
                                          : " was run with other settings (" + cell + ") than " + setupFile + " (" +
                                                setup + ")"),
                            file, line);
            }
            // On a repeated orbit emplace keeps the earlier entry and returns it, which gives the
            // message the name of the other file.
            const auto [it, added] = rows.emplace(t.orbit[j], std::make_pair(std::move(t.rows[j]), file));
            if (!added) throw Error(ErrorCode::MalformedFile, orbit + " is in " + it->second.second + " as well", file, line);
        }
    }
    if (rows.empty()) throw Error(ErrorCode::InvalidArgument, "no shard file holds an orbit");
    std::size_t count = 0;
    OrbitCountOfSetup(setup, count);
    if (rows.rbegin()->first >= count)
        throw Error(ErrorCode::MalformedFile,
                    "orbit " + std::to_string(rows.rbegin()->first) + " is beyond the study's " +
                        std::to_string(count) + " orbits",
                    rows.rbegin()->second.second);
    std::vector<std::size_t> missing;
    // Since no number reaches count, finding none missing proves that the rows are exactly 0 to
    // count - 1.
    for (std::size_t k = 0; k < count; ++k)
        if (!rows.count(k)) missing.push_back(k);
    if (!missing.empty()) {
        std::string list;
        for (std::size_t j = 0; j < missing.size() && j < 10; ++j) list += (j ? ", " : "") + std::to_string(missing[j]);
        if (missing.size() > 10) list += ", ...";
        throw Error(ErrorCode::InvalidArgument,
                    std::string("no shard holds orbit") + (missing.size() == 1 ? " " : "s ") + list + " (" +
                        std::to_string(missing.size()) + " of the study's " + std::to_string(count) +
                        " orbits): a shard is missing or unfinished");
    }
    for (auto& [k, row] : rows) {
        merged.orbit.push_back(k);
        merged.rows.push_back(std::move(row.first));
    }
    WriteResultsTable(merged, out);
}

std::string ResultsSummary(const ResultsTable& table) {
    const std::vector<std::string> names = SplitCells(table.header);
    const int days = DaysOfHeader(table.header);
    // Needs a header made by ResultsHeader: a name that is absent gives names.size(), one past the
    // last cell.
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
            // The largest over the days: 0.002, 0.010 and 0.007 give 0.010. fmax passes over a
            // nan, and an empty cell reads as 0.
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
    // The median is the lower middle one: index 1 of 4 orbits, index 2 of 5. With a single orbit
    // all three lines show it.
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
