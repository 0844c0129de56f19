// The Greenwich angle at the first record: the results file's statement, or
// ERFA's apparent sidereal time for an OEM.
#include "pramutik/trajectory/earth_orientation.hpp"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <cstdio>
#include <cstdlib>

#include "pramutik/base/angles.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/earth/terrestrial_frame.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

namespace {

// The number that follows `key` in `line`, up to the next blank; false when
// there is none.
bool NumberAfter(const std::string& line, const std::string& key, extended& x, std::size_t& end) {
    // On success `end` is the index just past the number, so the caller can check that the
    // expected unit text follows it.
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const std::size_t start = at + key.size();
    // find gives npos when the number ends the line. Clamping to the line's size keeps `end` a
    // valid position for the callers' compare, which would throw for one beyond the size.
    end = std::min(line.find(' ', start), line.size());
    return ReadNumber(std::string_view(line).substr(start, end - start), x);
}

} // namespace

// Both values must carry their exact unit text. The rate is stored before the angle is looked for,
// so the outputs count only when the result is true.
bool GreenwichOfForceModelLine(const std::string& line, extended& degAtZero, extended& rate) {
    std::size_t end = 0;
    if (!NumberAfter(line, "rotating about the polar axis at ", rate, end) ||
        line.compare(end, 6, " rad/s") != 0)
        return false;
    if (!NumberAfter(line, "Greenwich angle ", degAtZero, end) || line.compare(end, 15, " deg at t = 0 s") != 0)
        return false;
    return true;
}

bool ApparentSiderealTimeDeg(const std::string& epoch, const std::string& timeSystem, extended& deg,
                             std::string& why) {
    CalendarTime time;
    TimeScale scale;
    if (!ParseCalendarTime(epoch, time, why)) return false;
    if (!TimeScaleNamed(timeSystem, scale)) {
        why = "no Greenwich angle for TIME_SYSTEM " + timeSystem;
        return false;
    }
    extended ttMinusScale = 0;
    if (!SecondsToTT(scale, time, ttMinusScale, why)) return false;
    // The day stays time.mjd even when the offset carries the seconds past 86400.
    const extended tt = time.second + ttMinusScale; // seconds of the day time.mjd, TT
    // UTC (taken for UT1): TT - (32.184 + TAI - UTC) on that day.
    extended utc = time.second;
    // An epoch already in UTC keeps its own seconds; any other scale is taken back from TT.
    if (scale != TimeScale::UTC) {
        int iy, im, id;
        double fraction, dat = 0;
        // eraDat returns a positive status as a warning for a doubtful year, with a usable value,
        // so only a negative one is refused.
        if (eraJd2cal(2400000.5, static_cast<double>(time.mjd), &iy, &im, &id, &fraction) != 0 ||
            eraDat(iy, im, id, static_cast<double>(tt / 86400), &dat) < 0) {
            why = "no TAI - UTC for the epoch " + epoch;
            return false;
        }
        // With TAI - UTC = 37 s, TT second 43269.184 gives UTC second 43200. Early in the day the
        // result is negative (TT second 10 gives -59.184), which the two-part date below accepts.
        utc = tt - 32.184L - static_cast<extended>(dat);
    }
    const double day = 2400000.5 + static_cast<double>(time.mjd);
    // UT1 goes in first, then TT, each as day plus fraction: a Julian date in a single double
    // would resolve only some 40 microseconds. The result is in radians.
    const double gast = eraGst06a(day, static_cast<double>(utc / 86400), day, static_cast<double>(tt / 86400));
    deg = static_cast<extended>(gast) * 180.0L / 3.14159265358979323846264338327950288L;
    return true;
}

// The sources are tried in a fixed order and the first that applies returns, so moving a block
// changes which angle wins.
EarthOrientation StartOrientation(const Trajectory& trajectory, std::optional<extended> overrideDeg) {
    EarthOrientation o;
    // This tests for presence, not value, so a stated angle of 0 counts. It is stored without
    // reduction to one turn.
    if (overrideDeg) {
        o.known = true;
        o.greenwichDeg = *overrideDeg;
        o.source = "--greenwich";
        return o;
    }
    extended deg0 = 0, rate = 0;
    if (GreenwichOfForceModelLine(trajectory.forceModel, deg0, rate)) {
        const extended t1 = trajectory.t.empty() ? 0 : trajectory.t.front();
        o.known = true;
        // The rate is in rad/s, so its product with t1 is turned into degrees before the sum. For
        // 10 deg, 7.292115e-5 rad/s and t1 = 86400 s the sum is about 370.9856 deg.
        o.greenwichDeg = AngleInTurn(deg0 + rate * t1 * 180.0L / 3.14159265358979323846264338327950288L, 360.0L);
        char text[160];
        std::snprintf(text, sizeof text, "the trajectory's force model line (%.10Lg deg at t = 0 s, %.10Lg rad/s)",
                      deg0, rate);
        o.source = text;
        return o;
    }
    // A NaN or infinite angle means none was supplied, and the search goes on.
    if (std::isfinite(trajectory.greenwichDegAtFirst)) {
        o.known = true;
        o.greenwichDeg = trajectory.greenwichDegAtFirst;
        o.source = "ERFA eraGst06a: Greenwich apparent sidereal time (IAU 2006/2000A, true equinox of date) at " +
                   trajectory.firstEpoch + " " + trajectory.timeSystem +
                   (trajectory.format == TrajectoryFormat::Sp3 ? ", UT1 as the SP3 states were turned with"
                                                               : ", UT1 of the Earth-orientation data");
        return o;
    }
    if (trajectory.format == TrajectoryFormat::ResultsFile && trajectory.hasEpoch) {
        // A results file in the GCRS: its first epoch in TT, UT1 = UTC.
        try {
            o.greenwichDeg = GreenwichApparentSiderealTime(trajectory.firstEpochTT.mjd, trajectory.firstEpochTT.second,
                                                           nullptr) * 180.0L / 3.14159265358979323846264338327950288L;
            // Set only after the call above has returned, so an Error leaves the orientation not
            // known, with its message as the source.
            o.known = true;
            o.source = "ERFA eraGst06a: Greenwich apparent sidereal time (IAU 2006/2000A, true equinox of date) at " +
                       trajectory.firstEpoch + " TT, the results file's first epoch, UT1 = UTC";
        } catch (const Error& error) {
            o.source = error.message();
        }
        return o;
    }
    if (trajectory.format == TrajectoryFormat::Oem && !trajectory.firstEpoch.empty()) {
        std::string why;
        extended deg = 0;
        if (ApparentSiderealTimeDeg(trajectory.firstEpoch, trajectory.timeSystem, deg, why)) {
            o.known = true;
            o.greenwichDeg = deg;
            o.source = "ERFA eraGst06a: Greenwich apparent sidereal time (IAU 2006/2000A, true equinox of date) at " +
                       trajectory.firstEpoch + " " + trajectory.timeSystem + ", UT1 = UTC";
            return o;
        }
        // Here `source` holds the reason for the failure, so callers must test `known` before
        // reading it as an origin.
        o.source = why;
    }
    return o;
}

} // namespace pramutik
