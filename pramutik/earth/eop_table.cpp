// Earth-orientation tables: the four layouts read into one list of nodes, and
// their Lagrange interpolation.
//
// Each node's moment is tabulated in UTC (0h, or 12h); the interpolation runs
// in TT, the scale of the moments asked for: t_k = MJD_k + (TAI - UTC +
// 32.184 s) / 86400, counted in days from the first node's day so that long
// double keeps 1e-15 s. UT1 - TAI = (UT1 - UTC) - (TAI - UTC) is smooth where
// UT1 - UTC steps by a whole second at a leap second, so it is the function
// interpolated; the abscissae are the nodes' own TT moments (one node step
// across a leap second is 1 s longer than the others, which the Lagrange
// formula takes as it is).
//
// Lagrange through n nodes t_j, values f_j:
//     f(t) = sum_j f_j prod_{i != j} (t - t_i) / (t_j - t_i).
// With daily nodes and the four nearest, the interpolation error of UT1 is
// about 10 microseconds and of polar motion about 0.01 mas (IERS Gazette 13),
// below the tabulated values' own errors.
#include "pramutik/earth/eop_table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <erfa.h>

#include "pramutik/base/error.hpp"
#include "pramutik/base/file_text.hpp"
#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

Error Malformed(const std::string& file, long line, const std::string& message) {
    return Error(ErrorCode::MalformedFile, message, file, static_cast<int>(line));
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t a = 0;
    for (;;) {
        while (a < line.size() && static_cast<unsigned char>(line[a]) <= ' ') ++a;
        if (a == line.size()) return tokens;
        std::size_t b = a;
        while (b < line.size() && static_cast<unsigned char>(line[b]) > ' ') ++b;
        tokens.push_back(line.substr(a, b - a));
        a = b;
    }
}

bool Whole(std::string_view token, long long& value) { return DecimalField(token, 0, token.size(), value) && !token.empty(); }

// A field of fixed columns [from, from + count) (0-based), blanks around it
// allowed; false for an empty or malformed one.
bool FixedNumber(std::string_view line, std::size_t from, std::size_t count, extended& value) {
    if (from >= line.size()) return false;
    std::string_view f = line.substr(from, std::min(count, line.size() - from));
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    return !f.empty() && ReadNumber(f, value);
}

bool BlankColumns(std::string_view line, std::size_t from, std::size_t count) {
    for (std::size_t k = from; k < from + count && k < line.size(); ++k)
        if (line[k] != ' ') return false;
    return true;
}

// TAI - UTC (s) at a UTC moment given as an MJD with its fraction; false before 1960.
bool TaiMinusUtcOfUtc(extended mjdUtc, double& dat) {
    const extended day = std::floor(mjdUtc);
    int iy, im, id;
    double fd;
    if (eraJd2cal(2400000.5, static_cast<double>(day), &iy, &im, &id, &fd) != 0) return false;
    const int status = eraDat(iy, im, id, static_cast<double>(mjdUtc - day), &dat);
    return status >= 0 && status != 1;
}

std::string DateOfMjd(extended mjd) {
    int iy, im, id, ihmsf[4];
    char text[64];
    if (eraD2dtf("TT", 0, 2400000.5, static_cast<double>(mjd), &iy, &im, &id, ihmsf) != 0) {
        std::snprintf(text, sizeof text, "MJD %.6Lf", mjd);
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", iy, im, id, ihmsf[0], ihmsf[1], ihmsf[2]);
    return text;
}

// The MJD of a calendar date, or -1 when the date is no date.
long long MjdOfDate(long long y, long long m, long long d) {
    double djm0, djm;
    if (y < 1900 || y > 2200 || eraCal2jd(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), &djm0, &djm) != 0)
        return -1;
    return static_cast<long long>(djm);
}

bool Number(std::string_view token, extended& value) { return ReadNumber(token, value); }

