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
// A trajectory in TEME (SGP4's frame: true equator, mean equinox of each
// state's own epoch) is turned into the GCRF state by state (TemeToGcrf), then
// into the true equator and equinox of the first epoch.
//
// Elapsed times are in TT seconds: UTC, TAI and TDB time tags are converted with
// ERFA's time-scale routines first, so that a leap second inside a UTC
// trajectory counts as the second it is.
//
// Thread safety: pure functions of their arguments (ERFA's too).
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
// Notes: a seconds field of 60 is accepted at 23:59 only; whether the day has
// a leap second is checked by SecondsToTT for UTC and refused for the other
// scales.
bool ParseCalendarTime(const std::string& text, CalendarTime& time, std::string& why);

enum class TimeScale { UTC, TAI, TT, TDB };

// Given: a TIME_SYSTEM name. Returned: true and the scale for "UTC", "TAI", "TT",
// "TDB"; false for any other name.
bool TimeScaleNamed(const std::string& name, TimeScale& scale);
const char* TimeScaleName(TimeScale scale);

// The scale of a user's epoch: TimeScaleNamed's names and "GPS", read as TAI
// with taiMinusGps = 19 s (GPS = TAI - 19 s); taiMinusGps 0 otherwise. False
// for any other name.
bool ReadTimeScale(const std::string& name, TimeScale& scale, extended& taiMinusGps);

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
// writes, labelled ModelFrameName of results_file.hpp); EME2000: mean equator and equinox of J2000.0;
// GCRF and ICRF: the geocentric celestial reference system (the same axes);
// TEME: the true equator and mean equinox of date, the frame of SGP4's states.
enum class FrameKind { Model, EME2000, GCRF, ICRF, TEME };

// Given: a REF_FRAME name. Returned: true and the frame for "EME2000", "GCRF",
// "ICRF", "TEME"; false for any other name (the model's own frame, named by
// the trajectory layer, included).
bool FrameNamed(const std::string& name, FrameKind& frame);

using Rotation = std::array<std::array<extended, 3>, 3>;

// Given: a frame and a moment in TT (MJD of the day and seconds of the day).
// Returned: the rotation matrix M with v(true of date) = M v(frame):
//   Model:   the unit matrix;
//   GCRF, ICRF: the bias-precession-nutation matrix (eraPnm06a, IAU 2006/2000A);
//   EME2000: the precession-nutation matrix without the frame bias (N P of
//            eraPn06a), as EME2000 is the mean J2000 frame itself;
//   TEME:    Rz(-Ee), Ee the equation of the equinoxes (EquationOfEquinoxes):
//            TEME and the true-of-date frame share the true equator, and the
//            mean equinox lies Ee west of the true one along it.
// Notes: 1. ERFA works in double: the matrix is accurate to about 1e-16 and is
//           made orthogonal to extended precision here (symmetric
//           orthogonalisation), so a rotation and its transpose undo each other
//           to rounding of the 64-bit significand.
//        2. The frame bias, 23 milliarcseconds, is 0.8 m at 7000 km.
// References: ERFA eraPn06a, eraPnm06a; IERS Conventions (2010), ch. 5.
Rotation RotationToTrueOfDate(FrameKind frame, long long mjdTT, extended secondTT);

// Given: a moment in TT (MJD of the day and seconds of the day).
// Returned: the equation of the equinoxes Ee (rad), GAST - GMST, IAU
// 2006/2000A, with the complementary terms: the angle along the true equator
// from the mean equinox (the x axis of TEME) to the true equinox (that of the
// true-of-date frame), from eraPn06a's matrix through eraGst06 - eraGmst06.
// Notes: 1. Ee depends on TT alone: GAST and GMST hold the same Earth rotation
//           angle, so no UT1 (no Earth-orientation data) is needed.
//        2. |Ee| < 1.2 arcseconds; the result equals ERFA's eraEe06a.
// References: ERFA eraGst06, eraGmst06, eraEe06a; IERS Conventions (2010),
//             ch. 5, eq. (5.73); Vallado et al., AIAA 2006-6753, appendix C.
extended EquationOfEquinoxes(long long mjdTT, extended secondTT);

// Given: a moment in TT.
// Returned: the rotation M with v(GCRF) = M v(TEME of that moment):
//   M = (eraPnm06a)^T Rz(-Ee), Ee = EquationOfEquinoxes.
// Notes: 1. TEME is realised here with the IAU 2006/2000A true equator and
//           the GMST06 mean equinox. Against the IAU 1976/1980 realisation
//           of Vallado et al. (2006; eraPnm80, eraEqeq94, the FK5 J2000
//           frame) its axes differ by 6 mas in 2000, 62 mas in 2020, 75 mas
//           in 2025 and 122 mas in 2040 (2.5 m at 7000 km in 2025), mostly
//           about the pole: the IAU 2006 precession rate. SGP4's own errors
//           are of kilometres.
//        2. A state's velocity is rotated as its position: TEME turns
//           against the GCRF at the precession rate (8e-12 rad/s), which
//           leaves out 6e-8 km/s at 7000 km.
// References: Vallado, Crawford, Hujsak, Kelso, "Revisiting Spacetrack
//             Report #3", AIAA 2006-6753; ERFA eraPnm06a.
Rotation TemeToGcrf(long long mjdTT, extended secondTT);

// The moment `mjd` + `second` s with the seconds brought into 0 <= s < 86400.
CalendarTime TTDay(long long mjd, extended second);

// Given: a moment in TT. Returned: true and its UTC time tag in ISO 8601,
// "YYYY-MM-DDThh:mm:ss.ffffffZ" (microseconds; 23:59:60.ffffff within a leap
// second); false with `why` before 1960 or outside ERFA's calendar.
// References: ERFA eraTttai, eraTaiutc, eraD2dtf.
bool UtcTimeTag(long long mjdTT, extended secondTT, std::string& tag, std::string& why);

Vector3 Rotate(const Rotation& m, const Vector3& x);
Rotation Transpose(const Rotation& m);
Rotation Product(const Rotation& a, const Rotation& b);

// Given: a matrix of ERFA's (double). Returned: the same matrix in extended,
// as ERFA rounded it (orthogonal to about 1e-16).
Rotation RotationFromErfa(const double m[3][3]);

} // namespace pramutik
