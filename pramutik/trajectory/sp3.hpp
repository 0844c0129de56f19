#pragma once
// Precise orbits in the Standard Product 3 format (SP3-c and SP3-d, as the
// IGS, ILRS and IDS publish them): one satellite of one or several files.
//
// Read: the header's first line (version c or d, P or V, the coordinate
// system in columns 47-51), the satellite list of the '+' lines, the time
// system of the first '%c' line (columns 10-12), then epoch lines "*  YYYY MM
// DD hh mm ss.ssssssss" and for each satellite a position line "P" (x y z in
// km, columns 5-46) and, in a V file, a velocity line "V" (dm/s); correlation
// lines (EP, EV) and the clocks are not used; "EOF" ends the file.
//
// Frames: the Earth-fixed realisations of the ITRS (IGS.., IGb.., ITRF..,
// SLR.., WGS84; their differences, a few cm, are left out). Each state is
// turned into the GCRS at its epoch (terrestrial_frame.hpp: the Earth-
// orientation table given, or UT1 = UTC and no polar motion, said in a note),
// the velocity with the Earth's rotation v = Q R (W v + omega z x W r) +
// (dQ/dt) R W r, and
// then into the true equator and equinox of the first epoch, as the OEM
// reader does (trajectory.hpp): t is the elapsed TT time from the first
// epoch. Time systems GPS (and GAL, QZS: GPS time), BDT, TAI, TT, UTC; "ccc"
// (unset) is taken for GPS with a note.
//
// A file without velocities: each velocity is the derivative of the
// 9-point Lagrange polynomial through the nearest celestial positions (the
// satellite's own records, across files). Against the published velocities
// of Lageos-2 (120 s steps) 2e-8 km/s median, 8e-8 km/s at most inside the
// span and 3.3e-7 km/s at its ends (the points on one side); Sentinel-3A
// (60 s) 1e-8, 3e-8 and 5.9e-7 km/s; a circular orbit of 26,560 km at 900 s
// steps 3.4e-8 km/s at most (docs/earth-orientation.md).
//
// A velocity line is turned with the rates of precession-nutation and of
// UT1 (terrestrial_frame.hpp; made every half hour and held between): an SP3
// of a known orbit reads back within 3e-9 km/s of it (without the rates,
// 8e-8 km/s at 26,000 km).
//
// A file without its EOF line is read when it holds the number of epochs its
// first line states (the ILRS files), with a note; otherwise it is cut.
//
// Bad and missing values: a position of 0.000000 (x, y and z) or a
// satellite without a position line at an epoch is skipped, with a note; a
// satellite that no epoch holds is refused, naming the satellites the file
// lists.
//
// Several files in time order are joined: an epoch of a later file at or
// before the last epoch read must be one of those epochs, with the same
// position (and velocity) to the format's last digit (1 mm, 1e-6 dm/s), and
// is read once; otherwise refused naming both files and lines.
//
// Errors (pramutik::Error, naming the file and line): a cut or malformed
// line, a file without "EOF" short of its stated epochs (cut), an unknown frame or time system, epochs
// that do not increase, an epoch outside the Earth-orientation table
// (InvalidArgument naming the moment and the table's span).
#include <string>
#include <vector>

#include "pramutik/earth/eop_table.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik {

// Given: a file's first line. Returned: true when it opens an SP3-c or d file.
bool IsSp3FirstLine(const std::string& line);

// Given: a file name. Returned: true when the file opens and its first line
// opens an SP3 file (IsSp3FirstLine); false otherwise.
bool IsSp3File(const std::string& file);

// Given: the files in time order (one at least); the satellite's id as the
// file writes it ("G01", "L52"; empty: the file's only satellite); the
// Earth-orientation table (nullptr: none).
// Returned: the trajectory of that satellite (format Sp3, hasEpoch, the
// Greenwich apparent sidereal time of the first epoch with the table's UT1 in
// greenwichDegAtFirst). Throws pramutik::Error as above.
Trajectory ReadSp3Files(const std::vector<std::string>& files, const std::string& satellite, const EopTable* eop);

// The same over texts in memory (names[k] names texts[k] in messages).
Trajectory ReadSp3Texts(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                        const std::string& satellite, const EopTable* eop);

// Given: trajectory files (results files, OEMs, or SP3 files in time order),
// a satellite for SP3, an Earth-orientation table (nullptr: none).
// Returned: one trajectory: ReadTrajectory for a single results file or OEM,
// ReadSp3Files for SP3 files (told by their first line). Throws
// InvalidArgument for several files that are not all SP3 or for a satellite
// given with a file that is not SP3. With a table, an OEM in a celestial frame
// gets the Greenwich angle of its first epoch with the table's UT1
// (greenwichDegAtFirst); for another file the table is not used (a note says
// so). pramutik::Error of the readers.
Trajectory ReadTrajectories(const std::vector<std::string>& files, const std::string& satellite,
                            const EopTable* eop);

// Given: trajectory files as ReadTrajectories takes them; the satellite
// (SP3); an Earth-orientation file (empty: none; ReadEopTable).
// Returned: ReadTrajectories with that table, the table's notes (and its
// format) among the trajectory's notes. The front ends' one call
// (compare, propagate --from, Python's read_trajectory).
Trajectory ReadTrajectoryFiles(const std::vector<std::string>& files, const std::string& satellite,
                               const std::string& eopFile);

} // namespace pramutik
