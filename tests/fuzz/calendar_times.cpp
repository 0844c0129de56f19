// Fuzzing the calendar times of trajectories (CCSDS ASCII time codes A and B)
// and their time scales. Properties: a refused time says why; an accepted one
// lies within its day (up to 86401 s in a leap second), and the same moment
// written back as YYYY-MM-DDThh:mm:ss.f (from ERFA's calendar of its MJD) reads
// as the same day and second; TT - scale is then finite and within a few
// minutes for every scale that takes the time, or refused with a reason; the
// rotation of a celestial frame at that moment is orthogonal. A second of
// 86401 (a leap second's last digits rounded up) is the next day's start.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <erfa.h>

#include "tests/fuzz/fuzz_support.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace {

// The time tag `t` in code A, from the calendar of its day and the seconds of it.
bool Written(const pramutik::CalendarTime& t, std::string& text) {
    int year = 0, month = 0, day = 0;
    double fraction = 0;
    if (eraJd2cal(2400000.5, static_cast<double>(t.mjd), &year, &month, &day, &fraction) != 0) return false;
    // A leap second stays in the last minute of its day.
    const long hour = t.second >= 86340.0L ? 23 : static_cast<long>(t.second / 3600.0L);
    const long minute = t.second >= 86340.0L ? 59 : static_cast<long>((t.second - 3600.0L * hour) / 60.0L);
    const pramutik::extended s = t.second - 3600.0L * hour - 60.0L * minute;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02ld:%02ld:%028.25Lf", year, month, day, hour, minute, s);
    text = buffer;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CalendarTime t;
    std::string why;
    if (!ParseCalendarTime(text, t, why)) {
        fuzz::Require(!why.empty(), "a refused time without a reason");
        return 0;
    }
    // 86401 itself: the last fraction of a leap second rounded up to the
    // start of the next day, which is the same moment.
    fuzz::Require(std::isfinite(t.second) && t.second >= 0 && t.second <= 86401.0L, "a second outside its day");
    if (t.second < 86401.0L) {
        std::string again;
        fuzz::Require(Written(t, again), "an accepted day outside ERFA's calendar");
        CalendarTime u;
        fuzz::Require(ParseCalendarTime(again, u, why), "the same moment written again is refused");
        fuzz::Require(u.mjd == t.mjd && std::fabs(u.second - t.second) <= 1e-12L, "the same moment reads differently");
    }
    for (TimeScale scale : {TimeScale::UTC, TimeScale::TAI, TimeScale::TT, TimeScale::TDB}) {
        extended offset = 0;
        why.clear();
        if (!SecondsToTT(scale, t, offset, why)) {
            fuzz::Require(!why.empty(), "a refused time scale without a reason");
            continue;
        }
        fuzz::Require(std::isfinite(offset) && std::fabs(offset) < 300.0L, "TT - scale beyond a few minutes");
        const Rotation m = RotationToTrueOfDate(FrameKind::GCRF, t.mjd, t.second + offset);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                extended dot = 0;
                for (int k = 0; k < 3; ++k) dot += m[i][k] * m[j][k];
                fuzz::Require(std::fabs(dot - (i == j ? 1.0L : 0.0L)) < 1e-15L, "a rotation that is not orthogonal");
            }
    }
    return 0;
}
