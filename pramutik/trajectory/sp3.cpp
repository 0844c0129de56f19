// The SP3 reader: the header, the epochs of one satellite, several files
// joined, and the turn from the Earth-fixed frame into the frame of the other
// readers.
//
// Time: each epoch's offset TT - system is 51.184 s for GPS time (TAI - 19 s;
// Galileo and QZSS system time the same), 65.184 s for BDT (TAI - 33 s),
// 32.184 s for TAI, 0 for TT and 32.184 s + (TAI - UTC) for UTC (SecondsToTT).
//
// Velocities from positions: Lagrange's polynomial through the n nearest
// records t_m, its derivative at the node t_j,
//     p'(t_j) = sum_{i != j} r_i / (t_i - t_j) prod_{m != i, j} (t_j - t_m) / (t_i - t_m)
//             + r_j sum_{m != j} 1 / (t_j - t_m).
#include "pramutik/trajectory/sp3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pramutik/base/error.hpp"
#include "pramutik/base/file_text.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/base/vector3.hpp"
#include "pramutik/earth/terrestrial_frame.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace {

constexpr extended Pi = 3.14159265358979323846264338327950288L;
// An odd count centres the window on its record: four neighbours on each side of an interior
// record. Near the ends the window shifts inwards instead of shrinking, and a shorter trajectory
// uses all its records.
constexpr int DerivativePoints = 9;

// A line of 0 goes in where no single line is to blame, such as a missing %c line or a file
// without a usable position.
Error Malformed(const std::string& file, long line, const std::string& message) {
    return Error(ErrorCode::MalformedFile, message, file, static_cast<int>(line));
}

// The start counts from 0, whereas the format and the messages count columns from 1: Columns(line,
// 32, 7) is columns 33-39. A line too short for the field gives an empty or shortened text, never
// an out-of-range access, so callers must treat empty as missing.
std::string Columns(std::string_view line, std::size_t from, std::size_t count) {
    if (from >= line.size()) return {};
    return TrimBlanks(line.substr(from, std::min(count, line.size() - from)));
}

// A satellite id of three characters, a blank system letter taken for GPS
// and blanks in the number for zeros ("G 1", " 01" -> "G01").
std::string SatelliteId(std::string_view raw) {
    std::string id(raw.substr(0, std::min<std::size_t>(3, raw.size())));
    // Fewer than three characters make no id. The empty result matches no satellite, and it ends a
    // list in the header.
    if (id.size() < 3) return {};
    if (id[0] == ' ') id[0] = 'G';
    for (std::size_t k = 1; k < 3; ++k)
        if (id[k] == ' ') id[k] = '0';
    return id;
}

// Compares prefixes, since the header field is five characters wide and holds names cut short:
// "ITRF2" passes by "ITR", "IGS20" by "IGS". A frame outside the list is refused by ReadOne,
// because the later turn into the GCRS assumes Earth-fixed input.
bool EarthFixedFrame(const std::string& frame) {
    for (const char* prefix : {"IGS", "IGb", "ITR", "SLR", "WGS"})
        if (frame.rfind(prefix, 0) == 0) return true;
    return false;
}

// One record of the satellite in a file, as read (Earth-fixed).
struct Sp3Record {
    CalendarTime epoch;   // as written, in the file's time system
    // Kept per record because in UTC it changes at a leap second, and because joined files may
    // differ in their time system. Differences of epochs count true elapsed seconds only with it.
    extended offset = 0;  // TT - system at this epoch, s
    Vector3 r{}, v{};     // km, km/s (v only with velocities)
    long line = 0;        // of the position line
    std::string tag;      // the epoch as written
};

struct Sp3File {
    std::string name;
    bool velocities = false;
    std::string frame, timeSystem;
    std::vector<std::string> satellites;
    std::vector<Sp3Record> records; // of the satellite asked for
    // An epoch is missing when it has no position line of the satellite, bad when that line holds
    // zeros. The two first-line fields mean something only while their count is above zero.
    long epochs = 0, missing = 0, bad = 0, firstMissingLine = 0, firstBadLine = 0;
    long long statedEpochs = 0; // columns 33-39 of the first line
    std::vector<std::string> notes;
};

