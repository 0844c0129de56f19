#pragma once
// Trajectories to compare the intermediate orbit with: the batch program's
// integration results file, or a CCSDS Orbit Ephemeris Message (OEM, versions
// 1.0 to 3.0, key-value notation), told apart by their content.
//
// Results file: any preamble up to and including the first line holding
// "step by step numeric" within its first 255 characters, then records of a
// time line (t in s), a position line (x y z in km) and a velocity line
// (vx vy vz in km/s); text after the numbers of a line is ignored, blank lines
// are skipped, and the end mark (code 26) ends the file, as for the batch
// program's reader. The frame is the model's own; t is taken as it stands;
// except for a preamble holding the line GcrsFrameLine (results_file.hpp:
// integrate with an epoch), whose states are in the GCRS: it is read as an OEM
// in GCRF (below) whose first epoch is the first record's, the epoch of
// t = 0 s from the "(MJD N + S s TT)" of its GcrsEpochKey (15 digits, 1e-10 s),
// frame "GCRF", TIME_SYSTEM "TT", firstEpoch that moment to the microsecond,
// t from the first record, a note saying so; such a preamble without a
// readable epoch is refused naming the line. The file
// of a stopped integration ends with integrate's line "the integration
// stopped at t = ...; this file is incomplete ..." ("the integration was
// interrupted by SIGINT; this file is incomplete ..." after a signal): its
// records up to there are read, `incomplete` holds the line and a note says
// so (a line after it is refused).
//
// OEM: a header (CCSDS_OEM_VERS first), then one or more segments of a
// metadata block (META_START .. META_STOP) and ephemeris lines
// "epoch x y z vx vy vz [ax ay az]" (km, km/s, km/s^2; accelerations ignored);
// COMMENT lines wherever the standard allows them; covariance blocks
// (COVARIANCE_START .. COVARIANCE_STOP) are skipped, and a note says so.
// CENTER_NAME must be EARTH. REF_FRAME: the model frame of integrate
// (ModelFrameName), EME2000, GCRF, ICRF or TEME (each state in the TEME of its
// own epoch, so one evaluation of the nutation series a record, where the
// other frames take one matrix for the whole file: docs/tools.md gives the
// times); TIME_SYSTEM: UTC, TAI, TT or TDB. States are rotated into the
// true equator and equinox of the first epoch (time_frames.hpp); t is the
// elapsed TT time from the first epoch in s. A keyword may appear once in a
// header or metadata block. A segment that begins with the epoch and the
// state that ended the segment before (equal to the digits of the two lines)
// adds that state once, with a note; the same epoch with another state is
// refused, naming both lines. An OEM whose data end before the STOP_TIME
// (else the USEABLE_STOP_TIME) of its last segment, by more than half a unit
// of the coarser last digit of the two time tags, is a cut file: its records
// are read, `incomplete` says where the data end and a note says so (a
// STOP_TIME that cannot be read is refused with its line).
//
// Both readers require times that increase from record to record (across
// segments too) and throw pramutik::Error naming the file and the line
// (MalformedFile; FileNotOpened and FileNotRead with errno) otherwise,
// for a malformed number or line (a number beyond the range of a double
// among them), a record cut short (also a last record whose line has no line
// end, LF, CR or the end mark 26, before the end of the file: the file may
// have been cut inside its last number), a missing marker line, and an
// unsupported frame, time system or centre. A folder or a device is refused
// (FileNotOpened). The file is read line by line: memory is that of the
// records' arrays (120 bytes a record) and one line.
//
// Thread safety: the readers keep no state between calls; several threads may
// read files at once (ERFA's routines are pure functions).
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

enum class TrajectoryFormat { ResultsFile, Oem, Sp3 };

// A trajectory as arrays, one entry per record, in the model's equatorial frame.
struct Trajectory {
    std::vector<extended> t; // s; strictly increasing
    std::vector<Vector3> r;  // km
    std::vector<Vector3> v;  // km/s
    std::vector<long> line;  // line of each record in its file (0 for one made in memory)

    TrajectoryFormat format = TrajectoryFormat::ResultsFile;
    std::string file;        // as named to the reader
    std::string frame;       // REF_FRAME of the (first) segment; ModelFrameName for a results file (GCRF in the GCRS)
    std::string timeSystem;  // TIME_SYSTEM of the (first) segment; empty for a results file (TT in the GCRS)
    std::string firstEpoch;  // the first epoch as written in the OEM (SP3, GCRS results file: in ISO form); else empty
    std::string objectName;  // OBJECT_NAME, or the results file's "initial state:" line
    std::string forceModel;  // the "force model:" line of the preamble or the OEM comments
    std::vector<std::string> notes; // what the reader left out, to tell the user

    bool hasEpoch = false;       // an OEM, SP3, a results file in the GCRS: its records have calendar epochs
    CalendarTime firstEpochTT;   // the first epoch in TT (seconds of the day from 0 to 86400)
    // The Greenwich apparent sidereal time at the first epoch (deg), with UT1
    // from an Earth-orientation table read with the file (ReadTrajectories:
    // SP3, or an OEM in a celestial frame); NaN otherwise.
    extended greenwichDegAtFirst = std::numeric_limits<extended>::quiet_NaN();
    // A results file's last line saying the integration stopped (or was
    // interrupted), or for an OEM cut before its STOP_TIME what says so;
    // empty when the file is complete.
    std::string incomplete;
    long incompleteLine = 0;     // its line (an OEM: the last ephemeris line)
};

// Reads `file`, a results file or an OEM, according to its content (an OEM is
// a file whose first line other than blanks and COMMENT lines starts with
// "CCSDS_OEM_VERS"). Throws pramutik::Error.
Trajectory ReadTrajectory(const std::string& file);

// The two readers on text in memory; `file` names it in messages.
Trajectory ReadResultsText(const std::string& text, const std::string& file);
Trajectory ReadOemText(const std::string& text, const std::string& file);

// Given: a trajectory. Returned: the UTC time tag of each record in ISO 8601
// (UtcTimeTag: "YYYY-MM-DDThh:mm:ss.ffffffZ") when it has epochs (an OEM),
// none for a results file without one. Throws InvalidArgument naming the record's line for
// a moment without UTC (before 1960).
std::vector<std::string> UtcTimeTags(const Trajectory& trajectory);

// Throws MalformedFile naming the records' lines when some time does not exceed the
// one before it.
void CheckIncreasingTimes(const Trajectory& trajectory);

// The index of the first time that does not exceed the one before it, or
// t.size() when the times increase.
std::size_t FirstTimeNotIncreasing(std::span<const extended> t);

} // namespace pramutik