// The format of a first data line, or false when it is none of them.
bool FormatOf(std::string_view line, EopFormat& format) {
    const std::vector<std::string_view> t = Tokens(line);
    long long a, b, c, d;
    extended x;
    // finals2000A: the MJD in columns 8-15 with its point at column 13, a flag at 17.
    if (line.size() >= 27 && line[12] == '.' && FixedNumber(line, 7, 8, x) && (line[16] == 'I' || line[16] == 'P')) {
        format = EopFormat::Finals2000A;
        return true;
    }
    if (t.size() >= 8 && Whole(t[0], a) && Whole(t[1], b) && Whole(t[2], c) && Whole(t[3], d) && d <= 23 &&
        Number(t[4], x) && x > 30000 && a >= 1900 && a <= 2200) {
        format = EopFormat::C04_20;
        return true;
    }
    if (t.size() >= 7 && Whole(t[0], a) && Whole(t[1], b) && Whole(t[2], c) && Whole(t[3], d) && a >= 1900 &&
        a <= 2200) {
        format = EopFormat::C04_14;
        return true;
    }
    if (t.size() >= 4 && Number(t[0], x) && x > 30000 && x < 100000) {
        format = EopFormat::Plain;
        return true;
    }
    return false;
}

bool StartsWithNumber(std::string_view line) {
    const std::vector<std::string_view> t = Tokens(line);
    extended x;
    return !t.empty() && Number(t[0], x);
}

// One data line of the table's format into a node; false with `why` when malformed.
bool ReadNode(std::string_view line, EopFormat format, EopNode& node, bool& empty, std::string& why) {
    empty = false;
    const std::vector<std::string_view> t = Tokens(line);
    extended v[4];
    long long y = 0, m = 0, d = 0, h = 0;
    switch (format) {
    case EopFormat::Finals2000A: {
        long long yy, mm, dd;
        auto two = [&](std::size_t at, long long& out) {
            std::string_view f = line.substr(at, 2);
            if (f[0] == ' ') f.remove_prefix(1);
            return Whole(f, out);
        };
        if (line.size() < 15 || !two(0, yy) || !two(2, mm) || !two(4, dd) || !FixedNumber(line, 7, 8, node.mjdUtc)) {
            why = "a finals2000A line starts with the date YYMMDD and the MJD in columns 8-15";
            return false;
        }
        if (line.size() < 27 || (BlankColumns(line, 16, 52))) {
            empty = true; // a future date without values
            return true;
        }
        const char pmFlag = line[16], utFlag = line.size() > 57 ? line[57] : ' ';
        if (!FixedNumber(line, 18, 9, v[0]) || !FixedNumber(line, 37, 9, v[1]) || !FixedNumber(line, 58, 10, v[2]) ||
            (pmFlag != 'I' && pmFlag != 'P') || (utFlag != 'I' && utFlag != 'P')) {
            why = "a finals2000A line holds the flags (columns 17, 58, I or P), x and y (columns 19-27, 38-46) and "
                  "UT1-UTC (59-68)";
            return false;
        }
        node.predicted = pmFlag == 'P' || utFlag == 'P';
        y = yy + (yy >= 73 ? 1900 : 2000); // the file starts in 1973
        m = mm;
        d = dd;
        break;
    }
    case EopFormat::C04_14:
    case EopFormat::C04_20: {
        const std::size_t at = format == EopFormat::C04_20 ? 5 : 4;
        if (t.size() < at + 3 || !Whole(t[0], y) || !Whole(t[1], m) || !Whole(t[2], d) ||
            (format == EopFormat::C04_20 && !Whole(t[3], h)) || !Number(t[at - 1], node.mjdUtc) ||
            !Number(t[at], v[0]) || !Number(t[at + 1], v[1]) || !Number(t[at + 2], v[2])) {
            why = format == EopFormat::C04_20 ? "an EOP 20 C04 line holds YYYY MM DD HH MJD x y UT1-UTC ..."
                                              : "an EOP 14 C04 line holds YYYY MM DD MJD x y UT1-UTC ...";
            return false;
        }
        if (t.size() < at + 5) {
            why = "the line is cut short: at least LOD or dX, dY follow UT1-UTC in an EOP C04 line";
            return false;
        }
        break;
    }
    case EopFormat::Plain:
        if (t.size() != 4 || !Number(t[0], node.mjdUtc) || !Number(t[1], v[0]) || !Number(t[2], v[1]) ||
            !Number(t[3], v[2])) {
            why = "a line of the plain table holds 4 numbers: MJD, x (\"), y (\"), UT1-UTC (s)";
            return false;
        }
        break;
    }
    if (format != EopFormat::Plain) {
        const long long mjd = MjdOfDate(y, m, d);
        const extended hour = format == EopFormat::C04_20 ? static_cast<extended>(h) / 24 : 0;
        if (mjd < 0 || h > 23 || std::fabs(static_cast<extended>(mjd) + hour - node.mjdUtc) > 1e-3L) {
            why = "the date does not agree with the MJD (which is " + DateOfMjd(node.mjdUtc).substr(0, 10) + ")";
            return false;
        }
    }
    node.xp = v[0];
    node.yp = v[1];
    node.ut1MinusUtc = v[2];
    if (std::fabs(node.xp) > 2 || std::fabs(node.yp) > 2) {
        why = "a polar motion beyond 2 arcseconds";
        return false;
    }
    if (std::fabs(node.ut1MinusUtc) > 1) {
        why = "|UT1 - UTC| beyond 1 s";
        return false;
    }
    return true;
}

} // namespace

