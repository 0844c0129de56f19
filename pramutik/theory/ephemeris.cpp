// The ephemeris of the theory: the states in blocks of the grid, each block
// evaluated once and written into both files.
#include "pramutik/theory/ephemeris.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pramutik/base/error.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace {

// A CSV row, appended to `rows`: t, the UTC tag when there is one, the state
// (17 significant digits).
void AddCsvRow(std::string& rows, extended t, const std::string* tag, const StateVector& x) {
    AppendScientific(rows, t, 16);
    if (tag) rows += "," + *tag;
    for (const Vector3* part : {&x.position, &x.velocity})
        for (extended c : *part) {
            rows += ',';
            AppendScientific(rows, c, 16);
        }
    rows += '\n';
}

// A null file means that this output was not asked for. Nothing here closes the file:
// WriteEphemeris does so, on success and in its catch block.
struct Output {
    std::FILE* file = nullptr;
    std::string name; // the temporary name
    void Check(bool written) const {
        if (!written) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    }
    void Put(const std::string& text) const { Check(std::fputs(text.c_str(), file) != EOF); }
};

// Needs a grid of at least one point, as the last time is At(count - 1). With a start epoch the
// span is also given as UTC text.
OemHeader HeaderOf(const EphemerisRequest& q, const CalendarEpoch& j2000) {
    const EphemerisGrid& g = q.grid;
    const extended last = g.At(g.count - 1);
    OemHeader h;
    h.originator = q.originator;
    h.objectName = q.objectName;
    h.objectId = q.objectId;
    h.refFrame = q.frame == FrameKind::Model ? ModelFrameName : q.frame == FrameKind::EME2000 ? "EME2000" : "GCRF";
    h.timeSystem = q.epoch.given ? "UTC" : "TT";
    h.epoch = j2000;
    h.startTime = g.t0;
    h.stopTime = last;
    if (q.epoch.given) {
        h.startText = UtcTagAfter(q.epoch, 0);
        h.stopText = UtcTagAfter(q.epoch, last - g.t0);
    }
    h.comments = q.comments;
    return h;
}

} // namespace

// tau is added on the TT scale, which has no leap seconds, and only the sum is turned into UTC, so
// a leap second within tau shows in the tag.
std::string UtcTagAfter(const StartEpoch& e, extended tau) {
    const CalendarTime tt = TTDay(e.mjdTT, e.secondTT + tau);
    std::string tag, why;
    if (!UtcTimeTag(tt.mjd, tt.second, tag, why))
        throw Error(ErrorCode::InvalidArgument, "no UTC time tag " + ShowReal(tau) + " s after the start epoch: " + why);
    return tag;
}

void WriteEphemeris(const CorrectedOrbit& orbit, const EphemerisRequest& q, PendingOutputs& outputs) {
    const EphemerisGrid& g = q.grid;
    const StartEpoch& e = q.epoch;
    if (!e.given && q.frame != FrameKind::Model)
        throw Error(ErrorCode::InvalidArgument, "the frame EME2000 or GCRF needs the epoch of the start");
    Rotation toFrame{};
    // RotationToTrueOfDate leads from q.frame to the orbit's true-of-date frame, so its transpose
    // leads back. Without an epoch toFrame is not used.
    if (e.given) {
        const CalendarTime start = TTDay(e.mjdTT, e.secondTT);
        toFrame = Transpose(RotationToTrueOfDate(q.frame, start.mjd, start.second));
    }
    // Without a start epoch the OEM counts t from this moment, so t = 0 is tagged as noon of
    // 2000-01-01, in TT.
    CalendarEpoch j2000;
    ParseCalendarEpoch("2000-01-01T12:00:00", j2000);
    Output csv, oem;
    // The file opened in the callback stays open after WriteOutput returns, since the blocks are
    // written later. An empty name leaves out.file null, which is the test used below.
    auto open = [&](const std::string& final, Output& out) {
        if (final.empty()) return;
        WriteOutput(outputs, final, [&](const std::string& temporary) {
            out.name = temporary;
            out.file = std::fopen(temporary.c_str(), "w");
            if (!out.file) throw OutputError("cannot create " + temporary + ": " + std::strerror(errno));
        });
    };
    // fclose ends the stream even when it fails, so the pointer is cleared before the throw;
    // otherwise the catch block would close it a second time.
    auto close = [](Output& out) {
        if (out.file && std::fclose(out.file) != 0) {
            out.file = nullptr;
            throw OutputError("cannot write " + out.name);
        }
        out.file = nullptr;
    };
    try {
        open(q.csvFile, csv);
        open(q.oemFile, oem);
        if (csv.file) csv.Put(e.given ? "t_s,epoch_utc,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s\n"
                                      : "t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s\n");
        if (oem.file) oem.Check(WriteOemHeader(oem.file, HeaderOf(q, j2000)));
        constexpr long long Block = 4096;
        std::vector<extended> t;
        std::vector<StateVector> x;
        std::string csvRows; // the rows of a block, written at once
        // Blocks bound the memory whatever the grid's length: 10000 points go as 4096, 4096 and
        // 1808.
        for (long long k0 = 0; k0 < g.count; k0 += Block) {
            const long long n = std::min(Block, g.count - k0);
            t.resize(static_cast<std::size_t>(n));
            x.resize(t.size());
            for (long long k = 0; k < n; ++k) t[static_cast<std::size_t>(k)] = g.At(k0 + k);
            StatesAt(orbit, t, x);
            // The displacement is in the orbit's frame, so it is applied before the rotation to
            // the output frame below.
            if (q.forces)
                for (std::size_t k = 0; k < t.size(); ++k) PerturbState(*q.forces, t[k], x[k]);
            csvRows.clear();
            for (std::size_t k = 0; k < t.size(); ++k) {
                // The start epoch belongs to g.t0, hence the difference; tags without an epoch
                // count from t = 0 instead. With the CSV alone and no epoch, no tag is made.
                const std::string tag = e.given ? UtcTagAfter(e, t[k] - g.t0)
                                        : oem.file ? FormatEpochPlus(j2000, t[k]) : std::string();
                // Both outputs in the frame asked for (the model frame: the identity).
                StateVector y = x[k];
                if (e.given) y = {Rotate(toFrame, y.position), Rotate(toFrame, y.velocity)};
                // The null tag drops the UTC column exactly when the header above was written
                // without it.
                if (csv.file) AddCsvRow(csvRows, t[k], e.given ? &tag : nullptr, y);
                if (oem.file) oem.Check(WriteOemLine(oem.file, tag, y.position, y.velocity));
            }
            if (csv.file) csv.Put(csvRows);
        }
        close(csv);
        close(oem);
    } catch (...) {
        if (csv.file) std::fclose(csv.file);
        if (oem.file) std::fclose(oem.file);
        throw;
    }
}

} // namespace pramutik
