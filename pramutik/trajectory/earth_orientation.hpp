#pragma once
// The Earth's orientation at the first record of a trajectory: the Greenwich
// angle that the tesseral correction needs (the angle from the inertial x axis
// to the Earth-fixed x axis, about the polar axis).
//
// Results file: integrate states it in its "force model:" line (preamble line
// 2), "... rotating about the polar axis at W rad/s, Greenwich angle X deg at
// t = 0 s"; the angle at the first record t1 is X + W t1. A results file in
// the GCRS (integrate with an epoch; trajectory.hpp) is read as an OEM in GCRF
// and gets the OEM's angle at its first epoch (in TT), UT1 = UTC, or with
// the Earth-orientation table as below.
//
// OEM: the states are turned into the true equator and equinox of the first
// epoch (time_frames.hpp), so the matching angle is the Greenwich apparent
// sidereal time of that epoch, IAU 2006/2000A (eraGst06a: the Earth rotation
// angle and the equation of the origins, consistent with the precession-
// nutation matrix of eraPnm06a), the angle from the true equinox to the
// Greenwich meridian along the true equator. UT1 is taken equal to UTC (no
// UT1 - UTC series is read): |UT1 - UTC| < 0.9 s turns the Earth by at most
// 6.6e-5 rad (14 arcseconds). Polar motion (0.3 arcseconds) is left out.
// A trajectory read with an Earth-orientation table (sp3.hpp:
// ReadTrajectories; SP3, or an OEM in a celestial frame) carries the angle
// with the table's UT1 in greenwichDegAtFirst, which is taken first.
// An OEM in the model's own frame (integrate's) carries the results file's
// line in its comments and is read like one; its angle holds at integrate's
// t = 0, which is taken to be the OEM's first epoch (integrate --start 0, its
// default; give --greenwich otherwise).
#include <optional>
#include <string>

#include "pramutik/base/extended.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik {

struct EarthOrientation {
    bool known = false;
    extended greenwichDeg = 0; // deg, at the first record
    std::string source;        // how it was found, for the report
};

// Given: a "force model:" line. Returned: true with the angle X (deg) at t = 0
// and the rate W (rad/s) when the line holds "rotating about the polar axis at
// W rad/s, Greenwich angle X deg at t = 0 s"; false otherwise.
bool GreenwichOfForceModelLine(const std::string& line, extended& degAtZero, extended& rate);

// Given: an OEM epoch (its text and TIME_SYSTEM). Returned: true and the
// Greenwich apparent sidereal time (deg, 0..360) of that moment, UT1 = UTC;
// false with `why` for an epoch or time system that cannot be read.
bool ApparentSiderealTimeDeg(const std::string& epoch, const std::string& timeSystem, extended& deg,
                             std::string& why);

// Given: the trajectory; the angle from the command line (deg at the first
// record) when given. Returned: the orientation at the first record, from the
// command line first, then the trajectory; not known when neither gives it.
EarthOrientation StartOrientation(const Trajectory& trajectory, std::optional<extended> overrideDeg);

} // namespace pramutik
