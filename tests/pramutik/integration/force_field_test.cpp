// The force fields against their potentials, closed forms and each other.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/integration/test_fields.hpp"
#include "pramutik/integration/force_field.hpp"

namespace pramutik {

using namespace test_fields;

namespace {

extended Norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vector3 Rotate(const Vector3& v, extended angle) {
    return {std::cos(angle) * v[0] - std::sin(angle) * v[1],
            std::sin(angle) * v[0] + std::cos(angle) * v[1], v[2]};
}

// The field less its central term mu/r (when `central`), so that the
// comparison sees the small parts of the field.
extended PerturbingPotential(const ForceField& f, extended theta, const Vector3& r, bool central) {
    return Potential(f, theta, r) - (central ? f.mu / Norm(r) : 0.0L);
}

Vector3 PerturbingAcceleration(const ForceField& f, extended theta, const Vector3& r, bool central) {
    Vector3 a = Acceleration(f, theta, r);
    if (central) {
        const extended r3 = Norm(r) * Norm(r) * Norm(r);
        for (int k = 0; k < 3; ++k) a[k] += f.mu * r[k] / r3;
    }
    return a;
}

// Fourth-order central difference quotient of the potential along axis k.
extended DifferenceQuotient(const ForceField& f, extended theta, Vector3 r, int k, bool central) {
    const extended h = 0.1L; // km
    auto at = [&](extended d) {
        Vector3 p = r;
        p[k] += d;
        return PerturbingPotential(f, theta, p, central);
    };
    return (8.0L * (at(h) - at(-h)) - (at(2.0L * h) - at(-2.0L * h))) / (12.0L * h);
}

// A 70 x 70 field whose only terms are of degree 60 and above: without the
// central term and the low degrees every digit of the comparison belongs to
// the high-degree recursion.
std::unique_ptr<ForceField> HighDegreeField(int lowest) {
    static const GravityModel model = MakeModel(70, 70, 7);
    auto f = std::make_unique<ForceField>(MakeFullField(model, 70, 70, EarthRotationRate, 0.0L));
    for (int n = 0; n < lowest; ++n)
        for (int m = 0; m <= n; ++m) f->C[n][m] = f->S[n][m] = 0;
    PrepareMixedField(*f);
    return f;
}

struct GradientCase {
    std::string name;
    std::shared_ptr<ForceField> field;
    bool central; // the field holds mu/r, taken off before the comparison
    extended theta;
    Vector3 r;
};

std::vector<GradientCase> GradientCases() {
    static const GravityModel twoCentre = MakeTwoCentreModel();
    static const GravityModel zonal70 = MakeModel(70, 0, 3);
    static const GravityModel full8 = MakeModel(8, 8, 5);
    auto tc = std::make_shared<ForceField>(MakeTwoCentreField(twoCentre));
    auto zonal = std::make_shared<ForceField>(MakeZonalField(zonal70, 70));
    auto low = std::make_shared<ForceField>(MakeFullField(full8, 8, 8, EarthRotationRate, 0.3L));
    std::shared_ptr<ForceField> high(HighDegreeField(60).release());
    std::shared_ptr<ForceField> whole(HighDegreeField(0).release());
    const Vector3 leo = {-2206.0L, 3799.4L, 5464.3L};
    const Vector3 nearPole = {1.5L, -2.5L, 6700.0L};
    const Vector3 far = {15000.0L, -21000.0L, -9000.0L};
    // zs = 0: the plane through the centres' midpoint, where eta = 0.
    const Vector3 centrePlane = {4000.0L, 5500.0L, twoCentre.c * twoCentre.sigma};
    return {
        {"two-centre, low orbit", tc, true, 0, leo},
        {"two-centre, near the pole", tc, true, 0, nearPole},
        {"two-centre, centres' plane", tc, true, 0, centrePlane},
        {"two-centre, far", tc, true, 0, far},
        {"zonal 70, low orbit", zonal, true, 0, leo},
        {"zonal 70, near the pole", zonal, true, 0, nearPole},
        {"full 8x8 rotated, low orbit", low, true, 1.7L, leo},
        {"full 8x8 rotated, near the pole", low, true, -0.4L, nearPole},
        {"full degrees 60-70, low orbit", high, false, 0, {-2206.0L, 3799.4L, 5200.3L}},
        {"full degrees 60-70 rotated, near the pole", high, false, 2.1L, nearPole},
        {"full degrees 60-70, equator", high, false, 0, {6600.0L, 700.0L, 0.0L}},
        {"full 70x70 rotated, low orbit", whole, true, 0.9L, leo},
        {"full 70x70, far", whole, true, 0, far},
    };
}

} // namespace

// grad U = a: the acceleration of every field is the gradient of its own
// potential, for the small non-central part of it, to 1e-9 of that part.
TEST(ForceField, GradientMatchesDifferenceQuotientOfPotential) {
    for (const GradientCase& c : GradientCases()) {
        SCOPED_TRACE(c.name);
        const Vector3 a = PerturbingAcceleration(*c.field, c.theta, c.r, c.central);
        const extended scale = Norm(a);
        ASSERT_GT(scale, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EXT_NEAR(a[k], DifferenceQuotient(*c.field, c.theta, c.r, k, c.central), 1e-9L * scale)
                << "component " << k;
    }
}

// The zonal field of degree 2 is the textbook J2 acceleration
//   a_x,y = -mu x,y / r^3 (1 + 3/2 J2 (R/r)^2 (1 - 5 z^2/r^2)),
//   a_z   = -mu z / r^3   (1 + 3/2 J2 (R/r)^2 (3 - 5 z^2/r^2)).
TEST(ForceField, ZonalDegreeTwoIsTheClosedFormJ2Acceleration) {
    GravityModel model = MakeModel(2, 0);
    const ForceField f = MakeZonalField(model, 2);
    const extended J2 = model.J[2];
    const Vector3 points[] = {{7000.0L, 0.0L, 0.0L}, {-2206.0L, 3799.4L, 5464.3L},
                              {0.0L, 0.0L, -8000.0L}, {30000.0L, 12000.0L, -4000.0L}};
    for (const Vector3& r : points) {
        const extended rr = Norm(r);
        const extended q2 = (Re / rr) * (Re / rr);
        const extended u2 = r[2] * r[2] / (rr * rr);
        const extended k = -Mu / (rr * rr * rr);
        const Vector3 wanted = {k * r[0] * (1.0L + 1.5L * J2 * q2 * (1.0L - 5.0L * u2)),
                                k * r[1] * (1.0L + 1.5L * J2 * q2 * (1.0L - 5.0L * u2)),
                                k * r[2] * (1.0L + 1.5L * J2 * q2 * (3.0L - 5.0L * u2))};
        const Vector3 a = ZonalAcceleration(f, r);
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(a[j], wanted[j], 1e-17L * Norm(wanted));
        // U = mu/r (1 - J2 (R/r)^2 P2(z/r)).
        EXPECT_EXT_REL(ZonalPotential(f, r), Mu / rr * (1.0L - J2 * q2 * (1.5L * u2 - 0.5L)), 1e-18L);
    }
}

// The two centres as two complex point masses mu (1 +- i sigma)/2 at
// z = c (sigma +- i): U = mu Re[(1 + i sigma)/d], a = -mu Re[(1 + i sigma)(r - r+)/d^3],
// d the principal root of |r - r+|^2, evaluated with std::complex.
TEST(ForceField, TwoCentreFieldIsThePairOfComplexMasses) {
    using C = std::complex<extended>;
    const GravityModel model = MakeTwoCentreModel();
    const ForceField f = MakeTwoCentreField(model);
    const extended c = model.c, sigma = model.sigma;
    const Vector3 points[] = {{-2206.0L, 3799.4L, 5464.3L}, {7000.0L, 0.0L, c * sigma},
                              {0.0L, 0.0L, 7100.0L},         {0.0L, 0.0L, -7100.0L},
                              {3000.0L, -4000.0L, -5300.0L}, {25000.0L, 1000.0L, 2.0L}};
    for (const Vector3& r : points) {
        const C zRel = C(r[2] - c * sigma, -c); // z - z+
        const C d = std::sqrt(C(r[0] * r[0] + r[1] * r[1], 0) + zRel * zRel);
        const C mass(1.0L, sigma);
        const extended U = Mu * std::real(mass / d);
        const C k = mass / (d * d * d);
        const Vector3 wanted = {-Mu * std::real(k * r[0]), -Mu * std::real(k * r[1]),
                                -Mu * std::real(k * zRel)};
        EXPECT_EXT_REL(TwoCentrePotential(f, r), U, 1e-18L);
        const Vector3 a = TwoCentreAcceleration(f, r);
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(a[j], wanted[j], 1e-17L * Norm(wanted));
    }
}

// Outside the sphere through the centres the two-centre potential is the zonal
// series with J_k = -(c/R)^k Re[(1 + i sigma)(sigma + i)^k]; with c/r ~ 0.03
// forty terms leave nothing. Compared on the non-central part.
TEST(ForceField, TwoCentreFieldIsItsZonalExpansion) {
    const GravityModel twoCentre = MakeTwoCentreModel();
    GravityModel series = twoCentre;
    constexpr int Degree = 40;
    std::complex<extended> power(1.0L, 0.0L);
    const std::complex<extended> base(twoCentre.sigma, 1.0L);
    for (int k = 1; k <= Degree; ++k) {
        power *= base;
        series.J[k] = -std::pow(twoCentre.c / Re, static_cast<extended>(k)) *
                      std::real(std::complex<extended>(1.0L, twoCentre.sigma) * power);
    }
    EXPECT_EXT_REL(series.J[2], twoCentre.J[2], 1e-17L);
    EXPECT_EXT_REL(series.J[3], twoCentre.J[3], 1e-15L);
    const ForceField tc = MakeTwoCentreField(twoCentre);
    const ForceField zonal = MakeZonalField(series, Degree);
    const Vector3 points[] = {{-2206.0L, 3799.4L, 5464.3L}, {0.0L, 100.0L, -6500.0L},
                              {6500.0L, 300.0L, 10.0L}, {20000.0L, -18000.0L, 9000.0L}};
    for (const Vector3& r : points) {
        const Vector3 a = PerturbingAcceleration(tc, 0, r, true);
        const Vector3 wanted = PerturbingAcceleration(zonal, 0, r, true);
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(a[j], wanted[j], 1e-13L * Norm(wanted));
        EXPECT_EXT_REL(PerturbingPotential(tc, 0, r, true), PerturbingPotential(zonal, 0, r, true), 1e-13L);
    }
}

// The full field cut to order 0 is the zonal field, whatever the Earth's angle.
TEST(ForceField, FullFieldWithZonalTermsOnlyIsTheZonalField) {
    const GravityModel model = MakeModel(70, 70, 11);
    const auto full = std::make_unique<ForceField>(MakeFullField(model, 70, 0, EarthRotationRate, 0.0L));
    const auto zonal = std::make_unique<ForceField>(MakeZonalField(model, 70));
    const Vector3 points[] = {{-2206.0L, 3799.4L, 5464.3L}, {1.0L, 2.0L, -6600.0L}, {9000.0L, -9000.0L, 100.0L}};
    for (const Vector3& r : points)
        for (const extended theta : {0.0L, 1.3L}) {
            const Vector3 a = Acceleration(*full, theta, r);
            const Vector3 wanted = Acceleration(*zonal, theta, r);
            for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(a[j], wanted[j], 1e-17L * Norm(wanted));
            EXPECT_EXT_REL(Potential(*full, theta, r), Potential(*zonal, theta, r), 1e-18L);
            // And the parts beyond the central term agree as closely as rounding allows.
            const Vector3 pa = PerturbingAcceleration(*full, theta, r, true);
            const Vector3 pw = PerturbingAcceleration(*zonal, theta, r, true);
            for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(pa[j], pw[j], 1e-13L * Norm(pw));
            // The same for the two all-extended sums: Cunningham's and Legendre's.
            const Vector3 ca = FullFieldAcceleration(*full, r);
            const Vector3 la = ZonalAcceleration(*zonal, r);
            for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(ca[j], la[j], 1e-17L * Norm(la));
            EXPECT_EXT_REL(FullFieldPotential(*full, r), ZonalPotential(*zonal, r), 1e-18L);
        }
}

namespace {

// The potential from the fully normalised coefficients and the fully
// normalised associated Legendre functions of sin(latitude) (forward column
// recursion), in spherical coordinates: an evaluation independent of the
// Cartesian recursion of the field.
extended NormalisedPotential(const ForceField& f, const Vector3& r) {
    const int N = f.degree;
    const extended rr = Norm(r);
    const extended s = r[2] / rr;
    const extended c = std::sqrt(r[0] * r[0] + r[1] * r[1]) / rr;
    const extended lambda = std::atan2(r[1], r[0]);
    std::vector<std::vector<extended>> P(N + 1, std::vector<extended>(N + 1, 0.0L));
    P[0][0] = 1;
    for (int m = 0; m <= N; ++m) {
        if (m > 0)
            P[m][m] = std::sqrt(static_cast<extended>(2 * m + 1) / (m == 1 ? 1.0L : static_cast<extended>(2 * m))) *
                      c * P[m - 1][m - 1];
        for (int n = m + 1; n <= N; ++n) {
            const extended a = std::sqrt(static_cast<extended>((2 * n - 1) * (2 * n + 1)) /
                                         static_cast<extended>((n - m) * (n + m)));
            const extended b = n - 2 >= m ? std::sqrt(static_cast<extended>((2 * n + 1) * (n + m - 1) * (n - m - 1)) /
                                                      static_cast<extended>((n - m) * (n + m) * (2 * n - 3)))
                                          : 0.0L;
            P[n][m] = a * s * P[n - 1][m] - (n - 2 >= m ? b * P[n - 2][m] : 0.0L);
        }
    }
    extended sum = 0;
    for (int n = N; n >= 0; --n) {
        extended inner = 0;
        for (int m = std::min(n, f.order); m >= 0; --m) {
            const extended k = Unnormalisation(n, m);
            inner += P[n][m] * (f.C[n][m] / k * std::cos(m * lambda) + f.S[n][m] / k * std::sin(m * lambda));
        }
        sum += std::pow(Re / rr, static_cast<extended>(n)) * inner;
    }
    return f.mu / rr * sum;
}

} // namespace

// The Cartesian recursion on unnormalised coefficients and the normalised
// Legendre sum give the same 70 x 70 potential, for the whole field and for its
// highest degrees alone, at points from the equator to near the pole.
TEST(ForceField, FullFieldPotentialMatchesTheNormalisedLegendreSum) {
    const GravityModel model = MakeModel(70, 70, 13);
    const auto whole = std::make_unique<ForceField>(MakeFullField(model, 70, 70, EarthRotationRate, 0.0L));
    const auto high = HighDegreeField(50);
    const Vector3 points[] = {{-2206.0L, 3799.4L, 5464.3L}, {6600.0L, 10.0L, 0.5L}, {30.0L, -40.0L, 6700.0L},
                              {-4000.0L, -3000.0L, -4500.0L}};
    for (const Vector3& r : points) {
        EXPECT_EXT_REL(FullFieldPotential(*whole, r) - Mu / Norm(r), NormalisedPotential(*whole, r) - Mu / Norm(r),
                       1e-13L);
        EXPECT_EXT_REL(FullFieldPotential(*high, r), NormalisedPotential(*high, r), 1e-14L);
    }
}

// The Earth-fixed frame turns by theta: the field at the turned point equals
// the field of the unturned Earth at the original point, turned.
TEST(ForceField, RotatingFieldTurnsWithTheEarth) {
    const GravityModel model = MakeModel(8, 8, 17);
    const ForceField f = MakeFullField(model, 8, 8, EarthRotationRate, 0.0L);
    const Vector3 p = {-2206.0L, 3799.4L, 5464.3L};
    for (const extended theta : {0.5L, 2.0L, -1.0L}) {
        EXPECT_EXT_REL(Potential(f, theta, Rotate(p, theta)), Potential(f, 0, p), 1e-18L);
        const Vector3 a = Acceleration(f, theta, Rotate(p, theta));
        const Vector3 wanted = Rotate(Acceleration(f, 0, p), theta);
        for (int j = 0; j < 3; ++j) EXPECT_EXT_NEAR(a[j], wanted[j], 1e-17L * Norm(wanted));
    }
    // The angle at time t: greenwich0 + omega t, one turn per sidereal rotation.
    ForceField g = f;
    g.greenwich0 = 0.25L;
    const extended turn = 2.0L * std::numbers::pi_v<extended> / EarthRotationRate;
    EXPECT_EXT_NEAR(RotationAngleAt(g, 3.0L * turn), 0.25L, 1e-15L);
    EXPECT_EXT_NEAR(RotationAngleAt(g, 100.0L), 0.25L + EarthRotationRate * 100.0L, 1e-18L);
}

} // namespace pramutik