// A blank field is refused here and not read as zero, so a gap in a column cannot pass for a
// coordinate.
bool FixedNumber(std::string_view line, std::size_t from, std::size_t count, extended& value) {
    const std::string f = Columns(line, from, count);
    return !f.empty() && ReadNumber(f, value);
}

// The time system's offset TT - system at an epoch; false with `why`.
bool OffsetToTT(const std::string& system, const CalendarTime& epoch, extended& offset, std::string& why) {
    if (system == "GPS" || system == "GAL" || system == "QZS") offset = 51.184L;
    else if (system == "BDT") offset = 65.184L;
    else if (system == "TAI") offset = 32.184L;
    else if (system == "TT") offset = 0;
    else if (system == "UTC") return SecondsToTT(TimeScale::UTC, epoch, offset, why);
    else {
        why = "the time system " + system + " is not supported (GPS, GAL, QZS, BDT, TAI, TT, UTC)";
        return false;
    }
    // The UTC branch has returned by now, so 23:59:60 (second 86400 of the day) is accepted for
    // UTC alone. The other systems run without leap seconds, and there it would be the same
    // instant as the next midnight.
    if (epoch.second >= 86400) {
        why = "a seconds field of 60 in a time system without leap seconds";
        return false;
    }
    return true;
}

// Reads one file in two passes over the same line index: the header up to the first '*' line, then
// the epochs. The satellite goes both ways: when empty it is set to the single satellite of the
// file, so that the caller's next files are searched for the same one. Only that satellite's
// records are kept; anything malformed throws with the file and line.
Sp3File ReadOne(const std::string& text, const std::string& name, std::string& satellite) {
    Sp3File f;
    f.name = name;
    const std::vector<TextLine> lines = SplitLines(text);
    if (lines.empty() || !IsSp3FirstLine(std::string(lines[0].text)))
        throw Malformed(name, 1, "an SP3 file starts with #c or #d and P or V");
    const std::string_view first = lines[0].text;
    f.velocities = first[2] == 'V';
    f.frame = Columns(first, 46, 5);
    if (!EarthFixedFrame(f.frame))
        throw Malformed(name, 1,
                        "the coordinate system '" + f.frame +
                            "' is not supported: an Earth-fixed ITRS realisation (IGS.., IGb.., ITRF.., SLR.., WGS84)");
    {
        const std::string n = Columns(first, 32, 7);
        if (n.empty() || !DecimalField(n, 0, n.size(), f.statedEpochs))
            throw Malformed(name, 1, "the number of epochs (columns 33-39) is no number");
    }
    // -1 stands for "no '+' line seen yet". The first such line sets the count, and the later ones
    // only continue the list.
    long long count = -1;
    long countLine = 0;
    bool timeKnown = false, ended = false;
    std::size_t k = 1;
    // The header, up to the first epoch line.
    for (; k < lines.size(); ++k) {
        const std::string_view l = lines[k].text;
        if (!l.empty() && l[0] == '*') break;
        // The "++" lines must be sorted out before the '+' test below, which they would also pass;
        // their numbers would then be read as satellite ids.
        if (l.rfind("++", 0) == 0 || l.rfind("%f", 0) == 0 || l.rfind("%i", 0) == 0 || l.rfind("/*", 0) == 0 || l.rfind("%/*", 0) == 0 ||
            l.rfind("##", 0) == 0)
            continue;
        if (l.rfind("+", 0) == 0) {
            if (count < 0) {
                countLine = lines[k].number;
                if (!DecimalField(Columns(l, 1, 5), 0, Columns(l, 1, 5).size(), count) || count <= 0 || count > 999)
                    throw Malformed(name, lines[k].number, "the number of satellites (columns 4-6) is no number");
            }
            // Ids stand three columns each from column 10 and run on over the following '+' lines
            // until the stated count is reached. Unused places hold "  0", which SatelliteId turns
            // into "G00"; that ends the line. A list that ends too early is caught by the count
            // check after the header.
            for (std::size_t c = 9; c + 3 <= l.size() && static_cast<long long>(f.satellites.size()) < count; c += 3) {
                const std::string id = SatelliteId(l.substr(c, 3));
                if (id == "G00" || id.empty()) break;
                f.satellites.push_back(id);
            }
            continue;
        }
        if (l.rfind("%c", 0) == 0) {
            // The first %c line carries the time system in columns 10-12. The flag keeps a second
            // %c line from overwriting it.
            if (!timeKnown) {
                f.timeSystem = Columns(l, 9, 3);
                timeKnown = true;
            }
            continue;
        }
        if (TrimBlanks(l).empty()) continue;
        throw Malformed(name, lines[k].number, "'" + TrimBlanks(l).substr(0, 20) + "' is no SP3 header line");
    }
    if (count < 0 || static_cast<long long>(f.satellites.size()) != count)
        throw Malformed(name, countLine, "the satellite list ('+' lines) does not hold the number of satellites it states");
    if (!timeKnown) throw Malformed(name, 0, "no %c line gives the time system");
    if (satellite.empty()) {
        if (f.satellites.size() != 1)
            throw Error(ErrorCode::InvalidArgument,
                        "the file holds " + std::to_string(f.satellites.size()) + " satellites: name one (the first is " +
                            f.satellites[0] + ")",
                        name);
        // Writes the choice back to the caller, which passes the same string on to the next file.
        satellite = f.satellites[0];
    }
    if (std::find(f.satellites.begin(), f.satellites.end(), satellite) == f.satellites.end()) {
        std::string list;
        for (std::size_t j = 0; j < f.satellites.size() && j < 20; ++j) list += (j ? " " : "") + f.satellites[j];
        throw Error(ErrorCode::InvalidArgument,
                    "the satellite " + satellite + " is not in the file (its satellites: " + list +
                        (f.satellites.size() > 20 ? " ..." : "") + ")",
                    name);
    }
    // "ccc" is the unfilled template of the field; such a file is taken to be in GPS time.
    if (f.timeSystem == "ccc") f.timeSystem = "GPS";
    // The epochs.
    bool haveEpoch = false, found = false, wantVelocity = false;
    Sp3Record current;
    long epochLine = 0;
    // Closes the epoch before it: counts it as missing without a position line, and throws when a
    // velocity is still owed. It has to run before the next '*' line resets the flags and again at
    // the end of the file, or the last epoch would go unchecked. Before the first epoch it does
    // nothing.
    auto finishEpoch = [&]() {
        if (!haveEpoch) return;
        if (!found) {
            if (f.missing++ == 0) f.firstMissingLine = epochLine;
        }
        if (wantVelocity) throw Malformed(name, current.line, "the velocity line of this position line is missing");
    };
    for (; k < lines.size(); ++k) {
        const TextLine& tl = lines[k];
        const std::string_view l = tl.text;
        if (TrimBlanks(l).empty()) continue;
        // Tested before the line-end check below, so a file whose last line is EOF without a line
        // end still counts as complete.
        if (l == "EOF") {
            finishEpoch();
            ended = true;
            for (std::size_t j = k + 1; j < lines.size(); ++j)
                if (!TrimBlanks(lines[j].text).empty())
                    throw Malformed(name, lines[j].number, "a line after EOF");
            break;
        }
        // A line without its line end may have lost digits and still parse as a number, so it is
        // refused rather than read.
        if (!tl.ended) throw Malformed(name, tl.number, "the file ends inside this line (no line end): the file is cut");
        if (l[0] == '*') {
            finishEpoch();
            // "*  YYYY MM DD hh mm ss.ssssssss"
            std::vector<std::string> f6;
            // Splits at blanks instead of fixed columns, so one-digit and two-digit fields are
            // both read wherever they stand.
            for (std::size_t c = 1; c < l.size();) {
                while (c < l.size() && l[c] == ' ') ++c;
                std::size_t e = c;
                while (e < l.size() && l[e] != ' ') ++e;
                if (e > c) f6.emplace_back(l.substr(c, e - c));
                c = e;
            }
            long long y, mo, d, h, mi;
            extended s = -1;
            // The order matters: the count of fields comes first, so that the indexing after it is
            // valid, and the length limits keep the text within the buffer below. Seconds up to
            // but not including 61 leave room for a leap second, which OffsetToTT then allows or
            // refuses by time system.
            const bool ok = f6.size() == 6 && f6[0].size() == 4 && DecimalField(f6[0], 0, 4, y) &&
                            f6[1].size() <= 2 && DecimalField(f6[1], 0, f6[1].size(), mo) && f6[2].size() <= 2 &&
                            DecimalField(f6[2], 0, f6[2].size(), d) && f6[3].size() <= 2 &&
                            DecimalField(f6[3], 0, f6[3].size(), h) && f6[4].size() <= 2 &&
                            DecimalField(f6[4], 0, f6[4].size(), mi) && f6[5].size() <= 16 &&
                            ReadNumber(f6[5], s) && s >= 0 && s < 61 && f6[5][0] != '-' && f6[5][0] != '+';
            char iso[80] = "";
            if (ok)
                std::snprintf(iso, sizeof iso, "%04lld-%02lld-%02lldT%02lld:%02lld:%s%s", y, mo, d, h, mi,
                              f6[5].find('.') == 1 || f6[5].size() == 1 ? "0" : "", f6[5].c_str());
            CalendarTime epoch;
            std::string why;
            if (!ok || !ParseCalendarTime(iso, epoch, why))
                throw Malformed(name, tl.number,
                                "an epoch line holds * YYYY MM DD hh mm ss.ssssssss" + (why.empty() ? "" : ": " + why));
            extended offset;
            if (!OffsetToTT(f.timeSystem, epoch, offset, why)) throw Malformed(name, tl.number, why);
            // Clears the position, velocity and line of the epoch before, so that nothing of it
            // can leak into this one.
            current = {};
            current.epoch = epoch;
            current.offset = offset;
            current.tag = iso;
            haveEpoch = true;
            found = false;
            wantVelocity = false;
            epochLine = tl.number;
            ++f.epochs;
            continue;
        }
        if (l.rfind("EP", 0) == 0 || l.rfind("EV", 0) == 0) continue;
        if (l[0] != 'P' && l[0] != 'V')
            throw Malformed(name, tl.number,
                            "'" + TrimBlanks(l).substr(0, 20) + "' is no SP3 record line (*, P, V, EP, EV, EOF)");
        if (!haveEpoch) throw Malformed(name, tl.number, "a record line before the first epoch line");
        // Three fields of 14 columns from column 5 end at column 46. The clock columns after them
        // are neither needed nor read.
        if (l.size() < 46) throw Malformed(name, tl.number, "the line is cut short: x, y, z fill columns 5-46");
        // Lines of other satellites are passed over. Another satellite's position line while a
        // velocity is owed shows that the owed line is absent, and the error then names the
        // position line it belongs to.
        if (SatelliteId(l.substr(1, 3)) != satellite) {
            if (l[0] == 'P' && wantVelocity)
                throw Malformed(name, current.line, "the velocity line of this position line is missing");
            continue;
        }
        Vector3 x;
        for (int c = 0; c < 3; ++c)
            if (!FixedNumber(l, 4 + 14 * c, 14, x[c]))
                throw Malformed(name, tl.number,
                                "'" + Columns(l, 4 + 14 * c, 14) + "' is no number (" + "xyz"[c] + ", columns " +
                                    std::to_string(5 + 14 * c) + "-" + std::to_string(18 + 14 * c) + ")");
        if (l[0] == 'P') {
            if (found) throw Malformed(name, tl.number, "a second position line of " + satellite + " at one epoch");
            found = true;
            // Three exact zeros mark a position that is not known. As found is already set, the
            // epoch counts as bad and not as missing too; as wantVelocity stays false, its
            // velocity line is dropped below.
            if (x[0] == 0 && x[1] == 0 && x[2] == 0) {
                if (f.bad++ == 0) f.firstBadLine = tl.number;
                continue;
            }
            current.r = x;
            current.line = tl.number;
            // The record is stored as a copy before its velocity is known, so the velocity line
            // must write into the last stored record and not into current.
            f.records.push_back(current);
            wantVelocity = f.velocities;
        } else {
            if (!f.velocities) throw Malformed(name, tl.number, "a velocity line in a file of positions (P in line 1)");
            if (!found) throw Malformed(name, tl.number, "a velocity line without its position line");
            if (!wantVelocity) continue; // the velocity of a bad position
            // The file gives velocities in dm/s: 38740 dm/s becomes 3.874 km/s. A pending
            // wantVelocity guarantees that the last record is the one of this epoch.
            f.records.back().v = {x[0] * 1e-4L, x[1] * 1e-4L, x[2] * 1e-4L};
            wantVelocity = false;
        }
    }
    if (!ended) {
        // Some publishers leave EOF out: the file is whole when it holds the
        // epochs its first line states.
        finishEpoch();
        if (f.epochs != f.statedEpochs)
            throw Malformed(name, lines.back().number,
                            "the file ends without EOF after " + std::to_string(f.epochs) + " of the " +
                                std::to_string(f.statedEpochs) + " epochs its first line states: it is cut");
        f.notes.push_back(name + " has no EOF line; it holds the " + std::to_string(f.epochs) +
                          " epochs its first line states");
    } else if (f.epochs != f.statedEpochs) {
        // With EOF present a wrong count in the first line is only noted, since the end of the
        // file is certain. Without EOF the count is the sole proof of completeness, and a mismatch
        // throws.
        f.notes.push_back(name + " holds " + std::to_string(f.epochs) + " epochs, its first line states " +
                          std::to_string(f.statedEpochs));
    }
    return f;
}