const char* EopFormatName(EopFormat format) {
    switch (format) {
    case EopFormat::Finals2000A: return "IERS finals2000A";
    case EopFormat::C04_14: return "IERS EOP 14 C04";
    case EopFormat::C04_20: return "IERS EOP 20 C04";
    case EopFormat::Plain: return "a table of MJD, x, y, UT1-UTC";
    }
    return "?";
}

EopTable ReadEopText(const std::string& text, const std::string& file) {
    EopTable table;
    table.file = file;
    bool formatKnown = false;
    long emptyFrom = 0, emptyLines = 0, firstPredicted = 0;
    for (const TextLine& l : SplitLines(text)) {
        std::string_view line = l.text;
        std::size_t a = 0;
        while (a < line.size() && static_cast<unsigned char>(line[a]) <= ' ') ++a;
        if (a == line.size() || line[a] == '#') continue;
        if (!formatKnown) {
            if (!StartsWithNumber(line)) continue; // header text
            if (!FormatOf(line, table.format))
                throw Malformed(file, l.number,
                                "no Earth-orientation data line (finals2000A, EOP 14 or 20 C04, or MJD x y UT1-UTC)");
            formatKnown = true;
        }
        if (!l.ended)
            throw Malformed(file, l.number, "the file ends inside this line (no line end): the file is cut");
        for (char c : line)
            if (static_cast<unsigned char>(c) < ' ' && c != '\t')
                throw Malformed(file, l.number, "a control character in a data line");
        EopNode node;
        node.line = l.number;
        bool empty = false;
        std::string why;
        if (!ReadNode(line, table.format, node, empty, why)) throw Malformed(file, l.number, why);
        if (empty) {
            if (emptyLines++ == 0) emptyFrom = l.number;
            continue;
        }
        if (emptyLines > 0)
            throw Malformed(file, l.number,
                            "values after the line without values at line " + std::to_string(emptyFrom));
        double dat;
        if (!TaiMinusUtcOfUtc(node.mjdUtc, dat))
            throw Malformed(file, l.number, "a moment without UTC (before 1960 or beyond ERFA's calendar)");
        if (table.nodes.empty()) table.mjd0 = static_cast<long long>(std::floor(node.mjdUtc));
        node.tt = (node.mjdUtc - static_cast<extended>(table.mjd0)) + (static_cast<extended>(dat) + 32.184L) / 86400;
        node.ut1MinusTai = node.ut1MinusUtc - static_cast<extended>(dat);
        if (!table.nodes.empty() && !(node.mjdUtc > table.nodes.back().mjdUtc))
            throw Malformed(file, l.number,
                            "the moments do not increase: this one follows that of line " +
                                std::to_string(table.nodes.back().line));
        if (node.predicted && firstPredicted == 0) firstPredicted = l.number;
        table.nodes.push_back(node);
    }
    if (table.nodes.size() < 2) throw Malformed(file, 0, "fewer than two Earth-orientation data lines");
    extended step = table.nodes[1].tt - table.nodes[0].tt;
    for (std::size_t k = 2; k < table.nodes.size(); ++k) step = std::min(step, table.nodes[k].tt - table.nodes[k - 1].tt);
    // A step 1 s longer at a leap second stays below the bound.
    table.maxStep = 1.5L * step;
    if (firstPredicted > 0)
        table.notes.push_back("the values from line " + std::to_string(firstPredicted) + " of " + file +
                              " on are partly predictions (flag P)");
    if (emptyLines > 0)
        table.notes.push_back(std::to_string(emptyLines) + " lines from line " + std::to_string(emptyFrom) + " of " +
                              file + " hold dates without values and are skipped");
    return table;
}

