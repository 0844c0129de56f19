#pragma once
// The ephemeris of the theory's propagator (TheoryOrbit, theory.hpp): its
// states on a grid of times, written as a CSV and a CCSDS OEM 2.0 through the
// trajectory layer's OEM writer (results_file.hpp), all or none.
//
// Frames and times: without an epoch the states are in the model's frame
// (ModelFrameName) with TT epochs from 2000-01-01T12:00:00 at t = 0, as
// integrate writes them; with the epoch of the start (TT), the OEM's epochs are
// UTC tags (leap seconds counted) and its states are turned from the model
// frame, taken as the true equator and equinox of the start epoch, into the
// frame asked for (EME2000 or GCRF; RotationToTrueOfDate, ERFA IAU
// 2006/2000A). The CSV holds the same states, in the same frame, with the UTC
// tags in an epoch_utc column when there is an epoch.
#include <memory>
#include <string>
#include <vector>

#include "pramutik/base/extended.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "pramutik/output/output_files.hpp"
#include "pramutik/earth/time_frames.hpp"

namespace pramutik {

// The times t0 + k step, k = 0 .. count - 1.
struct EphemerisGrid {
    extended t0 = 0;    // s
    extended step = 60; // s, > 0
    long long count = 0;
    extended At(long long k) const { return t0 + static_cast<extended>(k) * step; }
};

// The moment of the grid's t0 in TT, when known.
struct StartEpoch {
    bool given = false;
    long long mjdTT = 0;
    extended secondTT = 0; // of the day mjdTT, may exceed 86400 (TTDay reduces it)
};

struct EphemerisRequest {
    EphemerisGrid grid;
    StartEpoch epoch;                    // not given: TT from 2000-01-01T12:00:00, model frame
    FrameKind frame = FrameKind::Model;  // of both files: Model, or with an epoch EME2000 or GCRF
    std::string objectName = "PROPAGATED";
    std::string objectId = "PRAMUTIK";
    std::string originator = "PRAMUTIK PROPAGATE";
    std::vector<std::string> comments;   // the OEM's COMMENT lines
    std::string csvFile, oemFile;        // empty: not written
    // The force correction of the orbit (TheoryForceCorrection), added to
    // every state; null: none.
    std::shared_ptr<const ForceCorrection> forces;
};

// UtcTagAfter: the UTC time tag of a moment after the start.
//
// Given:
//   epoch  the start's moment in TT (given)
//   tau    s after it
// Returned: the tag (UtcTimeTag, "YYYY-MM-DDThh:mm:ss.ffffffZ").
// Notes:
//   1. Throws InvalidArgument for a moment without UTC (before 1960).
std::string UtcTagAfter(const StartEpoch& epoch, extended tau);

// WriteEphemeris: the orbit's states on the grid into the CSV and the OEM.
//
// Given:
//   orbit    the propagator (TheoryOrbit)
//   request  the grid, the epoch and frame, the OEM's names and comments, the files
//   outputs  the pending outputs of the caller's run
// Returned: nothing; the files are written under temporary names in
// `outputs` and appear only when the caller commits them.
// Notes:
//   1. CSV: t_s[,epoch_utc],x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s, 17
//      significant digits; OEM: 20 significant digits.
//   2. Throws OutputError for a file that cannot be made or written, and
//      InvalidArgument for a frame other than the model's without an epoch or
//      a time without a UTC tag; nothing is committed then.
//   3. The states are those of StatesAt, 4096 at a time.
void WriteEphemeris(const CorrectedOrbit& orbit, const EphemerisRequest& request, PendingOutputs& outputs);

} // namespace pramutik
