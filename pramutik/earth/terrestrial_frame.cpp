// ITRS to GCRS. ERFA composes [TRS] = RPOM R3(ERA) RC2I [CRS]
// (eraC2tcio), so that
//     r_TIRS = RPOM^T r_ITRS,  r_CIRS = R3(-ERA) r_TIRS,  r_GCRS = RC2I^T r_CIRS.
// The intermediate frame turns at the rate omega of ERA about its z axis, the
// CIP: for a point fixed in the TIRS, d r_CIRS / dt = omega z x r_CIRS, and
// R3(-ERA) commutes with z x, so
//     v_CIRS = R3(-ERA) (v_TIRS + omega z x r_TIRS),
// and the CIRS itself moves with the precession-nutation:
//     v_GCRS = Q v_CIRS + (dQ/dt) r_CIRS.
#include "pramutik/earth/terrestrial_frame.hpp"

#include <cmath>
#include <erfa.h>

#include "pramutik/base/error.hpp"

namespace pramutik {

namespace {

constexpr extended ArcsecondInRad = 3.14159265358979323846264338327950288L / (180 * 3600);

} // namespace

namespace {

// Q = RC2I^T at a TT moment.
Rotation CelestialFromCirs(const CalendarTime& tt) {
    double rc2i[3][3];
    eraC2i06a(2400000.5 + static_cast<double>(tt.mjd), static_cast<double>(tt.second / 86400), rc2i);
    return Transpose(RotationFromErfa(rc2i));
}

constexpr extended RateStep = 3600; // s, of the central differences

} // namespace

TerrestrialRotation TerrestrialToCelestialAt(long long mjdTT, extended secondTT, extended ut1MinusTT, extended xpRad,
                                             extended ypRad, bool rates) {
    const CalendarTime tt = TTDay(mjdTT, secondTT);
    const double tta = 2400000.5 + static_cast<double>(tt.mjd), ttb = static_cast<double>(tt.second / 86400);
    // UT1 as a two-part date: the TT day and the fraction moved by UT1 - TT.
    const double utb = static_cast<double>((tt.second + ut1MinusTT) / 86400);
    double rc2i[3][3], rpom[3][3], rc2t[3][3], rera[3][3];
    eraC2i06a(tta, ttb, rc2i);
    const double era = eraEra00(tta, utb);
    eraPom00(static_cast<double>(xpRad), static_cast<double>(ypRad), eraSp00(tta, ttb), rpom);
    eraIr(rera);
    eraRz(era, rera); // R3(ERA): r_TIRS = R3(ERA) r_CIRS
    eraC2tcio(rc2i, era, rpom, rc2t);
    TerrestrialRotation out;
    out.celestialFromCirs = Transpose(RotationFromErfa(rc2i));
    out.cirsFromTirs = Transpose(RotationFromErfa(rera));
    out.tirsFromTerrestrial = Transpose(RotationFromErfa(rpom));
    out.celestialFromTerrestrial = Transpose(RotationFromErfa(rc2t));
    out.omega = 2 * 3.14159265358979323846264338327950288L * 1.00273781191135448L / 86400;
    if (rates) {
        const Rotation before = CelestialFromCirs(TTDay(tt.mjd, tt.second - RateStep)),
                       after = CelestialFromCirs(TTDay(tt.mjd, tt.second + RateStep));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out.celestialFromCirsRate[i][j] = (after[i][j] - before[i][j]) / (2 * RateStep);
    }
    out.ut1MinusTai = ut1MinusTT + 32.184L;
    out.xp = xpRad / ArcsecondInRad;
    out.yp = ypRad / ArcsecondInRad;
    return out;
}

TerrestrialRotation TerrestrialToCelestial(long long mjdTT, extended secondTT, const EopTable* table, bool rates) {
    if (!table) {
        const extended ut1MinusTT = -TaiMinusUtcAt(mjdTT, secondTT) - 32.184L; // UT1 = UTC
        return TerrestrialToCelestialAt(mjdTT, secondTT, ut1MinusTT, 0, 0, rates);
    }
    const EopValues e = InterpolateEop(*table, mjdTT, secondTT);
    TerrestrialRotation out = TerrestrialToCelestialAt(mjdTT, secondTT, e.ut1MinusTai - 32.184L, e.xp * ArcsecondInRad,
                                                       e.yp * ArcsecondInRad, rates);
    if (rates) {
        // dUT1/dTT = 1 + d(UT1 - TAI)/dTT, where the table reaches on both sides.
        const CalendarTime tt = TTDay(mjdTT, secondTT);
        try {
            const extended before = InterpolateEop(*table, tt.mjd, tt.second - RateStep).ut1MinusTai,
                           after = InterpolateEop(*table, tt.mjd, tt.second + RateStep).ut1MinusTai;
            out.omega *= 1 + (after - before) / (2 * RateStep);
        } catch (const Error&) {
            // Within an hour of the table's end: the nominal rate (1.2e-8 of it).
        }
    }
    out.fromTable = true;
    out.predicted = e.predicted;
    return out;
}

extended GreenwichApparentSiderealTime(long long mjdTT, extended secondTT, const EopTable* table) {
    const CalendarTime tt = TTDay(mjdTT, secondTT);
    const extended ut1MinusTT = table ? InterpolateEop(*table, tt.mjd, tt.second).ut1MinusTai - 32.184L
                                      : -TaiMinusUtcAt(tt.mjd, tt.second) - 32.184L;
    const double tta = 2400000.5 + static_cast<double>(tt.mjd);
    return static_cast<extended>(eraGst06a(tta, static_cast<double>((tt.second + ut1MinusTT) / 86400), tta,
                                           static_cast<double>(tt.second / 86400)));
}

void TerrestrialStateToCelestial(const TerrestrialRotation& m, const Vector3& rItrs, const Vector3& vItrs,
                                 Vector3& rGcrs, Vector3& vGcrs) {
    const Vector3 r = Rotate(m.tirsFromTerrestrial, rItrs);
    const Vector3 v = Rotate(m.tirsFromTerrestrial, vItrs);
    const Vector3 rCirs = Rotate(m.cirsFromTirs, r);
    const Vector3 vCirs = Rotate(m.cirsFromTirs, {v[0] - m.omega * r[1], v[1] + m.omega * r[0], v[2]});
    rGcrs = Rotate(m.celestialFromCirs, rCirs);
    vGcrs = Rotate(m.celestialFromCirs, vCirs);
    const Vector3 turn = Rotate(m.celestialFromCirsRate, rCirs);
    for (int c = 0; c < 3; ++c) vGcrs[c] += turn[c];
}

} // namespace pramutik