// The unit is the last printed digit. The factor 1.5 lets values differ by one such digit, with
// room for binary rounding, but not by two: with 1e-6 km, 0.000001 km apart is the same and
// 0.000002 km is not.
bool SameComponents(const Vector3& a, const Vector3& b, extended unit) {
    for (int c = 0; c < 3; ++c)
        if (std::fabs(a[c] - b[c]) > 1.5L * unit) return false;
    return true;
}

} // namespace

bool IsSp3FirstLine(const std::string& line) {
    return line.size() >= 3 && line[0] == '#' && (line[1] == 'c' || line[1] == 'd') && (line[2] == 'P' || line[2] == 'V');
}

// Joins the files in Earth-fixed form, turns each record into the GCRS with the rotation of its
// own epoch, derives velocities there if they are lacking, and last applies one fixed rotation to
// the axes of the first epoch. Times are TT seconds from the first record. A name must go with
// each text, as errors and notes cite it.
Trajectory ReadSp3Texts(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                        const std::string& satelliteAsked, const EopTable* eop) {
    if (texts.empty() || texts.size() != names.size())
        throw Error(ErrorCode::InvalidArgument, "no SP3 file to read");
    std::string satellite = satelliteAsked;
    Trajectory tr;
    tr.format = TrajectoryFormat::Sp3;
    tr.file = names[0];
    tr.hasEpoch = true;
    tr.frame = "GCRF";
    std::vector<Sp3Record> all;  // Earth-fixed, joined
    // Parallel to all: the index of the file each record came from. Both must grow together.
    std::vector<std::size_t> fileOf;
    // Holds only if each file has velocities. A single file of positions makes all of them
    // derived, so that the trajectory does not mix two kinds.
    bool velocities = true;
    long joined = 0;
    std::string firstFrame;
    for (std::size_t n = 0; n < texts.size(); ++n) {
        Sp3File f = ReadOne(texts[n], names[n], satellite);
        velocities = velocities && f.velocities;
        if (n == 0) {
            tr.timeSystem = f.timeSystem;
            tr.objectName = satellite;
        }
        if (f.missing > 0)
            tr.notes.push_back(names[n] + ": " + satellite + " is missing at " + std::to_string(f.missing) + " of " +
                               std::to_string(f.epochs) + " epochs (first the epoch of line " +
                               std::to_string(f.firstMissingLine) + "): skipped");
        if (f.bad > 0)
            tr.notes.push_back(names[n] + ": " + std::to_string(f.bad) + " positions of " + satellite +
                               " are 0.000000, the format's bad value (first at line " +
                               std::to_string(f.firstBadLine) + "): skipped");
        for (const std::string& note : f.notes) tr.notes.push_back(note);
        // Ensures that all has a front element once the first file is through; the code after the
        // loop relies on it.
        if (f.records.empty()) throw Malformed(names[n], 0, "no epoch holds a position of " + satellite);
        for (Sp3Record& r : f.records) {
            // Elapsed TT from the first record.
            const auto elapsed = [&](const Sp3Record& a) {
                // Whole days are subtracted as integers first, which keeps the digits of the
                // seconds. In UTC from 23:59:59 to 00:00:00 across a leap second: 86400 - 86399 +
                // 1 (the offset grows by 1 s) = 2 s.
                return static_cast<extended>(a.epoch.mjd - all.front().epoch.mjd) * 86400.0L +
                       (a.epoch.second - all.front().epoch.second) + (a.offset - all.front().offset);
            };
            if (!all.empty()) {
                const extended t = elapsed(r), last = elapsed(all.back());
                if (t <= last + 1e-6L) {
                    // An epoch of a later file within what is read: it must repeat one.
                    auto same = std::find_if(all.begin(), all.end(),
                                             [&](const Sp3Record& a) { return std::fabs(elapsed(a) - t) <= 1e-6L; });
                    // A repeat is allowed only between files, as when one file ends at midnight
                    // and the next begins there. Once this file has added a record of its own,
                    // fileOf.back() equals n, and a time that does not increase is an error.
                    if (fileOf.back() == n || same == all.end())
                        throw Malformed(names[n], r.line,
                                        "the epoch " + r.tag + " does not follow the last one read (line " +
                                            std::to_string(all.back().line) + " of " + names[fileOf.back()] +
                                            "): files in time order, epochs increasing");
                    if (!SameComponents(same->r, r.r, 1e-6L) || (f.velocities && !SameComponents(same->v, r.v, 1e-10L))) {
                        char text[200];
                        std::snprintf(text, sizeof text, " with another state (|dr| = %.6Lg km) than line %ld of ",
                                      Distance(same->r, r.r), same->line);
                        const std::string& other = names[fileOf[static_cast<std::size_t>(same - all.begin())]];
                        throw Malformed(names[n], r.line, "the epoch " + r.tag + " repeats" + text + other +
                                                               ": one state per epoch");
                    }
                    ++joined;
                    continue;
                }
            }
            all.push_back(r);
            fileOf.push_back(n);
        }
        if (n == 0) firstFrame = f.frame;
        else if (f.frame != firstFrame)
            tr.notes.push_back(names[n] + " is in " + f.frame + ", " + names[0] + " in " + firstFrame +
                               ": both taken for the ITRS");
    }
    if (texts.size() > 1)
        tr.notes.push_back(std::to_string(texts.size()) + " SP3 files joined" +
                           (joined > 0 ? ", " + std::to_string(joined) + " repeated epochs read once" : ""));
    // Into the GCRS, then into the true equator and equinox of the first epoch.
    const Sp3Record& first = all.front();
    tr.firstEpoch = first.tag;
    tr.firstEpochTT = TTDay(first.epoch.mjd, first.epoch.second + first.offset);
    // Made once, for the first epoch, and applied to all records: the target axes stay fixed in
    // space, so velocities turn by the same matrix without a rate term.
    const Rotation toTrueOfDate = RotationToTrueOfDate(FrameKind::GCRF, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
    tr.t.reserve(all.size());
    std::vector<Vector3> rg(all.size()), vg(all.size());
    // The rates (of precession-nutation and UT1) turn velocities; they change
    // slowly (the fortnightly nutation: by 6e-10 km/s at 26,560 km over half
    // an hour), so they are made afresh every half hour and held between.
    constexpr extended rateSpan = 1800; // s
    TerrestrialRotation rates;
    // Far enough in the past that the first record makes fresh rates, so rates is filled before it
    // is first copied.
    extended ratesAt = -1e30L;
    for (std::size_t j = 0; j < all.size(); ++j) {
        const Sp3Record& a = all[j];
        const extended t = static_cast<extended>(a.epoch.mjd - first.epoch.mjd) * 86400.0L +
                           (a.epoch.second - first.epoch.second) + (a.offset - first.offset);
        const CalendarTime tt = TTDay(tr.firstEpochTT.mjd, tr.firstEpochTT.second + t);
        TerrestrialRotation m;
        try {
            // The comparison is strict: with records 900 s apart, fresh rates come at 0, 2700 and
            // 5400 s. Without velocities to turn, the rates are not asked for at all.
            const bool fresh = velocities && std::fabs(t - ratesAt) > rateSpan;
            m = TerrestrialToCelestial(tt.mjd, tt.second, eop, fresh);
            if (fresh) {
                rates = m;
                ratesAt = t;
            } else if (velocities) {
                // Only the rates are borrowed; the rotation in m remains that of this record's own
                // epoch.
                m.celestialFromCirsRate = rates.celestialFromCirsRate;
                m.omega = rates.omega;
            }
        } catch (const Error& e) {
            // The error from the rotation knows neither file nor line, so it is thrown again with
            // the record's epoch, file and line.
            throw Error(ErrorCode::InvalidArgument, "the epoch " + a.tag + " " + tr.timeSystem + ": " + e.message(),
                        names[fileOf[j]], static_cast<int>(a.line));
        }
        TerrestrialStateToCelestial(m, a.r, a.v, rg[j], vg[j]);
        tr.t.push_back(t);
        tr.line.push_back(a.line);
    }
    if (!velocities) {
        // The derivative of the Lagrange polynomial through the nearest positions.
        const std::size_t n = all.size();
        // This works on the GCRS positions, not the Earth-fixed ones, whose derivative would lack
        // the part due to the Earth's rotation. It overwrites what the loop above left in vg.
        if (n < 2) throw Malformed(names[0], all.front().line, "one position and no velocities: no state");
        const std::size_t points = std::min<std::size_t>(DerivativePoints, n);
        for (std::size_t j = 0; j < n; ++j) {
            // Signed arithmetic, because j - 4 would wrap round for the first records. With 20
            // records and 9 points: j = 2 gives 0 to 8, j = 10 gives 6 to 14, and j = 18 gives 11
            // to 19.
            const std::size_t lo = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(points / 2), 0,
                                                              static_cast<std::ptrdiff_t>(n - points));
            Vector3 d{};
            extended own = 0;
            for (std::size_t i = lo; i < lo + points; ++i) {
                if (i == j) continue;
                own += 1 / (tr.t[j] - tr.t[i]);
                // The weight of position i in the derivative at j. For three times 0, h, 2h and j
                // in the middle, the weights are -1/(2h) and 1/(2h) and own is 0, the central
                // difference. No divisor is zero, since the joined times differ by more than 1e-6
                // s; the spacing may be uneven.
                extended w = 1 / (tr.t[i] - tr.t[j]);
                for (std::size_t m = lo; m < lo + points; ++m)
                    if (m != i && m != j) w *= (tr.t[j] - tr.t[m]) / (tr.t[i] - tr.t[m]);
                for (int c = 0; c < 3; ++c) d[c] += w * rg[i][c];
            }
            for (int c = 0; c < 3; ++c) vg[j][c] = d[c] + own * rg[j][c];
        }
        tr.notes.push_back("the SP3 file holds positions only: each velocity is the derivative of the " +
                           std::to_string(points) + "-point Lagrange polynomial through the nearest positions");
    }
    for (std::size_t j = 0; j < all.size(); ++j) {
        tr.r.push_back(Rotate(toTrueOfDate, rg[j]));
        tr.v.push_back(Rotate(toTrueOfDate, vg[j]));
    }
    try {
        tr.greenwichDegAtFirst =
            GreenwichApparentSiderealTime(tr.firstEpochTT.mjd, tr.firstEpochTT.second, eop) * 180 / Pi;
    } catch (const Error&) {
        // Reached only if the first epoch was refused above.
    }
    tr.notes.push_back(eop ? "the Earth-fixed states (" + tr.timeSystem + " time) turned into the GCRS with UT1 and "
                                 "polar motion of " + eop->file + " (IAU 2006/2000A), then into the true equator "
                                 "and equinox of the first epoch"
                           : "no Earth-orientation data: the Earth-fixed states turned with UT1 = UTC and no polar "
                             "motion (up to 1.7 km at 26,600 km); give a table (finals2000A, EOP C04) for the full "
                             "transformation");
    CheckIncreasingTimes(tr);
    return tr;
}

