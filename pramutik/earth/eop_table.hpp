#pragma once
// Earth-orientation data: polar motion and UT1 - UTC at tabulated moments, as
// the IERS publish them, and their interpolation to any moment of the span.
//
// Formats, told apart by the first data line (every later one must be of the
// same format):
//   finals2000A  the IERS Rapid Service / Prediction Centre file (finals2000A
//                .all, .data, .daily), fixed columns: 1-6 the date YYMMDD,
//                8-15 MJD, 17 the flag of polar motion (I final, P
//                prediction), 19-27 x ("), 38-46 y ("), 58 the flag of
//                UT1 - UTC, 59-68 UT1 - UTC (s). The Bulletin A values are read;
//                the errors, LOD, dX, dY and the Bulletin B columns are not.
//                The lines at the end that hold a date without values (the
//                future dates of the file) are skipped, with a note.
//   EOP 14 C04   (eopc04_14_IAU2000.62-now and the yearly files) text header
//                lines, then "YYYY MM DD MJD x y UT1-UTC LOD dX dY ..." in free
//                format (3I4, I7, F11.6 ...), at 0h UTC.
//   EOP 20 C04   (eopc04.1962-now, eopc04.12h...) '#' header lines, then
//                "YYYY MM DD HH MJD x y UT1-UTC dX dY ...", the MJD with its
//                fraction (0h or 12h UTC).
//   plain        "MJD x y UT1-UTC" (" and s; MJD of UTC, perhaps with a
//                fraction) with '#' comment lines, as
//                data/real-orbits/eop/eop.txt.
// Blank lines are skipped everywhere; before the first data line any line
// that does not start with a number is header text.
//
// The reader refuses, naming the file and the line (pramutik::Error
// MalformedFile): a malformed or cut data line, a date that disagrees with
// its MJD, a line of another format, moments that do not increase, |x| or
// |y| above 2", |UT1 - UTC| above 1 s, a moment before 1960 (no UTC), a file
// without two data lines. FileNotOpened / FileNotRead for the file itself.
//
// Thread safety: pure functions of their arguments.
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"

namespace pramutik {

enum class EopFormat { Finals2000A, C04_14, C04_20, Plain };
const char* EopFormatName(EopFormat format);

// One tabulated moment.
struct EopNode {
    extended mjdUtc = 0;      // the moment, MJD of UTC (0h, or 12h for some C04 files)
    extended tt = 0;          // the same moment in TT, days from the first node's MJD day (mjd0)
    extended xp = 0, yp = 0;  // polar motion, arcseconds
    extended ut1MinusUtc = 0; // s
    extended ut1MinusTai = 0; // s: UT1 - UTC - (TAI - UTC), continuous over a leap second
    bool predicted = false;   // finals2000A flag P on either value
    long line = 0;
};

struct EopTable {
    std::string file;
    EopFormat format = EopFormat::Plain;
    long long mjd0 = 0;            // the MJD day that the nodes' tt counts from
    std::vector<EopNode> nodes;    // strictly increasing
    extended maxStep = 0;          // days: two nodes farther apart leave a gap that is refused
    std::vector<std::string> notes;
};

// Given: a file (or text in memory, `file` naming it in messages).
// Returned: the table. Throws pramutik::Error as above.
EopTable ReadEopTable(const std::string& file);
EopTable ReadEopText(const std::string& text, const std::string& file);

struct EopValues {
    extended xp = 0, yp = 0;  // arcseconds
    extended ut1MinusTai = 0; // s
    bool predicted = false;   // a node used is a prediction
};

// Given: a table; a moment in TT (MJD of the day and seconds of the day).
// Returned: x, y and UT1 - TAI at that moment by Lagrange interpolation over
// the four nearest nodes (two before and two after the moment; at the ends of
// the span or of a run between gaps, the four nearest inside it; all of a run
// of two or three), as the IERS recommend for daily values (IERS Gazette 13,
// the routine interp.f of the IERS Earth Orientation Centre). UT1 - TAI
// rather than UT1 - UTC is interpolated: it has no step at a leap second.
// Notes: 1. The diurnal and semidiurnal tidal terms and the libration that
//           interp.f adds (ortho_eop, pmsdnut2, utlibr: at most about 0.1 ms
//           in UT1, 5 cm at 26,600 km, and 0.5 mas in polar motion) are left
//           out; so are the celestial pole offsets dX, dY (0.3 mas, 4 cm).
//        2. Refused (InvalidArgument naming the moment as a calendar date in
//           TT and the file's span) outside the nodes, or between two nodes
//           more than maxStep (1.5 times the table's smallest step) apart.
EopValues InterpolateEop(const EopTable& table, long long mjdTT, extended secondTT);

// Given: a moment in TT. Returned: TAI - UTC (s) at that moment (ERFA eraDat,
// through eraTttai, eraTaiutc). Throws InvalidArgument before 1960.
extended TaiMinusUtcAt(long long mjdTT, extended secondTT);

} // namespace pramutik
