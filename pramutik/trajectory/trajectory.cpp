// The two trajectory readers: line by line, every fault reported with its line.
#include "pramutik/trajectory/trajectory.hpp"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pramutik/base/error.hpp"
#include "pramutik/base/file_text.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/earth/time_frames.hpp"
#include "pramutik/trajectory/results_file.hpp"
#include "pramutik/base/vector3.hpp"

namespace pramutik {

namespace {


// A fault of the file's content, at a line (0: the file as a whole).
Error Malformed(const std::string& file, long line, const std::string& message) {
    // A line of 0 is passed on as it is, so callers that blame the whole file (no marker, an empty
    // file) use the same path as those that blame one line.
    return Error(ErrorCode::MalformedFile, message, file, static_cast<int>(line));
}

// The lines of a stream one at a time, without their line ends (LF or CR LF)
// and trailing blanks, numbered from 1. Lines read ahead (to tell the formats
// apart) are handed out again first. After StopAtEndMark, the end mark (code
// 26) ends the file, as it does for the batch program's readers: the line
// holding it ends there, and no line after it is handed out.
class LineReader {
public:
    // The reader keeps a reference to the file name, so the string passed here must outlive the
    // reader; it is read again when an input error is reported.
    LineReader(std::istream& in, const std::string& file) : in_(in), file_(file) {}

    bool Next(std::string& line, long& number) {
        if (atEndMark_) return false;
        if (replay_ < ahead_.size()) {
            ended_ = aheadEnded_[replay_];
            line = std::move(ahead_[replay_++]);
        } else if (!ReadLine(line, ended_)) {
            return false;
        }
        number = ++number_;
        if (const std::size_t at = line.find(EndMark); stopAtEndMark_ && at != std::string::npos) {
            line.erase(at);
            ended_ = true;
            atEndMark_ = true;
        }
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        return true;
    }

    void StopAtEndMark() { stopAtEndMark_ = true; }

    // Whether the line handed out last ended with a line end (LF, or a CR
    // where a file was cut between CR and LF) or the end mark (code 26), not
    // with the end of the file: only the last line of a file can lack one, and
    // a number at its end may then be cut short.
    bool LastLineEnded() const { return ended_; }

    // The first line that is neither blank nor a COMMENT line, read ahead (as
    // it stands, with its trailing blanks).
    std::string FirstContentLine(bool (*skip)(const std::string&)) {
        std::string line;
        bool ended = false;
        while (ReadLine(line, ended)) {
            ahead_.push_back(line);
            aheadEnded_.push_back(ended);
            if (!skip(line)) return line;
        }
        return {};
    }

private:
    bool ReadLine(std::string& line, bool& ended) {
        if (!std::getline(in_, line)) {
            if (in_.bad()) throw Error(ErrorCode::FileNotRead, "cannot read the trajectory", file_, 0, errno);
            return false;
        }
        ended = !in_.eof() || (!line.empty() && (line.back() == '\r' || line.back() == EndMark));
        return true;
    }