// The paths serve as the names, so messages cite the file as the caller gave it.
Trajectory ReadSp3Files(const std::vector<std::string>& files, const std::string& satellite, const EopTable* eop) {
    std::vector<std::string> texts;
    texts.reserve(files.size());
    for (const std::string& f : files) texts.push_back(ReadFileText(f, "an SP3 file"));
    return ReadSp3Texts(texts, files, satellite, eop);
}

// Looks at the first three bytes only. A file that cannot be opened counts as not SP3, which
// leaves it to the reader chosen next. The zero set after the bytes read ends the text even for a
// shorter file.
bool IsSp3File(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    char head[4] = {0, 0, 0, 0};
    if (!f) return false;
    const std::size_t got = std::fread(head, 1, 3, f);
    head[got] = 0;
    std::fclose(f);
    return IsSp3FirstLine(head);
}

Trajectory ReadTrajectories(const std::vector<std::string>& files, const std::string& satellite, const EopTable* eop) {
    if (files.empty()) throw Error(ErrorCode::InvalidArgument, "no trajectory file");
    bool sp3 = false;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const bool is = IsSp3File(files[k]);
        // The first file decides the kind. A single file may be of either kind; from the second
        // on, both it and the first must be SP3, since other formats are not joined.
        if (k == 0) sp3 = is;
        else if (is != sp3 || !sp3)
            throw Error(ErrorCode::InvalidArgument,
                        "several trajectory files are read only as SP3 files in time order; " + files[k] +
                            (is ? " is SP3 and " + files[0] + " is not" : " is no SP3 file"));
    }
    if (sp3) return ReadSp3Files(files, satellite, eop);
    if (!satellite.empty())
        throw Error(ErrorCode::InvalidArgument, "a satellite is chosen in SP3 files only; " + files[0] + " is none");
    Trajectory tr = ReadTrajectory(files[0]);
    // The table changes the Greenwich angle alone here, not the states. Without an epoch there is
    // no date to look up, and the model frame is no celestial frame, so in those cases the table
    // is only reported as unused.
    if (eop && tr.hasEpoch && tr.frame != ModelFrameName) {
        // The states are celestial: the table gives the Greenwich angle of the
        // first epoch its UT1.
        tr.greenwichDegAtFirst =
            GreenwichApparentSiderealTime(tr.firstEpochTT.mjd, tr.firstEpochTT.second, eop) * 180 / Pi;
        tr.notes.push_back("the Greenwich angle of the first epoch with UT1 of " + eop->file);
    } else if (eop) {
        tr.notes.push_back("the Earth-orientation data of " + eop->file + " are not used for this file");
    }
    return tr;
}

Trajectory ReadTrajectoryFiles(const std::vector<std::string>& files, const std::string& satellite,
                               const std::string& eopFile) {
    // A null table makes the SP3 path take UT1 = UTC and no polar motion, and leaves the Greenwich
    // angle of the other formats as read.
    if (eopFile.empty()) return ReadTrajectories(files, satellite, nullptr);
    const EopTable table = ReadEopTable(eopFile);
    Trajectory tr = ReadTrajectories(files, satellite, &table);
    // The source of the Earth orientation goes in front of the notes from reading, and the table's
    // own notes go after them.
    tr.notes.insert(tr.notes.begin(), "Earth orientation: " + eopFile + " (" + EopFormatName(table.format) + ", " +
                                          std::to_string(table.nodes.size()) + " days)");
    for (const std::string& note : table.notes) tr.notes.push_back(note);
    return tr;
}

} // namespace pramutik
