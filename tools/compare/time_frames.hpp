#pragma once
// Time scales and reference frames of trajectories from other programs.
//
// The intermediate orbit lives in an inertial frame whose z axis is the Earth's
// polar axis, the axis of the gravity model's zonal harmonics. A trajectory in a
// celestial frame (EME2000, GCRF, ICRF) is turned into that frame by the IAU
// 2006/2000A precession-nutation matrix at the first epoch: the true equator and
// equinox of that epoch, held fixed over the trajectory. Over a few weeks the
// true pole moves by less than 0.1 arcsecond (3 m at 7000 km), far below the
// residuals of the intermediate orbit in the full field.
//
// Elapsed times are in TT seconds: UTC, TAI and TDB time tags are converted with
// ERFA's time-scale routines first, so that a leap second inside a UTC
// trajectory counts as the second it is.
#include <array>
#include <string>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// A calendar time tag: the modified Julian date of its day and the seconds of
// that day (from 0; up to 86401 within a UTC leap second).
struct CalendarTime {
    long long mjd = 0;
    extended second = 0;
};

// Given: text of the form YYYY-MM-DDThh:mm:ss[.f...] or YYYY-DDDThh:mm:ss[.f...]
// (CCSDS ASCII time code A or B), optionally followed by "Z".
// Returned: true and `time` filled; false with `why` set when malformed
// (a field out of range, a 29 February of a common year, a day 366 of one).
// Notes: a seconds field of 60 is accepted here; whether the day has a leap
// second is checked by SecondsToTT for UTC and refused for the other scales.
bool ParseCalendarTime(const std::string& text, CalendarTime& time, std::string& why);

enum class TimeScale { UTC, TAI, TT, TDB };

// Given: a TIME_SYSTEM name. Returned: true and the scale for "UTC", "TAI", "TT",
// "TDB"; false for any other name.
bool TimeScaleNamed(const std::string& name, TimeScale& scale);
const char* TimeScaleName(TimeScale scale);

// Given: a time tag in `scale`.
// Returned: true and `ttMinusScale`, the seconds TT - scale at that moment:
// 0 for TT; 32.184 for TAI; 32.184 + (TAI - UTC) from eraDat for UTC; minus
// TDB - TT from eraDtdb (geocentre, about 1.7 ms at most) for TDB.
// False with `why` set: a UTC date before 1960 or an unknown leap second
// table entry (eraDat status < 0 or > 1), a seconds field of 60 on a day
// without a leap second, or 60 in a scale without leap seconds.
// References: ERFA eraDat, eraDtdb (SOFA 2021 release).
bool SecondsToTT(TimeScale scale, const CalendarTime& time, extended& ttMinusScale, std::string& why);

// Reference frames of the position and velocity of a trajectory.
// Model: the inertial equatorial frame of the gravity model (what integrate
// writes, labelled ModelFrameName); EME2000: mean equator and equinox of J2000.0;
// GCRF and ICRF: the geocentric celestial reference system (the same axes).
enum class FrameKind { Model, EME2000, GCRF, ICRF };

// Given: a REF_FRAME name. Returned: true and the frame; false for any other name.
bool FrameNamed(const std::string& name, FrameKind& frame);

using Rotation = std::array<std::array<extended, 3>, 3>;

// Given: a frame and a moment in TT (MJD of the day and seconds of the day).
// Returned: the rotation matrix M with v(true of date) = M v(frame):
//   Model:   the unit matrix;
//   GCRF, ICRF: the bias-precession-nutation matrix (eraPnm06a, IAU 2006/2000A);
//   EME2000: the precession-nutation matrix without the frame bias (N P of
//            eraPn06a), as EME2000 is the mean J2000 frame itself.
// Notes: 1. ERFA works in double: the matrix is accurate to about 1e-16 and is
//           made orthogonal to extended precision here (symmetric
//           orthogonalisation), so a rotation and its transpose undo each other
//           to rounding of the 64-bit significand.
//        2. The frame bias, 23 milliarcseconds, is 0.8 m at 7000 km.
// References: ERFA eraPn06a, eraPnm06a; IERS Conventions (2010), ch. 5.
Rotation RotationToTrueOfDate(FrameKind frame, long long mjdTT, extended secondTT);

Vector3 Rotate(const Rotation& m, const Vector3& x);
Rotation Transpose(const Rotation& m);

} // namespace pramutik