    std::istream& in_;
    const std::string& file_;
    std::vector<std::string> ahead_;
    std::vector<bool> aheadEnded_;
    std::size_t replay_ = 0;
    long number_ = 0;
    bool ended_ = true;
    bool stopAtEndMark_ = false;
    bool atEndMark_ = false;
};

// Refuses a record whose last line is the file's last and has no line end:
// the file was cut there, perhaps inside the record's last number.
void CheckRecordEnded(const LineReader& lines, const std::string& file, long line) {
    if (!lines.LastLineEnded())
        throw Malformed(file, line,
                        "the file ends inside this line, without a line end: the last record may be cut short "
                        "(a file cut while it was written); end the line if the record is whole");
}

// Splits at runs of white space, so leading, trailing and repeated blanks give no empty tokens; a
// blank line gives an empty list. Callers therefore check the count before indexing.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t a = 0;
    for (;;) {
        while (a < line.size() && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
        if (a == line.size()) return tokens;
        std::size_t b = a;
        while (b < line.size() && !std::isspace(static_cast<unsigned char>(line[b]))) ++b;
        tokens.emplace_back(line, a, b - a);
        a = b;
    }
}

bool Blank(const std::string& line) { return TrimBlanks(line).empty(); }

// The first `count` tokens of a line as numbers; throws naming `what`.
void Numbers(const std::vector<std::string>& tokens, std::size_t from, std::size_t count, extended* out,
             const std::string& file, long line, const char* what) {
    // Too few tokens is a fault, too many is not: a results line may carry text after its numbers.
    // With from = 1 and count = 6, seven tokens are needed, and four tokens are reported as 3
    // found.
    if (tokens.size() < from + count)
        throw Malformed(file, line,
                           std::to_string(count) + " numbers expected (" + what + "), found " +
                               std::to_string(tokens.size() >= from ? tokens.size() - from : 0));
    for (std::size_t k = 0; k < count; ++k)
        // A decimal number filling the whole token, within the range of a double (a
        // larger one is a fault of the writer that no other reader would take).
        if (!ReadNumber(tokens[from + k], out[k]))
            throw Malformed(file, line,
                            "'" + tokens[from + k] + "' is no number (" + what + ")" +
                                (std::isfinite(out[k]) && std::fabs(out[k]) > static_cast<extended>(DBL_MAX)
                                     ? ": beyond the range of a double"
                                     : ""));
}

std::string AfterPrefix(const std::string& line, const std::string& prefix) {
    const std::size_t at = line.find(prefix);
    return at == std::string::npos ? std::string() : TrimBlanks(line.substr(at + prefix.size()));
}

// KEY = value, or false for a line of another form.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    if (key.empty()) return false;
    for (char c : key)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

bool IsComment(const std::string& line) {
    const std::string t = TrimBlanks(line);
    return t == "COMMENT" || t.rfind("COMMENT ", 0) == 0 || t.rfind("COMMENT\t", 0) == 0;
}

std::string CommentText(const std::string& line) { return TrimBlanks(TrimBlanks(line).substr(7)); }

} // namespace

// The negated test in the loop stops at equal times and also at a NaN, which a test with <= would
// let through. An empty span gives 0 and a single time gives 1, both equal to t.size(), so both
// count as increasing.
std::size_t FirstTimeNotIncreasing(std::span<const extended> t) {
    for (std::size_t k = 1; k < t.size(); ++k)
        if (!(t[k] > t[k - 1])) return k;
    return t.size();
}

// tr.t and tr.line must have the same length, since the index found in one is used in the other.
// Both readers call this once, after the last record.
void CheckIncreasingTimes(const Trajectory& tr) {
    const std::size_t k = FirstTimeNotIncreasing(tr.t);
    if (k == tr.t.size()) return;
    char text[160];
    std::snprintf(text, sizeof text, "times do not increase: t = %.17Lg s here, t = %.17Lg s at line %ld", tr.t[k],
                  tr.t[k - 1], tr.line[k - 1]);
    throw Malformed(tr.file, tr.line[k], text);
}

namespace {

// The last line that integrate writes into the results file of an integration
// that stopped: "the integration stopped at t = ... s: why; this file is
// incomplete, its last state is at t = ... s".
// After a signal ended the run it begins "the integration was interrupted by
// SIGINT" (SIGTERM, SIGHUP) instead.
bool IncompleteNote(const std::string& line) {
    const std::string t = TrimBlanks(line);
    return (t.rfind("the integration stopped at t =", 0) == 0 ||
            t.rfind("the integration was interrupted by ", 0) == 0) &&
           t.find("this file is incomplete") != std::string::npos;
}

void Reserve(Trajectory& tr, std::size_t records) {
    tr.t.reserve(records);
    tr.r.reserve(records);
    tr.v.reserve(records);
    tr.line.reserve(records);
}

// The TT moment of t = 0 s of a results file in the GCRS, from its line
// "... epoch of t = 0 s: EPOCH SCALE (MJD N + S s TT) ..."; throws naming the
// line when it holds none that can be read.
CalendarTime ResultsEpochTT(const std::string& epochLine, long epochLineNumber, long frameLine,
                            const std::string& file, std::string& shown) {
    if (epochLineNumber == 0)
        throw Malformed(file, frameLine,
                        "the states are in the GCRS, but no preamble line gives the epoch of t = 0 s that the frame "
                        "needs (\"" + std::string(GcrsEpochKey) + "...\")");
    const std::size_t key = epochLine.find(GcrsEpochKey);
    const std::size_t open = epochLine.find("(MJD ", key);
    const std::size_t plus = open == std::string::npos ? open : epochLine.find(" + ", open);
    const std::size_t unit = plus == std::string::npos ? plus : epochLine.find(" s TT)", plus);
    long long mjd = 0;
    extended second = 0;
    const std::string day = unit == std::string::npos ? "" : epochLine.substr(open + 5, plus - open - 5);
    char* end = nullptr;
    if (!day.empty()) mjd = std::strtoll(day.c_str(), &end, 10);
    if (unit == std::string::npos || day.empty() || *end != 0 || std::abs(mjd) > 10000000 ||
        !ReadNumber(epochLine.substr(plus + 3, unit - plus - 3), second) || !(second >= 0 && second < 86401))
        throw Malformed(file, epochLineNumber,
                        "the epoch of t = 0 s of these GCRS states is not of the form \"(MJD N + S s TT)\"");
    shown = epochLine.substr(open + 1, unit + 5 - open - 1);
    return TTDay(mjd, second);
}

Trajectory ReadResults(LineReader& lines, const std::string& file, std::size_t expectedLines) {
    Trajectory tr;
    tr.format = TrajectoryFormat::ResultsFile;
    tr.file = file;
    tr.frame = ModelFrameName;
    lines.StopAtEndMark();
    std::string line;
    long number = 0;
    bool marker = false;
    // A preamble that says the states are in the GCRS: its line, and the
    // "force model:" line that gives the epoch (results_file.hpp: GcrsFrameLine).
    long frameLine = 0, epochLineNumber = 0;
    std::string epochLine;
    while (!marker && lines.Next(line, number)) {
        const std::string head = line.substr(0, MarkerSearchLength);
        if (tr.forceModel.empty()) tr.forceModel = AfterPrefix(head, "force model:");
        if (tr.objectName.empty()) tr.objectName = AfterPrefix(head, "initial state:");
        if (frameLine == 0 && TrimBlanks(line) == GcrsFrameLine) frameLine = number;
        if (epochLineNumber == 0 && head.find("force model:") != std::string::npos &&
            line.find(GcrsEpochKey) != std::string::npos) {
            epochLineNumber = number;
            epochLine = line;
        }
        marker = IsMarkerLine(head);
    }
    if (!marker)
        throw Malformed(file, 0, std::string("no line holds \"") + NumericMarker +
                                     "\": neither a results file nor a CCSDS OEM (which starts with CCSDS_OEM_VERS)");
    Reserve(tr, expectedLines / 3 + 1);
    // The lines of a record, blank lines skipped.
    auto nextLine = [&](long& at) {
        while (lines.Next(line, at))
            if (!Blank(line)) return true;
        return false;
    };
    for (;;) {
        long first = 0, second = 0, third = 0;
        if (!nextLine(first)) break;
        if (IncompleteNote(line)) {
            tr.incomplete = TrimBlanks(line);
            tr.incompleteLine = first;
            long after = 0;
            if (nextLine(after))
                throw Malformed(file, after, "a line after the one (line " + std::to_string(first) +
                                                 ") that says the file is incomplete");
            break;
        }
        extended t;
        Numbers(Tokens(line), 0, 1, &t, file, first, "the time t in s");
        if (!nextLine(second)) throw Malformed(file, first, "the file ends inside the record that starts here");
        Vector3 r, v;
        Numbers(Tokens(line), 0, 3, r.data(), file, second, "x y z in km");
        if (!nextLine(third)) throw Malformed(file, first, "the file ends inside the record that starts here");
        Numbers(Tokens(line), 0, 3, v.data(), file, third, "vx vy vz in km/s");
        CheckRecordEnded(lines, file, third);
        tr.t.push_back(t);
        tr.r.push_back(r);
        tr.v.push_back(v);
        tr.line.push_back(first);
    }
    if (tr.t.empty())
        throw Malformed(file, tr.incompleteLine,
                        tr.incomplete.empty() ? "no records after the line holding the marker"
                                              : "no records before the line that says the file is incomplete");
    if (!tr.incomplete.empty())
        tr.notes.push_back("the file is incomplete (line " + std::to_string(tr.incompleteLine) + ": " + tr.incomplete +
                           "): its " + std::to_string(tr.t.size()) + " records up to the stop are compared");
    CheckIncreasingTimes(tr);
    if (frameLine != 0) {
        // GCRS states with an epoch: read as an OEM in GCRF whose first epoch is
        // that of the first record, t from there in TT.
        std::string shown;
        const CalendarTime epoch = ResultsEpochTT(epochLine, epochLineNumber, frameLine, file, shown);
        const extended t0 = tr.t.front();
        tr.hasEpoch = true;
        tr.firstEpochTT = TTDay(epoch.mjd, epoch.second + t0);
        if (!OemEpochInRange(CalendarEpoch{tr.firstEpochTT.mjd - 40587, 0}, tr.firstEpochTT.second))
            throw Malformed(file, tr.line.front(), "the first record's epoch lies outside the years 0001 to 9999");
        tr.frame = "GCRF";
        tr.timeSystem = "TT";
        tr.firstEpoch = FormatEpochPlus(CalendarEpoch{tr.firstEpochTT.mjd - 40587, 0}, tr.firstEpochTT.second);
        const Rotation m = RotationToTrueOfDate(FrameKind::GCRF, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
        for (std::size_t k = 0; k < tr.t.size(); ++k) {
            tr.t[k] -= t0;
            tr.r[k] = Rotate(m, tr.r[k]);
            tr.v[k] = Rotate(m, tr.v[k]);
        }
        tr.notes.push_back("the results file's states are in the GCRS (line " + std::to_string(frameLine) +
                           "), t = 0 s at " + shown + " (line " + std::to_string(epochLineNumber) +
                           "): read as an OEM in GCRF, rotated into the true equator and equinox of the first "
                           "record's epoch " + tr.firstEpoch + " TT, t from there");
    }
    return tr;
}

} // namespace

namespace {

struct OemSegment {
    long metaLine = 0;
    std::string centre, frame, timeSystem;
    FrameKind frameKind = FrameKind::Model;
    TimeScale scale = TimeScale::TT;
    Rotation rotation{};
    bool rotationSet = false;
    long records = 0;
    std::vector<std::pair<std::string, long>> keys; // keywords of the metadata block and their lines
    // STOP_TIME (else USEABLE_STOP_TIME): where the segment's data end.
    std::string stopTime;
    long stopLine = 0;
    CalendarTime stop;
    extended stopOffset = 0; // TT - scale at the stop, s
};

void CheckSegment(OemSegment& seg, const std::string& file) {
    if (seg.centre.empty() || seg.frame.empty() || seg.timeSystem.empty())
        throw Malformed(file, seg.metaLine, "the metadata block lacks CENTER_NAME, REF_FRAME or TIME_SYSTEM");
    if (seg.centre != "EARTH")
        throw Malformed(file, seg.metaLine, "CENTER_NAME " + seg.centre + " is not supported: the orbit is about EARTH");
    if (seg.frame == ModelFrameName)
        seg.frameKind = FrameKind::Model;
    else if (!FrameNamed(seg.frame, seg.frameKind))
        throw Malformed(file, seg.metaLine,
                           "REF_FRAME " + seg.frame + " is not supported (supported: " + ModelFrameName +
                               ", EME2000, GCRF, ICRF, TEME)");
    if (!TimeScaleNamed(seg.timeSystem, seg.scale))
        throw Malformed(file, seg.metaLine,
                           "TIME_SYSTEM " + seg.timeSystem + " is not supported (supported: UTC, TAI, TT, TDB)");
}

// Refuses a keyword given before in the same block.
void CheckOnce(std::vector<std::pair<std::string, long>>& keys, const std::string& key, long line,
               const std::string& file) {
    for (const auto& [k, at] : keys)
        if (k == key)
            throw Malformed(file, line, key + " is given twice in one block: here and at line " + std::to_string(at));
    keys.emplace_back(key, line);
}

// The place value of the last digit a decimal number is written with
// ("7000.125" -> 1e-3, "1.25e+03" -> 10): how far two writings of one value
// may lie apart.
extended LastDigitUnit(const std::string& token) {
    // Traced for "-1.5E-2": the mantissa is "-1.5" with one digit after the point, the exponent is
    // -2 - 1 = -3, and the unit is 1e-3. A number without a point or exponent, such as "7000",
    // gives 1.
    const std::size_t e = token.find_first_of("eE");
    const std::string mantissa = token.substr(0, e);
    const std::size_t dot = mantissa.find('.');
    long exponent = e == std::string::npos ? 0 : std::strtol(token.c_str() + e + 1, nullptr, 10);
    if (dot != std::string::npos) exponent -= static_cast<long>(mantissa.size() - dot - 1);
    return std::pow(10.0L, static_cast<extended>(exponent));
}

// The seconds' place value of the last digit of a time tag.
extended EpochUnit(const std::string& tag) {
    // Counting stops at the first non-digit, so a closing Z does not matter: a tag ending in
    // "00.250Z" has three decimals and gives 1e-3. A tag without a fraction is taken as written to
    // the whole second.
    const std::size_t dot = tag.rfind('.');
    if (dot == std::string::npos) return 1;
    std::size_t digits = 0;
    for (std::size_t k = dot + 1; k < tag.size() && std::isdigit(static_cast<unsigned char>(tag[k])); ++k) ++digits;
    return std::pow(10.0L, -static_cast<extended>(digits));
}

// The last ephemeris line read: what the first line of the next segment is
// compared with when it repeats the boundary epoch.
struct LastEphemeris {
    std::vector<std::string> tokens;
    long line = 0;
};

// Whether two ephemeris lines state the same position and velocity, to the
// digits they are written with: each component within one unit of its
// coarser last digit (so |d| within sqrt(3) units), and the rounding of the
// rotation into the model frame.
bool SameState(const std::vector<std::string>& a, const std::vector<std::string>& b, const Vector3& ra,
               const Vector3& va, const Vector3& rb, const Vector3& vb) {
    // The tokens supply the written precision, the vectors the values; token 0 is the epoch and is
    // left out. The vectors are already rotated, which keeps distances, so units of the file's
    // frame still apply. If the coarsest of the six position tokens ends at 0.01 km, positions up
    // to about 0.0173 km apart count as equal.
    extended ur = 0, uv = 0;
    for (std::size_t k = 1; k <= 6; ++k) {
        extended& u = k <= 3 ? ur : uv;
        u = std::max({u, LastDigitUnit(a[k]), LastDigitUnit(b[k])});
    }
    constexpr extended rounding = 1e-15L;
    return Distance(ra, rb) <= std::sqrt(3.0L) * ur + rounding * Norm(ra) &&
           Distance(va, vb) <= std::sqrt(3.0L) * uv + rounding * Norm(va);
}

Trajectory ReadOem(LineReader& lines, const std::string& file, std::size_t expectedLines) {
    Trajectory tr;
    tr.format = TrajectoryFormat::Oem;
    tr.file = file;
    Reserve(tr, expectedLines);
    enum class Part { Start, Header, Meta, Data, Covariance, AfterCovariance } part = Part::Start;
    std::vector<OemSegment> segments;
    std::vector<std::pair<std::string, long>> headerKeys;
    long covarianceStart = 0;
    CalendarTime first;
    extended firstOffset = 0;   // TT - scale at the first epoch, s
    Rotation firstTrueOfDate{}; // GCRF to the true equator and equinox of the first epoch (TEME segments)
    LastEphemeris last;
    long repeated = 0, firstRepeat = 0;

    std::string line;
    long number = 0;
    while (lines.Next(line, number)) {
        if (Blank(line)) continue;
        const std::string t = TrimBlanks(line);
        if (IsComment(t)) {
            if (part == Part::Start || part == Part::Header || part == Part::Meta || part == Part::Data) {
                const std::string c = CommentText(t);
                if (tr.forceModel.empty()) tr.forceModel = AfterPrefix(c, "force model:");
            }
            continue;
        }
        std::string key, value;
        switch (part) {
        case Part::Start:
            if (!KeyValue(t, key, value) || key != "CCSDS_OEM_VERS")
                throw Malformed(file, number, "an OEM starts with CCSDS_OEM_VERS");
            if (value != "1.0" && value != "2.0" && value != "3.0")
                throw Malformed(file, number, "OEM version " + value + " is not supported (1.0, 2.0, 3.0)");
            part = Part::Header;
            continue;
        case Part::Header:
            if (t == "META_START") break;
            if (!KeyValue(t, key, value) ||
                !(key == "CREATION_DATE" || key == "ORIGINATOR" || key == "MESSAGE_ID" || key == "CLASSIFICATION"))
                throw Malformed(file, number, "'" + t + "' is no OEM header line");
            CheckOnce(headerKeys, key, number, file);
            continue;
        case Part::Covariance:
            if (t == "COVARIANCE_STOP") {
                tr.notes.push_back("the covariance block of lines " + std::to_string(covarianceStart) + " to " +
                                   std::to_string(number) + " is skipped: the comparison uses the states only");
                part = Part::AfterCovariance;
            }
            continue;
        case Part::Meta:
            if (t == "META_STOP") {
                OemSegment& seg = segments.back();
                CheckSegment(seg, file);
                std::string why;
                if (!seg.stopTime.empty() && (!ParseCalendarTime(seg.stopTime, seg.stop, why) ||
                                              !SecondsToTT(seg.scale, seg.stop, seg.stopOffset, why)))
                    throw Malformed(file, seg.stopLine, "the stop time: " + why);
                part = Part::Data;
                continue;
            }
            if (!KeyValue(t, key, value)) throw Malformed(file, number, "'" + t + "' is no KEY = value line");
            if (!(key == "CENTER_NAME" || key == "REF_FRAME" || key == "TIME_SYSTEM" || key == "OBJECT_NAME" ||
                  key == "OBJECT_ID" || key == "REF_FRAME_EPOCH" || key == "START_TIME" ||
                  key == "USEABLE_START_TIME" || key == "USEABLE_STOP_TIME" || key == "STOP_TIME" ||
                  key == "INTERPOLATION" || key == "INTERPOLATION_DEGREE"))
                throw Malformed(file, number, "unknown metadata keyword " + key);
            CheckOnce(segments.back().keys, key, number, file);
            if (key == "CENTER_NAME") segments.back().centre = value;
            else if (key == "REF_FRAME") segments.back().frame = value;
            else if (key == "TIME_SYSTEM") segments.back().timeSystem = value;
            else if (key == "OBJECT_NAME" && tr.objectName.empty()) tr.objectName = value;
            else if (key == "STOP_TIME" || (key == "USEABLE_STOP_TIME" && segments.back().stopTime.empty())) {
                segments.back().stopTime = value;
                segments.back().stopLine = number;
            }
            continue;
        case Part::Data:
        case Part::AfterCovariance:
            break;
        }
        if (t == "META_START") {
            if (!segments.empty() && segments.back().records == 0)
                throw Malformed(file, segments.back().metaLine, "this segment holds no ephemeris lines");
            segments.push_back({});
            segments.back().metaLine = number;
            part = Part::Meta;
            continue;
        }
        if (t == "COVARIANCE_START") {
            if (part == Part::AfterCovariance) throw Malformed(file, number, "a second covariance block in one segment");
            covarianceStart = number;
            part = Part::Covariance;
            continue;
        }
        if (part == Part::AfterCovariance)
            throw Malformed(file, number, "ephemeris lines after a covariance block; META_START expected");

        // An ephemeris line: epoch, position, velocity, and perhaps acceleration.
        std::vector<std::string> tokens = Tokens(t);
        if (tokens.size() != 7 && tokens.size() != 10)
            throw Malformed(file, number,
                               "an ephemeris line holds an epoch and 6 numbers (or 9 with accelerations), found " +
                                   std::to_string(tokens.size()) + " fields");
        OemSegment& seg = segments.back();
        CalendarTime epoch;
        std::string why;
        if (!ParseCalendarTime(tokens[0], epoch, why)) throw Malformed(file, number, why);
        extended offset = 0;
        if (!SecondsToTT(seg.scale, epoch, offset, why)) throw Malformed(file, number, why);
        extended state[9];
        Numbers(tokens, 1, tokens.size() - 1, state, file, number, "x y z in km, vx vy vz in km/s");
        CheckRecordEnded(lines, file, number);
        if (tr.t.empty()) {
            first = epoch;
            firstOffset = offset;
            tr.firstEpoch = tokens[0];
            tr.frame = seg.frame;
            tr.timeSystem = seg.timeSystem;
            tr.hasEpoch = true;
            tr.firstEpochTT = TTDay(first.mjd, first.second + firstOffset);
            firstTrueOfDate = RotationToTrueOfDate(FrameKind::GCRF, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
        }
        // Elapsed TT seconds: whole days, seconds of the day and the scales' offsets
        // kept apart, so that equal offsets cancel exactly.
        const extended elapsed = static_cast<extended>(epoch.mjd - first.mjd) * 86400.0L +
                                 (epoch.second - first.second) + (offset - firstOffset);
        Rotation m;
        if (seg.frameKind == FrameKind::TEME) {
            // A frame of date: each state in the TEME of its own epoch, through the
            // GCRF into the true equator and equinox of the first epoch.
            const CalendarTime tt = TTDay(tr.firstEpochTT.mjd, tr.firstEpochTT.second + elapsed);
            m = Product(firstTrueOfDate, TemeToGcrf(tt.mjd, tt.second));
        } else {
            if (!seg.rotationSet) {
                // The true equator and equinox of the first epoch, in TT.
                seg.rotation = RotationToTrueOfDate(seg.frameKind, tr.firstEpochTT.mjd, tr.firstEpochTT.second);
                seg.rotationSet = true;
            }
            m = seg.rotation;
        }
        const Vector3 r = Rotate(m, {state[0], state[1], state[2]});
        const Vector3 v = Rotate(m, {state[3], state[4], state[5]});
        if (seg.records == 0 && !tr.t.empty()) {
            // The first line of a later segment at the epoch that ended the one
            // before (equal to the digits of the two tags): the same state is
            // read once, another state refused.
            const extended unit = std::max(EpochUnit(tokens[0]), EpochUnit(last.tokens[0]));
            if (std::fabs(elapsed - tr.t.back()) < 0.5L * unit) {
                if (!SameState(last.tokens, tokens, tr.r.back(), tr.v.back(), r, v)) {
                    char text[240];
                    std::snprintf(text, sizeof text,
                                  "the epoch %s repeats that of line %ld with another state (|dr| = %.6Lg km, "
                                  "|dv| = %.6Lg km/s): one state per epoch",
                                  tokens[0].c_str(), last.line, Distance(r, tr.r.back()), Distance(v, tr.v.back()));
                    throw Malformed(file, number, text);
                }
                if (repeated++ == 0) firstRepeat = number;
                ++seg.records;
                last = {std::move(tokens), number};
                continue;
            }
        }
        tr.t.push_back(elapsed);
        tr.r.push_back(r);
        tr.v.push_back(v);
        tr.line.push_back(number);
        ++seg.records;
        last = {std::move(tokens), number};
    }
    if (part == Part::Start) throw Malformed(file, 0, "the file is empty");
    if (part == Part::Meta) throw Malformed(file, segments.back().metaLine, "the metadata block has no META_STOP");
    if (part == Part::Covariance)
        throw Malformed(file, covarianceStart, "the covariance block has no COVARIANCE_STOP");
    if (segments.empty() || tr.t.empty()) throw Malformed(file, 0, "the OEM holds no ephemeris lines");
    if (segments.back().records == 0)
        throw Malformed(file, segments.back().metaLine, "this segment holds no ephemeris lines");
    if (const OemSegment& seg = segments.back(); !seg.stopTime.empty()) {
        // Data that end before the last segment's stop time: the file was cut
        // (a writer stopped at a line end); the records up to there are read,
        // as those of a results file that says it is incomplete.
        const extended stop = static_cast<extended>(seg.stop.mjd - first.mjd) * 86400.0L +
                              (seg.stop.second - first.second) + (seg.stopOffset - firstOffset);
        const extended unit = std::max(EpochUnit(seg.stopTime), EpochUnit(last.tokens[0]));
        if (tr.t.back() < stop - 0.5L * unit) {
            char text[320];
            std::snprintf(text, sizeof text,
                          "the data end at %s, %.6Lg s before the segment's stop time %s (line %ld): the file is cut",
                          last.tokens[0].c_str(), stop - tr.t.back(), seg.stopTime.c_str(), seg.stopLine);
            tr.incomplete = text;
            tr.incompleteLine = last.line;
        }
    }
    if (!tr.incomplete.empty())
        tr.notes.push_back("the file is incomplete (line " + std::to_string(tr.incompleteLine) + ": " + tr.incomplete +
                           "): its " + std::to_string(tr.t.size()) + " records up to there are compared");
    if (segments.size() > 1)
        tr.notes.push_back(std::to_string(segments.size()) + " segments read as one trajectory");
    if (repeated > 0)
        tr.notes.push_back(std::to_string(repeated) +
                           " segment(s) begin with the state that ended the segment before (first at line " +
                           std::to_string(firstRepeat) + "): each such state is read once");
    CheckIncreasingTimes(tr);
    return tr;
}

bool SkippedBeforeFormat(const std::string& line) { return Blank(line) || IsComment(line); }

// The number of lines of a regular file, to reserve the records' arrays at
// once (a pipe is read without).
std::size_t CountLines(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    // A file that cannot be opened gives 0, which merely means no reservation: the count is a
    // hint, and ReadTrajectory reports its own failure to open.
    if (!f) return 0;
    std::vector<char> buffer(1 << 20);
    std::size_t lines = 0, n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        const char* end = buffer.data() + n;
        // Stepping p past each line end found may bring it to `end`; memchr then searches zero
        // bytes, returns null and stops the loop.
        for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
            ++lines;
    }
    std::fclose(f);
    // One is added for a last line without a line end: "a\nb" holds one line end and two lines.
    // After a closing line end the result is one too high, which costs one spare entry at most.
    return lines + 1;
}

Trajectory ReadStream(std::istream& in, const std::string& file, std::size_t expectedLines) {
    LineReader lines(in, file);
    const bool oem = TrimBlanks(lines.FirstContentLine(SkippedBeforeFormat)).rfind("CCSDS_OEM_VERS", 0) == 0;
    return oem ? ReadOem(lines, file, expectedLines) : ReadResults(lines, file, expectedLines);
}

} // namespace

std::vector<std::string> UtcTimeTags(const Trajectory& tr) {
    std::vector<std::string> tags;
    if (!tr.hasEpoch) return tags;
    tags.reserve(tr.t.size());
    for (std::size_t k = 0; k < tr.t.size(); ++k) {
        std::string tag, why;
        // The day stays that of the first epoch while the seconds run on: a record 100000 s later
        // is passed with more than 86400 s, so UtcTimeTag must accept seconds beyond one day.
        if (!UtcTimeTag(tr.firstEpochTT.mjd, tr.firstEpochTT.second + tr.t[k], tag, why))
            throw Error(ErrorCode::InvalidArgument, "no UTC time tag for this record: " + why, tr.file,
                        static_cast<int>(tr.line[k]));
        tags.push_back(std::move(tag));
    }
    return tags;
}

Trajectory ReadResultsText(const std::string& text, const std::string& file) {
    std::istringstream in(text);
    LineReader lines(in, file);
    // The format is given by the caller, so nothing is read ahead, and 0 means that the number of
    // lines is unknown.
    return ReadResults(lines, file, 0);
}

Trajectory ReadOemText(const std::string& text, const std::string& file) {
    std::istringstream in(text);
    LineReader lines(in, file);
    return ReadOem(lines, file, 0);
}

Trajectory ReadTrajectory(const std::string& file) {
    namespace fs = std::filesystem;
    // With an error code, fs::status does not throw. A missing file passes the two tests below and
    // is reported by the failed open, with errno as the reason.
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::is_directory(status))
        throw Error(ErrorCode::FileNotOpened, "is a folder, not a trajectory file", file, 0, EISDIR);
    if (fs::is_character_file(status) || fs::is_block_file(status))
        throw Error(ErrorCode::FileNotOpened, "is a device, not a trajectory file", file, 0, ENODEV);
    // Binary mode leaves CR LF pairs as they stand on every platform; LineReader removes the CR
    // with the trailing blanks.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error(ErrorCode::FileNotOpened, std::string("cannot open the trajectory: ") + std::strerror(errno), file,
                    0, errno);
    // Counting reads the file through a second handle, so the position of `in` is untouched. A
    // pipe could not be read twice, hence the test for a regular file.
    return ReadStream(in, file, fs::is_regular_file(status) ? CountLines(file) : 0);
}

} // namespace pramutik
