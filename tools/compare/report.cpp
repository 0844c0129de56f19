/*
 * Turns finished comparisons into text tables, a CSV of residuals and a PNG plot, and puts output
 * files in place together. The tables are returned as strings, while the CSV and the plot are
 * written to the name they are given. For the plot, a data file and a script go into a scratch
 * folder, gnuplot runs as a child process and its picture is checked. PendingOutputs hands out a
 * temporary name for each final one: call Add first, write to the name it returns, then call
 * Commit. Without a Commit its destructor removes the temporaries. Failures are thrown as
 * OutputError.
 */
#include "tools/compare/report.hpp"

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

#include "tools/integrate/file_names.hpp"


extern char** environ;

namespace pramutik {

namespace {

// The format must hold exactly one long double conversion (with the L modifier). Text beyond 63
// characters is cut, not overrun.
std::string Format(const char* format, extended x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// Each value takes 12 characters, a blank and a field of 11; the headings and the blank fillers of
// DailyTable count on that width.
std::string MaximaColumns(const DayMaxima& d) {
    std::string s;
    for (extended x : {d.dr, d.R, d.T, d.N}) s += Format(" %11.4Le", x);
    return s;
}

// fmax passes over a NaN when its other argument is a number, so a day without a usable maximum
// does not spoil the total.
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

// An empty daysFitted means no fit and drops the second block. Otherwise it is read with the index
// of daysFromFirst, so it must be at least as long. `plain` may be null, which drops the column of
// the uncorrected orbit.
std::string DailyTable(const Comparison& c, const std::string& fitLabel, const Comparison* plain,
                       const std::string& correction) {
    const bool fitted = !c.daysFitted.empty();
    const bool beside = plain != nullptr;
    const bool plainFitted = beside && !plain->daysFitted.empty();
    std::string s = "maxima per day of the residuals, intermediate orbit minus trajectory (km);\n"
                    "R radial, T along-track, N cross-track in the frame of the trajectory's state\n";
    if (beside) s += correction + "; plain |dr|: the orbit without the correction\n";
    // Four columns of 12 characters less the leading blank make 47, five make 59. The fit's label
    // then follows 5 + 2 + 47 + 2 = 56 characters, as does the first number field of the second
    // block: 5 + 1 + 48 + 1 + 1.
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
    // The plain orbit may have fewer days than the corrected one; 12 blanks then keep the later
    // columns in line.
    auto plainColumn = [](const std::vector<DayMaxima>& days, std::size_t k) {
        return k < days.size() ? Format(" %11.4Le", days[k].dr) : std::string(12, ' ');
    };
    for (std::size_t k = 0; k < c.daysFromFirst.size(); ++k) {
        s += Format("%5.0Lf", static_cast<extended>(c.daysFromFirst[k].day)) + " " + MaximaColumns(c.daysFromFirst[k]);
        if (beside) s += plainColumn(plain->daysFromFirst, k);
        if (fitted) s += " " + MaximaColumns(c.daysFitted[k]);
        // A corrected fit beside a plain one that gave no result shows a dash, padded to the same
        // 12 characters as a number.
        if (fitted && beside) s += plainFitted ? plainColumn(plain->daysFitted, k) : std::string(11, ' ') + "-";
        s += "\n";
    }
    s += "  all " + MaximaColumns(OverAll(c.daysFromFirst));
    if (beside) s += Format(" %11.4Le", OverAll(plain->daysFromFirst).dr);
    if (fitted) s += " " + MaximaColumns(OverAll(c.daysFitted));
    if (fitted && beside) s += plainFitted ? Format(" %11.4Le", OverAll(plain->daysFitted).dr) : std::string(11, ' ') + "-";
    return s + "\n";
}

// Needs at least one comparison, and labels in the order of `cs`. The first comparison sets the
// days of the table, so the others must have at least as many, in their fitted lists too when
// these are not empty.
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
    // `pick` reduces a list of days to one DayMaxima, either a single day or the maxima over them
    // all, so daily rows and the last row share one layout.
    auto row = [&](const std::string& first, auto pick) {
        std::string line = first;
        for (const Comparison& c : cs) {
            char cell[64];
            std::snprintf(cell, sizeof cell, "  %11.4Le", pick(c.daysFromFirst).dr);
            line += cell;
            if (c.daysFitted.empty()) {
                // Twelve blanks and a dash fill the 13 characters that a fitted value would take.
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

// Wraps the single comparison as a list of one for the overload below. The infix lands inside the
// column names: with the zonal correction alone the first is osc_zonal_dr_km, with neither it is
// osc_dr_km.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, const Comparison& c, bool zonal,
                       bool tesseral, std::span<const std::string> epochUtc) {
    const CsvOrbit orbit{tesseral ? "zonal_tesseral_" : zonal ? "zonal_" : "", &c};
    WriteResidualsCsv(file, t, std::span<const CsvOrbit>(&orbit, 1), epochUtc);
}

// Row i takes element i of each list, so fromFirst, and fitted unless it is empty, must be as long
// as `t`. An empty epochUtc leaves out the epoch column; otherwise it needs one text per time.
void WriteResidualsCsv(const std::string& file, std::span<const extended> t, std::span<const CsvOrbit> orbits,
                       std::span<const std::string> epochUtc) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw OutputError(file + ": cannot create the CSV: " + std::strerror(errno));
    const bool epochs = !epochUtc.empty();
    std::string header = epochs ? "t_s,epoch_utc" : "t_s";
    for (const CsvOrbit& orbit : orbits)
        for (const char* start : {"osc", "fit"}) {
            // Leaves out the fit columns of an orbit without a fit. The row loop makes the same
            // test, which keeps header and values in step.
            if (std::string(start) == "fit" && orbit.c->fitted.empty()) break;
            for (const char* part : {"dr", "R", "T", "N"})
                header += std::string(",") + start + "_" + orbit.infix + part + "_km";
        }
    bool ok = std::fputs((header + "\n").c_str(), f) >= 0;
    for (std::size_t i = 0; ok && i < t.size(); ++i) {
        // Sixteen decimals in exponent form are 17 significant digits.
        ok = (epochs ? std::fprintf(f, "%.16Le,%s", t[i], epochUtc[i].c_str()) : std::fprintf(f, "%.16Le", t[i])) > 0;
        for (const CsvOrbit& orbit : orbits) {
            const RtnResidual& a = orbit.c->fromFirst[i];
            ok = ok && std::fprintf(f, ",%.16Le,%.16Le,%.16Le,%.16Le", a.dr, a.R, a.T, a.N) > 0;
            if (orbit.c->fitted.empty()) continue;
            const RtnResidual& b = orbit.c->fitted[i];
            ok = ok && std::fprintf(f, ",%.16Le,%.16Le,%.16Le,%.16Le", b.dr, b.R, b.T, b.N) > 0;
        }
        ok = ok && std::fputc('\n', f) != EOF;
    }
    // The file is closed even after a failed write. Buffered data may reach the disk only here, so
    // a full disk can first show up in the result of fclose.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) throw OutputError(file + ": cannot write the CSV");
}

// Reads the fixed start of a PNG: 8 bytes of signature, 4 of length, the name IHDR, then width at
// byte 16 and height at byte 20. Both outputs are left alone when it returns false.
bool PngSize(const std::string& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b, signature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // The most significant byte comes first: 00 00 04 B0 gives 4 * 256 + 176 = 1200.
    auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    width = be(16);
    height = be(20);
    return true;
}

namespace {

// Works on the raw register: the caller passes 0xffffffff to start and inverts the result itself.
// The table is built once, on the first call.
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc) {
    // The CRC of PNG chunks (ISO 3309, the polynomial 0xedb88320 reflected).
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The low byte of the register, mixed with the data byte, picks the table entry that stands
    // for eight single-bit steps.
    for (std::size_t k = 0; k < size; ++k) crc = table[(crc ^ data[k]) & 0xff] ^ (crc >> 8);
    return crc;
}

// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not run
// into a sign bit.
std::uint32_t BigEndian(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

} // namespace

// Walks the chunks from the signature to IEND and checks the CRC of each, so a picture cut
// anywhere is refused. PngSize sees just the first 24 bytes and would accept such a file.
bool PngComplete(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(b, signature, 8) != 0) return false;
    std::size_t at = 8;
    for (bool first = true;; first = false) {
        // Length, type and CRC take 12 bytes even in an empty chunk. `at` never passes the end,
        // thanks to the check of the length below, so the subtraction cannot wrap.
        if (bytes.size() - at < 12) return false;
        const std::uint32_t length = BigEndian(b + at);
        // Compared by subtraction from what is left, so a huge length from a damaged file cannot
        // lead to a read past the end.
        if (length > bytes.size() - at - 12) return false;
        const unsigned char* type = b + at + 4;
        if (first && std::memcmp(type, "IHDR", 4) != 0) return false;
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // starting at the type.
        const std::uint32_t crc = Crc32(type, 4 + std::size_t{length}, 0xffffffffu) ^ 0xffffffffu;
        if (crc != BigEndian(type + 4 + length)) return false;
        // An IHDR chunk with 13 bytes of data moves `at` from 8 to 8 + 12 + 13 = 33, the start of
        // the next chunk.
        at += 12 + std::size_t{length};
        // IEND must end the file exactly; bytes after it make the picture count as incomplete.
        if (std::memcmp(type, "IEND", 4) == 0) return at == bytes.size();
    }
}

// Makes a gnuplot string expression out of any text. For it's the pieces are 'it', "'" and 's',
// joined as ('it'."'".'s'); empty text gives ''.
std::string Quoted(const std::string& text) {
    // Runs of plain characters in single quotes; a line end and a single
    // quote as double-quoted constants of their own, which hold no backquote
    // and no backslash but the one of "\n".
    std::vector<std::string> pieces;
    std::string run;
    auto endRun = [&] {
        if (!run.empty()) pieces.push_back("'" + run + "'");
        run.clear();
    };
    for (char ch : text) {
        if (ch == '\n' || ch == '\'') {
            endRun();
            pieces.push_back(ch == '\n' ? "\"\\n\"" : "\"'\"");
        } else {
            // Other control characters, tabs included, become a question mark. The cast keeps
            // bytes above 127, as in UTF-8, from counting as negative and being replaced.
            run += static_cast<unsigned char>(ch) < 32 || ch == 127 ? '?' : ch;
        }
    }
    endRun();
    if (pieces.empty()) return "''";
    if (pieces.size() == 1) return pieces.front();
    std::string joined = "(" + pieces.front();
    for (std::size_t k = 1; k < pieces.size(); ++k) joined += "." + pieces[k];
    return joined + ")";
}

// Folds a long line at blanks into lines of at most `width` characters.
std::string Folded(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The blank before the word counts too: at width 5, "aa bb cc" fills the first line with
        // "aa bb" and moves "cc" to the next. A word longer than the width is not split and gets a
        // line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path system = std::filesystem::temp_directory_path(ec);
    if (ec) throw OutputError("cannot make a temporary folder for the plot: " + ec.message() + " (TMPDIR)");
    std::string pattern = (system / "pramutik_plot_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer. It also creates the folder, open to the user alone.
    if (!mkdtemp(pattern.data()))
        throw OutputError("cannot make a temporary folder for the plot in " + system.string() + ": " +
                          std::strerror(errno));
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The overload with an error code is used because a destructor must not throw; a folder that
    // cannot be removed is left behind silently.
    std::filesystem::remove_all(path, ec);
}

// Runs gnuplot on the script; its messages go to `log`.
int RunGnuplot(const std::string& script, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of the log: standard error is made a copy of standard output, which
    // by then leads to the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = "gnuplot";
    std::vector<char*> argv = {program.data(), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while gnuplot is still running, so the wait is repeated in
    // that case.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}


void DrawWithGnuplot(const ScratchFolder& scratch, const std::string& gp, const std::string& file, int width,
                     int height) {
    const std::string script = (scratch.path / "plot.gp").string();
    const std::string log = (scratch.path / "gnuplot.log").string();
    {
        // The inner block closes the stream, so the whole script is on file before gnuplot starts
        // to read it.
        std::ofstream out(script);
        out << gp;
        if (!out) throw OutputError("cannot write the plot's script in " + scratch.path.string());
    }
    const int status = RunGnuplot(script, log);
    if (status != 0) {
        std::ifstream in(log);
        std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw OutputError(status < 0 ? "cannot run gnuplot (is gnuplot-nox installed?)"
                                      : "gnuplot failed (exit status " + std::to_string(status) + "): " + messages);
    }
    int w = 0, h = 0;
    // An exit status of 0 is not taken as proof of a picture: the size must be the one asked for
    // and every chunk must be whole.
    if (!PngSize(file, w, h) || w != width || h != height || !PngComplete(file)) {
        // A cut or foreign file in place of the picture goes (never a device).
        struct stat st;
        // lstat looks at the name itself, so a symbolic link does not count as a regular file and
        // stays.
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(file.c_str());
        throw OutputError(file + ": gnuplot wrote no whole PNG of " + std::to_string(width) + " x " +
                          std::to_string(height) + " px (is the disk full?)");
    }
}

// The scratch folder lives until this function returns, after gnuplot has read the data and the
// script from it. `plain` and `zonalOnly` may be null; when given, they need a fromFirst entry for
// each time in `t`.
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
            // Without a fit the first-state residuals stand in, so the file keeps its eight
            // columns and the lower panel still has R, T and N to draw.
            const RtnResidual& b = fitted ? c.fitted[i] : a;
            const extended plainDr = plain ? plain->fromFirst[i].dr : 0;
            const extended zonalDr = zonalOnly ? zonalOnly->fromFirst[i].dr : 0;
            // Columns: 1 elapsed days (129600 s gives 1.5), 2 |dr| from the first state, 3 |dr| of
            // the fit, 4 to 6 R, T and N, 7 |dr| of the plain orbit, 8 |dr| with the zonal
            // correction only. The plot commands below refer to these numbers.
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
    for (std::size_t i = 0; i < t.size(); ++i)
        for (extended x : {c.fromFirst[i].dr, fitted ? c.fitted[i].dr : c.fromFirst[i].dr,
                           plain ? plain->fromFirst[i].dr : c.fromFirst[i].dr,
                           zonalOnly ? zonalOnly->fromFirst[i].dr : c.fromFirst[i].dr}) {
            largest = std::fmax(largest, x);
            if (x > 0) smallest = std::fmin(smallest, x);
        }
    // The added 0.05 keeps a curve off the upper edge: a largest residual of 3 km gives a top of
    // 10, but 9.5 km gives 100, since 0.98 + 0.05 passes 1.
    const double top = std::pow(10.0, std::ceil(std::log10(static_cast<double>(largest)) + 0.05));
    // With a largest residual of 3 km and smaller ones far below, the floor is taken of
    // log10(3e-5) = -4.5, so the axis starts at 1e-5.
    const double bottom = std::pow(10.0, std::floor(std::log10(static_cast<double>(std::fmax(smallest, largest * 1e-5L)))));
    const std::string title = Folded("intermediate orbit minus trajectory: " + labels.orbit, 150) + "\n" +
                              Folded(labels.field, 150) + "\n" + Folded(labels.fit, 150) +
                              (labels.correction.empty() ? "" : "\n" + Folded(labels.correction, 150));
    auto colour = [](const char* rgb) { return std::string(" lc rgb '") + rgb + "'"; };
    std::string gp;
    // noenhanced has gnuplot print underscores and carets in titles as they are instead of reading
    // them as markup.
    gp += "set terminal pngcairo size " + std::to_string(PlotWidth) + "," + std::to_string(PlotHeight) +
          " font 'DejaVu Sans,10' noenhanced\n";
    gp += "set output " + Quoted(file) + "\n";
    gp += "set datafile missing 'NaN'\n";
    gp += "set multiplot layout 2,1 title " + Quoted(title) + " font 'DejaVu Sans,11'\n";
    gp += "set grid\nset key inside right bottom opaque box\nset lmargin 12\n";
    gp += "set xlabel 'elapsed time (days)'\n";
    gp += "set ylabel '|dr| (km, log scale)'\nset logscale y\nset format y '%.0e'\n";
    char range[96];
    std::snprintf(range, sizeof range, "set yrange [%.0e:%.0e]\nset xrange [0:*]\n", bottom, top);
    gp += range;
    gp += "set title 'position residual |dr|'\n";
    const std::string corrected = labels.correction.empty() ? "" : ", corrected";
    // The plain orbit first, wide and light: the curves drawn over it stay
    // visible, and so does it where they run together.
    std::vector<std::string> curves;
    if (plain) curves.push_back("using 1:7 with lines lw 4" + colour(PlotColours::Plain) +
                                " title 'from the first state, the orbit without corrections'");
    if (zonalOnly) curves.push_back("using 1:8 with lines lw 1.2" + colour(PlotColours::ZonalOnly) +
                                    " title 'from the first state, zonal correction only'");
    curves.push_back("using 1:2 with lines lw 1.5" + colour(PlotColours::FirstState) + " title " +
                     Quoted("from the first state" + corrected));
    if (fitted) curves.push_back("using 1:3 with lines lw 1.5" + colour(PlotColours::Fitted) + " title " +
                                 Quoted("fitted start" + corrected));
    // The first curve names the data file; the empty name '' in the later ones tells gnuplot to
    // use the same file again.
    gp += "plot " + Quoted(data) + " " + curves.front();
    for (std::size_t k = 1; k < curves.size(); ++k) gp += ", '' " + curves[k];
    gp += "\n";
    // Settings carry over from one panel to the next. The log scale, range and number format must
    // be undone here because R, T and N can be negative.
    gp += "unset logscale y\nset yrange [*:*]\nset format y '%g'\nset ylabel 'residual (km)'\n";
    gp += "set key below horizontal\nset bmargin 5\n";
    gp += std::string("set title '") + (fitted ? "fitted start" : "from the first state (the fit did not converge)") +
          ": radial R, along-track T, cross-track N'\n";
    gp += "plot " + Quoted(data) + " using 1:4 with lines lw 1.2" + colour(PlotColours::Radial) +
          " title 'R radial', '' using 1:5 with lines lw 1.2" + colour(PlotColours::AlongTrack) +
          " title 'T along-track', '' using 1:6 with lines lw 1.2" + colour(PlotColours::CrossTrack) +
          " title 'N cross-track'\n";
    // Ending the multiplot and resetting the output make gnuplot finish and close the PNG.
    gp += "unset multiplot\nset output\n";
    DrawWithGnuplot(scratch, gp, file, PlotWidth, PlotHeight);
}

namespace {

// Writes the whole file `from` into the open descriptor; false on any fault.
bool CopyInto(const std::string& from, int fd) {
    std::ifstream in(from, std::ios::binary);
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        // write may take less than it was given, so the loop goes on from `done`: after 4096 of
        // 65536 bytes the next call starts at byte 4096. The last, short block is covered by
        // gcount.
        for (std::streamsize done = 0, n = in.gcount(); done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
    return !in.bad();
}

} // namespace

// The descriptor that the name stands for when it, or a link on the way from
// it, is one of this process's /proc/self/fd/N (/dev/stdout, /dev/fd/N lead
// there): an open file, written through that descriptor so that it keeps its
// place; -1 for any other name.
int OpenDescriptorNamed(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    // Follows one link per turn; the limit of 40 ends a circle of links.
    for (int links = 0; !ec && links < 40; ++links) {
        const std::string text = p.lexically_normal().string();
        // Both spellings count, as /proc/self is itself a link to the folder of the process
        // number. With /dev/stdout linked to /proc/self/fd/1, the second turn returns 1.
        for (const std::string& folder : {std::string("/proc/self/fd/"), own})
            if (text.rfind(folder, 0) == 0) {
                const std::string number = text.substr(folder.size());
                // At most nine digits, so stoi cannot overflow an int.
                if (!number.empty() && number.size() < 10 &&
                    number.find_first_not_of("0123456789") == std::string::npos)
                    return std::stoi(number);
            }
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path target = fs::read_symlink(p, ec);
        // A relative target is meant from the folder that holds the link, not from the working
        // folder.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return -1;
}

// Registers a final name and returns the temporary one to write to. Nothing is changed under the
// final name until Commit.
std::string PendingOutputs::Add(const std::string& final) {
    if (final.empty()) throw OutputError("an output file name is empty");
    Output o;
    o.shown = final;
    // What the name stands for, every link followed by the system (also the
    // links of /proc, /dev/stdout among them, that name no path).
    struct stat st;
    const bool exists = ::stat(final.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw OutputError(final + ": is a folder, not a file name for the output");
    o.descriptor = exists ? OpenDescriptorNamed(final) : -1;
    // A regular file reached through an open descriptor, such as redirected standard output, is
    // handled like a device: a rename would put a new file under the name while the descriptor
    // kept the old one.
    o.device = exists && (!S_ISREG(st.st_mode) || o.descriptor >= 0);
    o.target = o.device ? final : ResolvedPath(final).string();
    // Process number and position keep the names apart: the first output of process 4321 ends in
    // .partial-4321-0.
    const std::string suffix = ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(outputs_.size());
    if (o.device) {
        if (!scratch_) scratch_ = std::make_unique<ScratchFolder>();
        o.temporary = (scratch_->path / ("output" + suffix)).string();
    } else {
        // Beside the target, hence in the same folder, so that Commit can put it in place with a
        // plain rename.
        o.temporary = o.target + suffix;
    }
    outputs_.push_back(o);
    return o.temporary;
}

// Has two stages, copies into devices and then renames. When either throws, outputs_ is still
// filled, so the destructor clears away the temporaries that are left.
void PendingOutputs::Commit() {
    // Devices and pipes first: their writes can fail (a full device), and
    // nothing has been put in place yet.
    for (const Output& o : outputs_) {
        if (!o.device) continue;
        if (o.descriptor >= 0) {
            // One of this process's open files (standard output): written
            // through its descriptor, at its place, after what it holds.
            std::fflush(nullptr);
            if (!CopyInto(o.temporary, o.descriptor))
                throw OutputError(o.shown + ": cannot write the output: " + std::strerror(errno));
            continue;
        }
        // Neither creates nor truncates: the name existed when it was added. O_NOCTTY keeps a
        // terminal opened here from becoming the controlling one.
        const int fd = ::open(o.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw OutputError(o.shown + ": cannot open the output: " + std::strerror(errno));
        bool ok = CopyInto(o.temporary, fd);
        // Saved at once, because close may overwrite errno before the message is made.
        const int writeError = errno;
        if (::close(fd) != 0) ok = false;
        if (!ok) throw OutputError(o.shown + ": cannot write the output: " + std::strerror(writeError));
    }
    // Then the renames, each over a file that is kept as a hard link until all
    // have been done, so that a failed rename can put back what was there.
    struct Done {
        const Output* o;
        std::string backup; // empty: no file was there before (or none could be kept)
    };
    std::vector<Done> done;
    // Goes through the renames done so far: a kept file is moved back over the new one, and a
    // target without a backup is removed.
    auto undo = [&] {
        for (const Done& d : done) {
            if (d.backup.empty()) {
                ::unlink(d.o->target.c_str());
            } else {
                ::rename(d.backup.c_str(), d.o->target.c_str());
            }
        }
    };
    for (const Output& o : outputs_) {
        if (o.device) continue;
        Done d{&o, {}};
        struct stat st;
        if (::lstat(o.target.c_str(), &st) == 0) {
            d.backup = o.target + ".previous-" + std::to_string(::getpid());
            // The hard link gives the old file a second name, so its contents survive the rename
            // over the first one without being copied.
            if (::link(o.target.c_str(), d.backup.c_str()) != 0) d.backup.clear();
        }
        if (::rename(o.temporary.c_str(), o.target.c_str()) != 0) {
            // The calls below may change errno, so the cause of the failure is kept first.
            const int error = errno;
            // This output is not in `done` yet and its target still holds the old file, so just
            // the extra link has to go.
            if (!d.backup.empty()) ::unlink(d.backup.c_str());
            undo();
            throw OutputError(o.shown + ": cannot rename the finished output: " + std::strerror(error));
        }
        done.push_back(d);
    }
    for (const Done& d : done)
        if (!d.backup.empty()) ::unlink(d.backup.c_str());
    for (const Output& o : outputs_)
        if (o.device) ::unlink(o.temporary.c_str());
    // Leaves the destructor nothing to remove.
    outputs_.clear();
}

PendingOutputs::~PendingOutputs() {
    for (const Output& o : outputs_) ::unlink(o.temporary.c_str());
}

// The flush brings out write errors that buffering has hidden so far, and ferror reports a failure
// of an earlier write.
void CheckStandardOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputError(std::string("cannot write the report to standard output: ") + std::strerror(errno));
}

} // namespace pramutik
