#pragma once
// The integration results file that the batch program reads, and the same
// trajectory as a CCSDS Orbit Ephemeris Message (OEM 2.0, key-value notation).
//
// Results file: preamble lines, the last of them holding the marker text
// "step by step numeric" within its first 255 characters (a reader skips
// everything up to and including the first such line: IsMarkerLine); then three
// lines per state: t (s); x y z (km); vx vy vz (km/s); every number with 20
// significant digits as d.ddd...e+XX, CR LF line ends.
//
// This part of the trajectory layer uses the standard library only, so that
// the batch program's reader shares its marker and its rule.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pramutik/base/extended.hpp"

namespace pramutik {

constexpr const char* NumericMarker = "step by step numeric";
// The characters of a preamble line searched for the marker.
constexpr std::size_t MarkerSearchLength = 255;

// Given: a line of the preamble (without its line end; longer than
// MarkerSearchLength or not).
// Returned: true when its first MarkerSearchLength characters hold
// NumericMarker, so that the records begin on the next line.
constexpr bool IsMarkerLine(std::string_view line) {
    return line.substr(0, MarkerSearchLength).find(NumericMarker) != std::string_view::npos;
}

// REF_FRAME of the OEM: the inertial equatorial frame of the gravity model, z
// along its polar axis, x fixed in space (the Earth-fixed x axis lies at the
// Greenwich angle from it at t = 0); no precession or nutation. Not a
// celestial frame: readers take it as it is, without rotation.
constexpr const char* ModelFrameName = "PRAMUTIK_MODEL_EQUATORIAL";

// The preamble line of a results file whose states are in the GCRS, written
// by integrate for a run with a real epoch; its "force model:" line then
// holds "epoch of t = 0 s: EPOCH SCALE (MJD N + S s TT)" (GcrsEpochKey), the
// TT moment of t = 0 s as whole days and seconds of the day (15 significant
// digits). The batch program reads such a file as any other.
constexpr const char* GcrsFrameLine = "frame: GCRS (geocentric celestial reference system), inertial";
constexpr const char* GcrsEpochKey = "epoch of t = 0 s: ";

// Given: text from a user or a file (a name, an OEM value). Returned: true
// when it holds no control character (codes below 32, and 127: a line end, a
// tab), so that it can stand as it is in one line of a results file or an OEM.
bool IsOneLineText(std::string_view text);

// Given: text from a user or a file, to be shown in a preamble line of a
// results file or in an OEM COMMENT. Returned: the text with each control
// character (as IsOneLineText) as '?' and NumericMarker with underscores
// ("step_by_step_numeric"), so that it neither splits its line (nor injects
// one) nor ends a results file's preamble early for the batch reader.
std::string OneLineText(std::string text);

// Each returns false when the write fails.
bool WriteResultsPreamble(std::FILE* f, const std::vector<std::string>& lines);
bool WriteResultsRecord(std::FILE* f, extended t, const Vector3& r, const Vector3& v);
// The last line of a results file whose integration stopped before the end:
// the note (no line end in it), which the batch reader meets where it expects
// the time of a record.
bool WriteIncompleteNote(std::FILE* f, const std::string& note);

// A number as the results file holds it ("%.19Le": 20 significant digits).
std::string FormatResultsNumber(extended x);

// Calendar epoch "YYYY-MM-DDThh:mm:ss[.f...]" of time 0 in the OEM, read into
// whole days from 1970-01-01 and seconds of the day; false when malformed.
struct CalendarEpoch {
    long long day = 0;       // days from 1970-01-01
    extended secondOfDay = 0; // 0 <= s < 86400
};
bool ParseCalendarEpoch(const std::string& text, CalendarEpoch& epoch);
// The epoch plus t seconds, to the microsecond: "YYYY-MM-DDThh:mm:ss.ffffff".
std::string FormatEpochPlus(const CalendarEpoch& epoch, extended t);
// True when the epoch plus t seconds falls in the years 0001 to 9999, the
// four-digit years of an OEM time (false for any t beyond, however large, and
// for NaN). FormatEpochPlus is meant for such times only.
bool OemEpochInRange(const CalendarEpoch& epoch, extended t);

// The one OEM writer of the library (integrate's files and the theory's
// ephemerides): a header of one segment, then one line per state.
struct OemHeader {
    std::string originator = "PRAMUTIK INTEGRATE";
    std::string objectName;
    std::string objectId;
    std::string refFrame = ModelFrameName;
    std::string timeSystem = "TT";
    CalendarEpoch epoch;
    extended startTime = 0; // s after the epoch
    extended stopTime = 0;
    // START_TIME and STOP_TIME as written when not empty (UTC tags, which a
    // leap second keeps from being epoch + t); otherwise epoch + startTime, stopTime.
    std::string startText, stopText;
    std::vector<std::string> comments;
};
bool WriteOemHeader(std::FILE* f, const OemHeader& header);
// An ephemeris line: the epoch as given, the state with 20 significant digits.
bool WriteOemLine(std::FILE* f, const std::string& epoch, const Vector3& r, const Vector3& v);
// The same with the epoch FormatEpochPlus(epoch, t).
bool WriteOemRecord(std::FILE* f, const CalendarEpoch& epoch, extended t, const Vector3& r,
                    const Vector3& v);

} // namespace pramutik
