// Time tags and frames: calendar parsing, offsets to TT, and the rotation into
// the true equator and equinox of date.
//
// TEME. SGP4 gives its states in the true equator and mean equinox of their
// epoch: the true-of-date frame's pole, with the x axis at the mean equinox
// measured along the true equator. The two frames differ by a turn about the
// true pole through the equation of the equinoxes Ee = GAST - GMST, the angle
// from the mean to the true equinox; the Greenwich meridian lies at GMST from
// TEME's x axis and at GAST from the true equinox, so that
//     R3(GMST) r_TEME = R3(GAST) r_TOD,   r_TOD = R3(-Ee) r_TEME,
// and with r_TOD = NPB r_GCRF (eraPnm06a),  r_GCRF = NPB^T R3(-Ee) r_TEME.
// Ee is taken from the same IAU 2006/2000A matrix: GAST from eraGst06 (the
// Earth rotation angle less the equation of the origins) and GMST from
// eraGmst06; both hold the same Earth rotation angle, so UT1 cancels and no
// Earth-orientation data enter (Vallado et al. 2006, AIAA 2006-6753, app. C;
// IERS Conventions 2010, eq. 5.73).
#include "pramutik/earth/time_frames.hpp"

#include <cmath>
#include <cstdio>
#include <erfa.h>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

bool Digits(const std::string& s, std::size_t pos, std::size_t count, int& value) {
    long long v = 0;
    if (!DecimalField(s, pos, count, v)) return false;
    value = static_cast<int>(v);
    return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// TAI - UTC in seconds at the start of the given MJD day (fd: fraction of the day).
bool TaiMinusUtc(long long mjd, double fd, double& dat, std::string& why) {
    int iy, im, id;
    double fraction;
    if (eraJd2cal(2400000.5, static_cast<double>(mjd), &iy, &im, &id, &fraction) != 0) {
        why = "the date lies outside ERFA's calendar";
        return false;
    }
    const int status = eraDat(iy, im, id, fd, &dat);
    // Status 1 (a date after the table's last entry or before 1960) is a
    // warning of ERFA's; the value is still the best there is before 1960 only.
    if (status < 0 || (status == 1 && iy < 1960)) {
        why = "no TAI - UTC for a UTC date before 1960";
        return false;
    }
    return true;
}

} // namespace

bool ParseCalendarTime(const std::string& raw, CalendarTime& time, std::string& why) {
    std::string text = raw;
    if (!text.empty() && text.back() == 'Z') text.pop_back();
    why = "'" + raw + "' is no time tag of the form YYYY-MM-DDThh:mm:ss[.f] or YYYY-DDDThh:mm:ss[.f]";
    int y, month = 0, day = 0, doy = 0, h, mi, s;
    std::size_t pos;
    if (!Digits(text, 0, 4, y) || text.size() < 8 || text[4] != '-') return false;
    if (text.size() > 10 && text[7] == '-' && text[10] == 'T') {
        if (!Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)) return false;
        pos = 11;
    } else if (text.size() > 8 && text[8] == 'T') {
        if (!Digits(text, 5, 3, doy)) return false;
        pos = 9;
    } else {
        return false;
    }
    if (text.size() < pos + 8 || text[pos + 2] != ':' || text[pos + 5] != ':') return false;
    if (!Digits(text, pos, 2, h) || !Digits(text, pos + 3, 2, mi) || !Digits(text, pos + 6, 2, s))
        return false;
    extended fraction = 0;
    const std::size_t fracPos = pos + 8;
    if (text.size() > fracPos) {
        if (text[fracPos] != '.' || text.size() == fracPos + 1) return false;
        extended scale = 0.1L;
        for (std::size_t k = fracPos + 1; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            fraction += scale * static_cast<extended>(text[k] - '0');
            scale *= 0.1L;
        }
    }
    if (h > 23 || mi > 59 || s > 60) {
        why = "'" + raw + "': hour, minute or second out of range";
        return false;
    }
    if (s == 60 && !(h == 23 && mi == 59)) {
        // A leap second ends a day: 60 at any other minute would be read as the next minute.
        why = "'" + raw + "': a seconds field of 60 only at 23:59 (a UTC leap second)";
        return false;
    }
    double djm0, djm;
    if (doy > 0) {
        if (doy > (LeapYear(y) ? 366 : 365)) {
            why = "'" + raw + "': day of year out of range";
            return false;
        }
        if (eraCal2jd(y, 1, 1, &djm0, &djm) != 0) return false;
        djm += doy - 1;
    } else if (eraCal2jd(y, month, day, &djm0, &djm) != 0) {
        why = "'" + raw + "': no such calendar date";
        return false;
    }
    time.mjd = static_cast<long long>(djm);
    time.second = static_cast<extended>(h * 3600 + mi * 60 + s) + fraction;
    return true;
}