EopTable ReadEopTable(const std::string& file) { return ReadEopText(ReadFileText(file, "an Earth-orientation file"), file); }

EopValues InterpolateEop(const EopTable& table, long long mjdTT, extended secondTT) {
    const std::vector<EopNode>& n = table.nodes;
    extended t = static_cast<extended>(mjdTT - table.mjd0) + secondTT / 86400;
    // A moment at a node but for the rounding of its TT (1 us) is at the node.
    constexpr extended rounding = 1e-11L;
    {
        auto near = std::lower_bound(n.begin(), n.end(), t - rounding, [](const EopNode& e, extended x) { return e.tt < x; });
        if (near != n.end() && std::fabs(near->tt - t) <= rounding) t = near->tt;
    }
    // The node interval [k, k + 1] holding t.
    auto after = std::upper_bound(n.begin(), n.end(), t, [](extended x, const EopNode& e) { return x < e.tt; });
    std::size_t k = static_cast<std::size_t>(after - n.begin());
    const bool inside = n.size() >= 2 && t >= n.front().tt && t <= n.back().tt;
    if (inside && k == n.size()) k = n.size() - 1; // t at the last node
    // t at the last node of a run before a gap: the interval that ends there.
    if (inside && k >= 2 && k < n.size() && t == n[k - 1].tt && n[k].tt - n[k - 1].tt > table.maxStep) --k;
    if (!inside || n[k].tt - n[k - 1].tt > table.maxStep) {
        std::string runs;
        std::size_t start = 0;
        int shown = 0;
        for (std::size_t j = 1; j <= n.size() && shown < 6; ++j)
            if (j == n.size() || n[j].tt - n[j - 1].tt > table.maxStep) {
                runs += (runs.empty() ? "" : ", ") + DateOfMjd(n[start].mjdUtc).substr(0, 10) + " to " +
                        DateOfMjd(n[j - 1].mjdUtc).substr(0, 10);
                start = j;
                ++shown;
            }
        throw Error(ErrorCode::InvalidArgument,
                    "the moment " + DateOfMjd(static_cast<extended>(mjdTT) + secondTT / 86400) +
                        " TT lies outside the Earth-orientation data (" + runs + " UTC)",
                    table.file);
    }
    // The run of nodes without gaps that holds the interval [k - 1, k], and
    // four nodes of it: two before and two after t where the run allows.
    std::size_t rs = k - 1, re = k;
    while (rs > 0 && n[rs].tt - n[rs - 1].tt <= table.maxStep) --rs;
    while (re + 1 < n.size() && n[re + 1].tt - n[re].tt <= table.maxStep) ++re;
    const std::size_t m = std::min<std::size_t>(4, re - rs + 1);
    const std::size_t lo = std::clamp(k >= 2 ? k - 2 : 0, rs, re + 1 - m), hi = lo + m - 1;
    EopValues out;
    for (std::size_t j = lo; j <= hi; ++j) {
        extended w = 1;
        for (std::size_t i = lo; i <= hi; ++i)
            if (i != j) w *= (t - n[i].tt) / (n[j].tt - n[i].tt);
        out.xp += w * n[j].xp;
        out.yp += w * n[j].yp;
        out.ut1MinusTai += w * n[j].ut1MinusTai;
        out.predicted = out.predicted || n[j].predicted;
    }
    return out;
}

extended TaiMinusUtcAt(long long mjdTT, extended secondTT) {
    double tai1, tai2, utc1, utc2, dat;
    const double day = static_cast<double>(mjdTT), fraction = static_cast<double>(secondTT / 86400);
    if (eraTttai(2400000.5 + day, fraction, &tai1, &tai2) != 0 || eraTaiutc(tai1, tai2, &utc1, &utc2) < 0 ||
        !TaiMinusUtcOfUtc(static_cast<extended>(utc1 - 2400000.5) + static_cast<extended>(utc2), dat))
        throw Error(ErrorCode::InvalidArgument,
                    "no UTC at " + DateOfMjd(static_cast<extended>(mjdTT) + secondTT / 86400) + " TT (before 1960)");
    return static_cast<extended>(dat);
}

} // namespace pramutik
