// The two trajectory readers: line by line, every fault reported with its line.
#include "tools/compare/trajectory.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pramutik/base/error.hpp"
#include "tools/compare/time_frames.hpp"
#include "tools/integrate/results_file.hpp"

namespace pramutik {

namespace {

// Labels and the marker are sought only in this many leading characters of a line. Text cut off
// here is lost to the search, so a marker that begins before the limit but runs past it is not
// found.
constexpr std::size_t MarkerSearchLength = 255;

// A fault of the file's content, at a line (0: the file as a whole).
Error Malformed(const std::string& file, long line, const std::string& message) {
    return Error(ErrorCode::MalformedFile, message, file, static_cast<int>(line));
}

// The lines of a text without their line ends (LF or CR LF) and trailing blanks.
std::vector<std::string> LinesOf(const std::string& text) {
    // Blank lines stay in the list as empty strings, so that index + 1 is the line number used in
    // every message. A line end that closes the text adds no extra line: "a\n\nb\n" gives "a", ""
    // and "b".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

bool Blank(const std::string& line) { return Trim(line).empty(); }

// A finite decimal number filling the whole token.
bool Number(const std::string& token, extended& value) {
    // The first character rules out leading blanks and the words "inf" and "nan", which strtold
    // would take; "-inf" gets past this test and is stopped by isfinite below. The search for x
    // and p refuses hexadecimal floats.
    if (token.empty()) return false;
    const char c = token[0];
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    if (token.find_first_of("xXpP") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtold(token.c_str(), &end);
    // The end pointer must reach the token's end, so "1.5abc" fails although strtold reads 1.5
    // from it. `value` has been overwritten even when the result is false.
    return end == token.c_str() + token.size() && errno != ERANGE && std::isfinite(value);
}

// The first `count` tokens of a line as numbers; throws naming `what`.
void Numbers(const std::vector<std::string>& tokens, std::size_t from, std::size_t count, extended* out,
             const std::string& file, long line, const char* what) {
    // Too few tokens are a fault, extra ones are ignored. With from = 1 and count = 6, a line of 5
    // tokens fails since 5 < 7, and the message says 4 were found.
    if (tokens.size() < from + count)
        throw Malformed(file, line,
                           std::to_string(count) + " numbers expected (" + what + "), found " +
                               std::to_string(tokens.size() >= from ? tokens.size() - from : 0));
    for (std::size_t k = 0; k < count; ++k)
        if (!Number(tokens[from + k], out[k]))
            throw Malformed(file, line, "'" + tokens[from + k] + "' is no number (" + what + ")");
}

// The prefix may stand anywhere in the line. An absent prefix and one with nothing after it both
// give an empty string, which the callers take as "not found yet" and go on looking.
std::string AfterPrefix(const std::string& line, const std::string& prefix) {
    const std::size_t at = line.find(prefix);
    return at == std::string::npos ? std::string() : Trim(line.substr(at + prefix.size()));
}

// KEY = value, or false for a line of another form.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    // The split is at the first '=', so a value may hold further ones; an empty value is accepted
    // and left to the caller. Keys are upper case letters, digits and '_' only, so "Ref_Frame =
    // GCRF" is refused.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    if (key.empty()) return false;
    for (char c : key)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// The keyword must stand alone or be followed by a blank or tab: "COMMENTARY" is no comment.
bool IsComment(const std::string& line) {
    const std::string t = Trim(line);
    return t == "COMMENT" || t.rfind("COMMENT ", 0) == 0 || t.rfind("COMMENT\t", 0) == 0;
}

// 7 is the length of "COMMENT". Call it only on a line that IsComment accepts, as substr throws on
// a start past the end of a shorter text.
std::string CommentText(const std::string& line) { return Trim(Trim(line).substr(7)); }

} // namespace

// The negated comparison stops at equal times and at a NaN as well as at a step back. Index 0 is
// never returned for a non-empty span, so a caller that finds a fault can read entry k - 1; the
// length as result means that all is well, also for no or one time.
std::size_t FirstTimeNotIncreasing(std::span<const extended> t) {
    for (std::size_t k = 1; k < t.size(); ++k)
        if (!(t[k] > t[k - 1])) return k;
    return t.size();
}

// Relies on `line` running parallel to `t`, one entry a record, to name both lines of the
// offending pair.
void CheckIncreasingTimes(const Trajectory& tr) {
    const std::size_t k = FirstTimeNotIncreasing(tr.t);
    if (k == tr.t.size()) return;
    char text[160];
    std::snprintf(text, sizeof text, "times do not increase: t = %.17Lg s here, t = %.17Lg s at line %ld", tr.t[k],
                  tr.t[k - 1], tr.line[k - 1]);
    throw Malformed(tr.file, tr.line[k], text);
}

// Works in two passes over one index: the preamble up to the marker line, searched for the two
// labels, then records of three non-blank lines each (time, position, velocity) to the end of the
// text.
Trajectory ReadResultsText(const std::string& text, const std::string& file) {
    const std::vector<std::string> lines = LinesOf(text);
    Trajectory tr;
    tr.format = TrajectoryFormat::ResultsFile;
    tr.file = file;
    tr.frame = ModelFrameName;
    std::size_t k = 0;
    for (; k < lines.size(); ++k) {
        const std::string head = lines[k].substr(0, MarkerSearchLength);
        // The labels are tried before the marker, so one on the marker's own line still counts.
        // The first non-empty text found for each is kept.
        if (tr.forceModel.empty()) tr.forceModel = AfterPrefix(head, "force model:");
        if (tr.objectName.empty()) tr.objectName = AfterPrefix(head, "initial state:");
        if (head.find(NumericMarker) != std::string::npos) break;
    }
    if (k == lines.size())
        throw Malformed(file, 0, std::string("no line holds \"") + NumericMarker +
                                        "\": neither a results file nor a CCSDS OEM (which starts with CCSDS_OEM_VERS)");
    ++k;
    // The three lines of a record, blank lines skipped.
    auto nextLine = [&](long& number) -> const std::string* {
        while (k < lines.size() && Blank(lines[k])) ++k;
        // `number` keeps its old value at the end of the text. The pointer returned below goes
        // into `lines`, which is const and outlives the loop, so a record's earlier lines stay
        // valid while later ones are fetched.
        if (k == lines.size()) return nullptr;
        number = static_cast<long>(k) + 1;
        return &lines[k++];
    };
    for (;;) {
        long first = 0, second = 0, third = 0;
        const std::string* tLine = nextLine(first);
        // The text may end only here, between records. An end after the time line is a fault,
        // reported at the record's first line because there is no later line to name.
        if (!tLine) break;
        extended t;
        Numbers(Tokens(*tLine), 0, 1, &t, file, first, "the time t in s");
        const std::string* rLine = nextLine(second);
        if (!rLine) throw Malformed(file, first, "the file ends inside the record that starts here");
        Vector3 r, v;
        Numbers(Tokens(*rLine), 0, 3, r.data(), file, second, "x y z in km");
        const std::string* vLine = nextLine(third);
        if (!vLine) throw Malformed(file, first, "the file ends inside the record that starts here");
        Numbers(Tokens(*vLine), 0, 3, v.data(), file, third, "vx vy vz in km/s");
        // Stored only once all three lines have been parsed, which keeps the four vectors the same
        // length.
        tr.t.push_back(t);
        tr.r.push_back(r);
        tr.v.push_back(v);
        tr.line.push_back(first);
    }
    if (tr.t.empty()) throw Malformed(file, 0, "no records after the line holding the marker");
    CheckIncreasingTimes(tr);
    return tr;
}

namespace {

// What one metadata block says, with what is derived from it. `frameKind` and `scale` hold mere
// defaults until CheckSegment has run at META_STOP.
struct OemSegment {
    long metaLine = 0;
    std::string centre, frame, timeSystem;
    FrameKind frameKind = FrameKind::Model;
    TimeScale scale = TimeScale::TT;
    Rotation rotation{};
    bool rotationSet = false;
    long records = 0;
};

// Besides checking, this turns the frame and time system names into the enums that the ephemeris
// lines need, so it has to run before the first of them. The centre is compared exactly: "Earth"
// is refused.
void CheckSegment(OemSegment& seg, const std::string& file) {
    if (seg.centre.empty() || seg.frame.empty() || seg.timeSystem.empty())
        throw Malformed(file, seg.metaLine, "the metadata block lacks CENTER_NAME, REF_FRAME or TIME_SYSTEM");
    if (seg.centre != "EARTH")
        throw Malformed(file, seg.metaLine, "CENTER_NAME " + seg.centre + " is not supported: the orbit is about EARTH");
    if (!FrameNamed(seg.frame, seg.frameKind))
        throw Malformed(file, seg.metaLine,
                           "REF_FRAME " + seg.frame + " is not supported (supported: " + ModelFrameName +
                               ", EME2000, GCRF, ICRF)");
    if (!TimeScaleNamed(seg.timeSystem, seg.scale))
        throw Malformed(file, seg.metaLine,
                           "TIME_SYSTEM " + seg.timeSystem + " is not supported (supported: UTC, TAI, TT, TDB)");
}

} // namespace

// A state machine over the lines: each part of the file accepts its own keywords. Within the
// switch, `continue` means the line is dealt with, while `break` passes it on to the code below,
// which handles META_START, COVARIANCE_START and ephemeris lines.
Trajectory ReadOemText(const std::string& text, const std::string& file) {
    const std::vector<std::string> lines = LinesOf(text);
    Trajectory tr;
    tr.format = TrajectoryFormat::Oem;
    tr.file = file;
    enum class Part { Start, Header, Meta, Data, Covariance, AfterCovariance } part = Part::Start;
    std::vector<OemSegment> segments;
    long covarianceStart = 0;
    // The first epoch of the whole file, not of each segment: elapsed times and rotations of later
    // segments refer to it too.
    CalendarTime first;
    extended firstOffset = 0; // TT - scale at the first epoch, s

    for (std::size_t k = 0; k < lines.size(); ++k) {
        const long number = static_cast<long>(k) + 1;
        const std::string& line = lines[k];
        if (Blank(line)) continue;
        const std::string t = Trim(line);
        if (IsComment(t)) {
            // Comments are skipped in every part, but those in or after a covariance block are not
            // searched for the force model.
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
            // Leaves the switch only, so that the first segment is opened by the same code as the
            // later ones. As no other header line gets that far, a segment exists whenever the
            // code below reads segments.back().
            if (t == "META_START") break;
            if (!KeyValue(t, key, value) ||
                !(key == "CREATION_DATE" || key == "ORIGINATOR" || key == "MESSAGE_ID" || key == "CLASSIFICATION"))
                throw Malformed(file, number, "'" + t + "' is no OEM header line");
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
                CheckSegment(segments.back(), file);
                part = Part::Data;
                continue;
            }
            if (!KeyValue(t, key, value)) throw Malformed(file, number, "'" + t + "' is no KEY = value line");
            if (key == "CENTER_NAME") segments.back().centre = value;
            else if (key == "REF_FRAME") segments.back().frame = value;
            else if (key == "TIME_SYSTEM") segments.back().timeSystem = value;
            else if (key == "OBJECT_NAME") {
                // With several segments the first non-empty name stays.
                if (tr.objectName.empty()) tr.objectName = value;
            } else if (!(key == "OBJECT_ID" || key == "REF_FRAME_EPOCH" || key == "START_TIME" ||
                         key == "USEABLE_START_TIME" || key == "USEABLE_STOP_TIME" || key == "STOP_TIME" ||
                         key == "INTERPOLATION" || key == "INTERPOLATION_DEGREE"))
                throw Malformed(file, number, "unknown metadata keyword " + key);
            continue;
        case Part::Data:
        case Part::AfterCovariance:
            break;
        }
        if (t == "META_START") {
            // Checks the previous segment when a new one opens; the last segment has no successor
            // and is checked after the loop.
            if (!segments.empty() && segments.back().records == 0)
                throw Malformed(file, segments.back().metaLine, "this segment holds no ephemeris lines");
            segments.push_back({});
            segments.back().metaLine = number;
            part = Part::Meta;
            continue;
        }
        if (t == "COVARIANCE_START") {
            // A covariance block ends its segment's data: after it only a new META_START is
            // accepted, apart from blank lines and comments.
            if (part == Part::AfterCovariance) throw Malformed(file, number, "a second covariance block in one segment");
            covarianceStart = number;
            part = Part::Covariance;
            continue;
        }
        if (part == Part::AfterCovariance)
            throw Malformed(file, number, "ephemeris lines after a covariance block; META_START expected");

        // An ephemeris line: epoch, position, velocity, and perhaps acceleration.
        const std::vector<std::string> tokens = Tokens(t);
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
        // Room for the longest line, 10 fields less the epoch. Accelerations must be valid numbers
        // but are not used.
        extended state[9];
        Numbers(tokens, 1, tokens.size() - 1, state, file, number, "x y z in km, vx vy vz in km/s");
        // The frame and time system reported are those of the first state's segment, even when a
        // later segment uses others.
        if (tr.t.empty()) {
            first = epoch;
            firstOffset = offset;
            tr.firstEpoch = tokens[0];
            tr.frame = seg.frame;
            tr.timeSystem = seg.timeSystem;
        }
        // Done at a segment's first state, since the first epoch is unknown while its metadata are
        // read. Every segment is turned to the axes of that one epoch, so segments in different
        // frames end up in the same frame.
        if (!seg.rotationSet) {
            // The true equator and equinox of the first epoch, in TT.
            seg.rotation = RotationToTrueOfDate(seg.frameKind, first.mjd, first.second + firstOffset);
            seg.rotationSet = true;
        }
        // Elapsed TT seconds: whole days, seconds of the day and the scales' offsets
        // kept apart, so that equal offsets cancel exactly.
        const extended elapsed = static_cast<extended>(epoch.mjd - first.mjd) * 86400.0L +
                                 (epoch.second - first.second) + (offset - firstOffset);
        tr.t.push_back(elapsed);
        tr.r.push_back(Rotate(seg.rotation, {state[0], state[1], state[2]}));
        // The velocity takes the same matrix with no rate term because the target axes are held
        // fixed.
        tr.v.push_back(Rotate(seg.rotation, {state[3], state[4], state[5]}));
        tr.line.push_back(number);
        ++seg.records;
    }
    // Still in this part means that the text held nothing but blank lines and comments.
    if (part == Part::Start) throw Malformed(file, 0, "the file is empty");
    if (part == Part::Meta) throw Malformed(file, segments.back().metaLine, "the metadata block has no META_STOP");
    if (part == Part::Covariance)
        throw Malformed(file, covarianceStart, "the covariance block has no COVARIANCE_STOP");
    // Comes before the next check, which needs a segment to look at; a file with a header only
    // ends here.
    if (segments.empty() || tr.t.empty()) throw Malformed(file, 0, "the OEM holds no ephemeris lines");
    if (segments.back().records == 0)
        throw Malformed(file, segments.back().metaLine, "this segment holds no ephemeris lines");
    if (segments.size() > 1)
        tr.notes.push_back(std::to_string(segments.size()) + " segments read as one trajectory");
    // Runs over all segments together, so a segment that starts at or before the last epoch of the
    // one before it is refused, even if each is in order by itself.
    CheckIncreasingTimes(tr);
    return tr;
}

namespace {

// The first line that is neither blank nor a comment decides. Only the keyword is looked at; its
// form and version are left to ReadOemText.
bool LooksLikeOem(const std::string& text) {
    for (const std::string& line : LinesOf(text)) {
        if (Blank(line) || IsComment(line)) continue;
        return Trim(line).rfind("CCSDS_OEM_VERS", 0) == 0;
    }
    return false;
}

} // namespace

Trajectory ReadTrajectory(const std::string& file) {
    // Binary mode leaves the bytes as they are; LinesOf strips the CR of CR LF line ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(ErrorCode::FileNotOpened, std::string("cannot open the trajectory: ") + std::strerror(errno), file, 0, errno);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw Error(ErrorCode::FileNotRead, "cannot read the trajectory", file, 0, errno);
    const std::string text = buffer.str();
    // An empty file counts as no OEM and so fails in ReadResultsText, with the message that no
    // line holds the marker.
    return LooksLikeOem(text) ? ReadOemText(text, file) : ReadResultsText(text, file);
}

} // namespace pramutik