bool TimeScaleNamed(const std::string& name, TimeScale& scale) {
    if (name == "UTC") scale = TimeScale::UTC;
    else if (name == "TAI") scale = TimeScale::TAI;
    else if (name == "TT") scale = TimeScale::TT;
    else if (name == "TDB") scale = TimeScale::TDB;
    else return false;
    return true;
}

bool ReadTimeScale(const std::string& name, TimeScale& scale, extended& taiMinusGps) {
    taiMinusGps = 0;
    if (name == "GPS") {
        scale = TimeScale::TAI;
        taiMinusGps = 19.0L;
        return true;
    }
    return TimeScaleNamed(name, scale);
}

const char* TimeScaleName(TimeScale scale) {
    switch (scale) {
    case TimeScale::UTC: return "UTC";
    case TimeScale::TAI: return "TAI";
    case TimeScale::TT: return "TT";
    case TimeScale::TDB: break;
    }
    return "TDB";
}

bool SecondsToTT(TimeScale scale, const CalendarTime& time, extended& ttMinusScale, std::string& why) {
    constexpr extended ttMinusTai = 32.184L;
    if (time.second >= 86400.0L && scale != TimeScale::UTC) {
        why = std::string("a seconds field of 60 in ") + TimeScaleName(scale) + ", which has no leap seconds";
        return false;
    }
    switch (scale) {
    case TimeScale::TT:
        ttMinusScale = 0;
        return true;
    case TimeScale::TAI:
        ttMinusScale = ttMinusTai;
        return true;
    case TimeScale::UTC: {
        // Within a leap second (second >= 86400) TAI - UTC is still that of the
        // day it ends; the next day's value is one second more.
        double dat = 0;
        const double fd = static_cast<double>(std::fmin(time.second, 86399.999L) / 86400.0L);
        if (!TaiMinusUtc(time.mjd, fd, dat, why)) return false;
        if (time.second >= 86400.0L) {
            double next = 0;
            if (!TaiMinusUtc(time.mjd + 1, 0.0, next, why)) return false;
            if (!(next - dat > 0.5)) {
                why = "a seconds field of 60 on a UTC day without a leap second";
                return false;
            }
        }
        ttMinusScale = ttMinusTai + static_cast<extended>(dat);
        return true;
    }
    case TimeScale::TDB:
        break;
    }
    const double fraction = static_cast<double>(time.second / 86400.0L);
    const double dtdb = eraDtdb(2400000.5 + static_cast<double>(time.mjd), fraction, fraction, 0.0, 0.0, 0.0);
    ttMinusScale = -static_cast<extended>(dtdb);
    return true;
}

bool FrameNamed(const std::string& name, FrameKind& frame) {
    if (name == "EME2000") frame = FrameKind::EME2000;
    else if (name == "GCRF") frame = FrameKind::GCRF;
    else if (name == "ICRF") frame = FrameKind::ICRF;
    else if (name == "TEME") frame = FrameKind::TEME;
    else return false;
    return true;
}

Rotation Product(const Rotation& a, const Rotation& b) {
    Rotation p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) p[i][j] += a[i][k] * b[k][j];
    return p;
}

namespace {

// The inverse of a matrix close to a rotation, by cofactors.
Rotation InverseTranspose(const Rotation& m) {
    Rotation c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    const extended det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    for (auto& row : c)
        for (extended& x : row) x /= det;
    return c;
}

// The nearest orthogonal matrix: X <- (X + X^-T)/2 converges quadratically from
// a matrix within 1e-16 of one; three passes reach the 64-bit rounding.
Rotation Orthogonalised(Rotation m) {
    for (int pass = 0; pass < 3; ++pass) {
        const Rotation it = InverseTranspose(m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = (m[i][j] + it[i][j]) * 0.5L;
    }
    return m;
}

} // namespace

namespace {

// The ERFA two-part Julian date of a TT moment: the day's start and its fraction.
void JulianDate(long long mjd, extended second, double& date1, double& date2) {
    date1 = 2400000.5 + static_cast<double>(mjd);
    date2 = static_cast<double>(second / 86400.0L);
}

// Rz(angle) in ERFA's sense: the frame turned by `angle` about z, anticlockwise seen from +z.
Rotation AboutZ(extended angle) {
    const extended c = std::cos(angle), s = std::sin(angle);
    Rotation m{};
    m[0] = {c, s, 0};
    m[1] = {-s, c, 0};
    m[2] = {0, 0, 1};
    return m;
}

} // namespace

Rotation RotationToTrueOfDate(FrameKind frame, long long mjdTT, extended secondTT) {
    Rotation m{};
    if (frame == FrameKind::Model) {
        for (int i = 0; i < 3; ++i) m[i][i] = 1;
        return m;
    }
    if (frame == FrameKind::TEME) return AboutZ(-EquationOfEquinoxes(mjdTT, secondTT));
    const double date1 = 2400000.5 + static_cast<double>(mjdTT);
    const double date2 = static_cast<double>(secondTT / 86400.0L);
    double dpsi, deps, epsa, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
    eraPn06a(date1, date2, &dpsi, &deps, &epsa, rb, rp, rbp, rn, rbpn);
    if (frame == FrameKind::EME2000) return Orthogonalised(Product(RotationFromErfa(rn), RotationFromErfa(rp)));
    return Orthogonalised(RotationFromErfa(rbpn));
}

namespace {

// GAST - GMST from the bias-precession-nutation matrix of the moment, UT1
// taken as TT: the Earth rotation angle cancels.
extended EquinoxesOf(double date1, double date2, double rbpn[3][3]) {
    return static_cast<extended>(
        eraAnpm(eraGst06(date1, date2, date1, date2, rbpn) - eraGmst06(date1, date2, date1, date2)));
}

} // namespace

extended EquationOfEquinoxes(long long mjdTT, extended secondTT) {
    double date1, date2;
    JulianDate(mjdTT, secondTT, date1, date2);
    double dpsi, deps, epsa, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
    eraPn06a(date1, date2, &dpsi, &deps, &epsa, rb, rp, rbp, rn, rbpn);
    return EquinoxesOf(date1, date2, rbpn);
}

Rotation TemeToGcrf(long long mjdTT, extended secondTT) {
    // One evaluation of the nutation series for both factors.
    double date1, date2;
    JulianDate(mjdTT, secondTT, date1, date2);
    double dpsi, deps, epsa, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
    eraPn06a(date1, date2, &dpsi, &deps, &epsa, rb, rp, rbp, rn, rbpn);
    return Product(Transpose(Orthogonalised(RotationFromErfa(rbpn))), AboutZ(-EquinoxesOf(date1, date2, rbpn)));
}

CalendarTime TTDay(long long mjd, extended second) {
    const extended days = std::floor(second / 86400.0L);
    CalendarTime t;
    t.mjd = mjd + static_cast<long long>(days);
    t.second = second - days * 86400.0L;
    if (t.second >= 86400.0L) { // rounding of the division just below a whole day
        t.second -= 86400.0L;
        ++t.mjd;
    }
    return t;
}

bool UtcTimeTag(long long mjdTT, extended secondTT, std::string& tag, std::string& why) {
    const CalendarTime tt = TTDay(mjdTT, secondTT);
    double tt1, tt2, tai1, tai2, utc1, utc2;
    JulianDate(tt.mjd, tt.second, tt1, tt2);
    int iy, im, id, ihmsf[4];
    if (eraTttai(tt1, tt2, &tai1, &tai2) != 0 || eraTaiutc(tai1, tai2, &utc1, &utc2) < 0 ||
        eraD2dtf("UTC", 6, utc1, utc2, &iy, &im, &id, ihmsf) < 0) {
        why = "the moment lies outside ERFA's calendar";
        return false;
    }
    if (iy < 1960) {
        why = "no UTC before 1960";
        return false;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", iy, im, id, ihmsf[0], ihmsf[1], ihmsf[2],
                  ihmsf[3]);
    tag = text;
    return true;
}

Vector3 Rotate(const Rotation& m, const Vector3& x) {
    Vector3 y{};
    for (int i = 0; i < 3; ++i) y[i] = (m[i][0] * x[0] + m[i][1] * x[1]) + m[i][2] * x[2];
    return y;
}

Rotation Transpose(const Rotation& m) {
    Rotation t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

Rotation RotationFromErfa(const double m[3][3]) {
    Rotation r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<extended>(m[i][j]);
    return r;
}

} // namespace pramutik
