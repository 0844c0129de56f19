// The first-order correction by the variation of the orbit's constants:
// its state transition matrix against the flow's own properties, the
// correction against a numerical twin of the same field and accelerations,
// and the secular rates of a third body against the classical closed forms.
// Making a stepper copies its scratch states before their first use, which the
// optimiser reports as a use of uninitialised values inside Boost.Odeint (as
// in propagation.cpp).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <boost/numeric/odeint/integrate/integrate_adaptive.hpp>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "pramutik/base/vector3.hpp"
#include "pramutik/base/error.hpp"
#include "pramutik/corrections/perturbation_correction.hpp"
#include "pramutik/corrections/tesseral_correction.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"
#include "tests/pramutik/orbit/orbit_fixtures.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

constexpr extended pi = std::numbers::pi_v<extended>;
constexpr extended deg = pi / 180;
constexpr extended day = 86400;
constexpr extended moonGM = 4902.80022L; // km^3/s^2
constexpr extended moonDistance = 384400; // km

StartState Kepler(extended a, extended e, extended i, extended node, extended argp, extended M, extended t0 = 0) {
    StartState s;
    s.t0 = t0;
    reference::KeplerState({a, e, i, node, argp, M}, earth::ShippedModel().mu, s.r, s.v);
    return s;
}

CorrectionSettings With(Corrections c, int degree = 6) {
    CorrectionSettings s;
    s.corrections = c;
    s.degree = degree;
    s.threads = 1;
    return s;
}

// A body on a circular orbit of radius d, inclination i to the equator,
// node 0, period T, at t = 0 at its node.
struct CircularBody {
    extended d, i, T;
    Vector3 At(extended t) const {
        const extended u = 2 * pi * t / T;
        return {d * std::cos(u), d * std::sin(u) * std::cos(i), d * std::sin(u) * std::sin(i)};
    }
    Vector3 Normal() const { return {0, -std::sin(i), std::cos(i)}; }
};

// The tidal (quadrupole) acceleration of a body of GM mu at rb.
Vector3 Tidal(extended mu, const Vector3& rb, const Vector3& r) {
    const extended d = Norm(rb);
    const Vector3 u{rb[0] / d, rb[1] / d, rb[2] / d};
    const extended k = mu / (d * d * d), ur = Dot(u, r);
    return {k * (3 * ur * u[0] - r[0]), k * (3 * ur * u[1] - r[1]), k * (3 * ur * u[2] - r[2])};
}

// The whole third-body acceleration, relative to the Earth (direct form:
// fine in extended for the test's few digits).
Vector3 ThirdBody(extended mu, const Vector3& rb, const Vector3& r) {
    const Vector3 d{rb[0] - r[0], rb[1] - r[1], rb[2] - r[2]};
    const extended dd = Norm(d), b = Norm(rb);
    Vector3 a;
    for (int k = 0; k < 3; ++k) a[k] = mu * (d[k] / (dd * dd * dd) - rb[k] / (b * b * b));
    return a;
}

// A push away from a fixed direction s (unit) of size `size` (km/s^2 per unit
// parameter), off in the cylindrical shadow behind the Earth, its edge a
// penumbra 30 km wide (nu rising as 3x^2 - 2x^3 across it: the conical
// shadow's penumbra is continuous, as this one).
Vector3 ShadowedPush(const Vector3& s, extended size, const Vector3& r) {
    const extended along = Dot(r, s);
    const Vector3 across{r[0] - along * s[0], r[1] - along * s[1], r[2] - along * s[2]};
    const extended x = std::clamp((Norm(across) - 6363) / 30, 0.0L, 1.0L);
    const extended nu = along >= 0 ? 1 : x * x * (3 - 2 * x);
    return {-nu * size * s[0], -nu * size * s[1], -nu * size * s[2]};
}

using State = std::array<extended, 6>;

// The twin in a field plus the acceleration, from the start, by RKF 7(8) at
// relative 1e-15; the states at the times asked.
std::vector<State> TwinIn(const ForceField& field, const AccelerationFunction& extra, const StartState& s,
                          const std::vector<extended>& times) {
    auto rhs = [&](const State& x, State& dx, extended t) {
        const Vector3 r{x[0], x[1], x[2]}, v{x[3], x[4], x[5]};
        const Vector3 a = Acceleration(field, field.greenwich0 + field.omega * t, r);
        const Vector3 b = extra ? extra(t, r, v) : Vector3{};
        for (int k = 0; k < 3; ++k) {
            dx[k] = x[k + 3];
            dx[k + 3] = a[k] + b[k];
        }
    };
    namespace odeint = boost::numeric::odeint;
    using Checker = odeint::default_error_checker<extended, odeint::array_algebra, odeint::default_operations>;
    std::optional<Fehlberg78Stepper> stepper;
    stepper.emplace(Checker(1e-15L, 1e-15L, 1.0L, 1.0L));
    State x{s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2]};
    extended t = s.t0;
    std::vector<State> out;
    for (extended to : times) {
        if (to > t) odeint::integrate_adaptive(*stepper, rhs, x, t, to, 10.0L);
        t = to;
        out.push_back(x);
    }
    return out;
}

// The twin in the zonal field of degree `degree` of the shipped model (or,
// with `full`, the whole field of that degree and order, its Earth-fixed x at
// the model frame's x at t = 0, turning at the tesseral correction's rate).
std::vector<State> Twin(int degree, const AccelerationFunction& extra, const StartState& s,
                        const std::vector<extended>& times, bool full = false) {
    return TwinIn(full ? MakeFullField(earth::ShippedFullModel(), degree, degree, TesseralSettings{}.earthRate, 0)
                       : MakeZonalField(earth::ShippedModel(), degree),
                  extra, s, times);
}

// Phi^T J Phi - J in the units a and 1/n (J = [0 I; -I 0]): zero for the
// flow of a Hamiltonian field.
extended SymplecticDefect(const std::array<std::array<extended, 6>, 6>& phi, extended a, extended n) {
    std::array<std::array<extended, 6>, 6> p;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            p[i][j] = phi[i][j] * (i < 3 ? 1 / a : 1 / (n * a)) * (j < 3 ? a : n * a);
    extended worst = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            extended s = 0;
            for (int k = 0; k < 3; ++k) s += p[k][i] * p[k + 3][j] - p[k + 3][i] * p[k][j];
            const extended want = (j == i + 3) ? 1 : (i == j + 3 ? -1 : 0);
            worst = std::max(worst, std::fabs(s - want));
        }
    return worst;
}

// Phi of the two-centre orbit (an exact Hamiltonian flow) is symplectic to
// the difference quotient's accuracy and the unit matrix at the start; that
// of the zonal-corrected orbit, whose inverse the correction takes as the
// symplectic one, departs from a symplectic matrix by what a first-order
// theory leaves out: its drift, and the rate the corrected frequencies give
// the position, which its velocity carries (measured 2.4e-3 in these units
// after 3 days, where its entries reach 3 n t ~ 800; the correction takes only
// Phi's position rows, and its twins are unchanged by that rate).
TEST(StateJacobian, SymplecticAndUnitAtTheStart) {
    const GravityModel& m = earth::ShippedModel();
    const StartState s = Kepler(7000, 0.01L, 50 * deg, 0.5L, 1, 0.3L, 100);
    const extended n = std::sqrt(m.mu / (7000.0L * 7000 * 7000));
    for (Corrections c : {Corrections::none, Corrections::zonal}) {
        const StateJacobian j = MakeStateJacobian(m, s, With(c), 3 * day);
        const auto phi0 = StateJacobianAt(j, s.t0);
        if (c == Corrections::none) {
            for (int i = 0; i < 6; ++i)
                for (int k = 0; k < 6; ++k) {
                    EXPECT_EXT_NEAR(phi0[i][k] * (i < 3 ? 1 : 1 / n) * (k < 3 ? 1 : n), i == k ? 1 : 0, 3e-9L);
                }
        }
        for (extended dt : {3000.0L, 86400.0L, 3 * day}) {
            const extended defect = SymplecticDefect(StateJacobianAt(j, s.t0 + dt), 7000, n);
            EXPECT_LT(defect, c == Corrections::none ? 1e-6L : 4e-3L) << CorrectionsName(c) << " at " << dt;
        }
    }
}

// The correction of the zonal-corrected orbit against the twin: the
// displacement that the accelerations give the integrated orbit of the same
// zonal field, from the same start. The first order leaves 0.5 |dx|^2/a; the
// orbit's own error (metres) enters only through Phi, as a relative error of
// the displacement.
struct TwinCase {
    const char* name;
    extended a, e, incl, days;
    Corrections corrections;
    int degree;
    bool shadow;     // the parameter part a shadowed push (else none)
    extended worst;  // km, allowed |twin displacement - correction|
};

TEST(PerturbationCorrection, AgainstTheNumericalTwin) {
    const GravityModel& m = earth::ShippedModel();
    const CircularBody moon{moonDistance, 23 * deg, 27.32L * day};
    const Vector3 sun{std::cos(0.4L), std::sin(0.4L) * std::cos(23.44L * deg), std::sin(0.4L) * std::sin(23.44L * deg)};
    const TwinCase cases[] = {
        // Low orbit, 1 day: the Moon (effect ~0.1 km) and a shadowed push of
        // 1e-10 km/s^2 (~0.3 km): the edges of the shadow are where panels split.
        {"low orbit", 7000, 0.01L, 50 * deg, 1, Corrections::zonal, 6, true, 2e-3L},
        // GPS-like, 3 days, the Moon alone (~5 km): remainder 0.5 |dx|^2/a ~ 5e-4 km.
        {"GPS", 26560, 0.01L, 55 * deg, 3, Corrections::zonal, 6, false, 5e-3L},
        // An eccentric orbit through its perigees at 7000 km, 1 day.
        {"eccentric", 14000, 0.5L, 63.4L * deg, 1, Corrections::zonal, 6, true, 5e-3L},
        // A Lageos-like orbit in the field of degree and order 6, 3 days, the
        // Moon (0.6 km): the tesseral terms drift the corrected orbit 2.5 km a
        // day along the track from the zonal one whose Phi the correction
        // takes; the accelerations must be taken along that same orbit.
        {"tesseral", 12270, 0.014L, 109.8L * deg, 3, Corrections::zonalTesseral, 6, false, 1e-3L},
    };
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool full = c.corrections == Corrections::zonalTesseral;
        const GravityModel& model = full ? earth::ShippedFullModel() : m;
        const StartState s = Kepler(c.a, c.e, c.incl, 0.3L, 0.7L, 0.2L);
        const CorrectionSettings set = With(c.corrections, c.degree);
        const CorrectedOrbit orbit = MakeCorrectedOrbit(model, s, set);
        Perturbation p;
        p.fixed = [&](extended t, const Vector3& r, const Vector3&) { return ThirdBody(moonGM, moon.At(t), r); };
        const extended push = 1e-10L;
        if (c.shadow) {
            p.perUnit.push_back([&](extended, const Vector3& r, const Vector3&) { return ShadowedPush(sun, 1, r); });
            p.typical.push_back(push);
        }
        const extended T = c.days * day;
        const PerturbationCorrection pc = MakePerturbationCorrection(model, s, set, orbit, p, s.t0, s.t0 + T);
        std::vector<extended> times;
        for (int k = 1; k <= 40; ++k) times.push_back(s.t0 + T * k / 40);
        AccelerationFunction all = [&](extended t, const Vector3& r, const Vector3& v) {
            Vector3 a = p.fixed(t, r, v);
            if (c.shadow) {
                const Vector3 b = ShadowedPush(sun, push, r);
                for (int k = 0; k < 3; ++k) a[k] += b[k];
            }
            return a;
        };
        const std::vector<State> with = Twin(c.degree, all, s, times, full),
                                 without = Twin(c.degree, nullptr, s, times, full);
        extended worst = 0, effect = 0;
        std::vector<extended> params;
        if (c.shadow) params.push_back(push);
        for (std::size_t k = 0; k < times.size(); ++k) {
            Vector3 dr, dv;
            PerturbationCorrectionAt(pc, params, times[k], dr, dv);
            Vector3 want, miss;
            for (int q = 0; q < 3; ++q) {
                want[q] = with[k][q] - without[k][q];
                miss[q] = want[q] - dr[q];
            }
            worst = std::max(worst, Norm(miss));
            effect = std::max(effect, Norm(want));
        }
        EXPECT_GT(effect, 20 * c.worst); // the correction has something to correct
        EXPECT_LT(worst, c.worst) << "effect " << Show(effect) << " km, panels " << pc.edges.size() - 1 << ", splits "
                                  << pc.splits;
    }
}

// In a field with tesseral terms the correction's Phi takes the tesseral
// displacement's dependence on the start: a geostationary orbit displaced
// along its track by the Moon moves under the resonant terms of order 2.
// Over 4 days in the 70 x 70 field (an effect of 21 km) the correction
// misses the twin's displacement by 0.0079 km, 0.0054 km of it the
// curvature of a displacement added as it stands; without the tesseral part
// of Phi it missed by 0.0159 km.
TEST(PerturbationCorrection, TesseralCouplingAtGeostationaryHeight) {
    const GravityModel& m = earth::ShippedFullModel();
    const CircularBody moon{moonDistance, 23 * deg, 27.32L * day};
    const StartState s = Kepler(42164.2L, 3e-4L, 1 * deg, 2.1L, 0.7L, 0.2L);
    CorrectionSettings set = With(Corrections::zonalTesseral, 70);
    const CorrectedOrbit orbit = MakeCorrectedOrbit(m, s, set);
    Perturbation p;
    p.fixed = [&](extended t, const Vector3& r, const Vector3&) { return ThirdBody(moonGM, moon.At(t), r); };
    const extended T = 4L * day;
    const PerturbationCorrection pc = MakePerturbationCorrection(m, s, set, orbit, p, s.t0, s.t0 + T);
    std::vector<extended> times;
    for (int k = 1; k <= 32; ++k) times.push_back(s.t0 + T * k / 32);
    const ForceField field = MakeFullField(m, 70, 70, EarthRotationRate, 0);
    const std::vector<State> with = TwinIn(field, p.fixed, s, times), without = TwinIn(field, nullptr, s, times);
    extended worst = 0, effect = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        Vector3 dr, dv;
        PerturbationCorrectionAt(pc, {}, times[k], dr, dv);
        const Vector3 want{with[k][0] - without[k][0], with[k][1] - without[k][1], with[k][2] - without[k][2]};
        worst = std::max(worst, Norm(Difference(want, dr)));
        effect = std::max(effect, Norm(want));
    }
    EXPECT_GT(effect, 10.0L);
    EXPECT_LT(worst, 0.011L) << "effect " << Show(effect) << " km";
    // The tesseral sums' roughness does not split the panels.
    EXPECT_LT(pc.splits, 10);
    EXPECT_TRUE(pc.tesseralColumns);
    // The nodes' Phi on several threads: the same correction, bit for bit.
    PerturbationSettings threaded;
    threaded.threads = 4;
    const PerturbationCorrection pc4 = MakePerturbationCorrection(m, s, set, orbit, p, s.t0, s.t0 + T, threaded);
    EXPECT_EQ(pc4.edges, pc.edges);
    EXPECT_EQ(pc4.coefficients, pc.coefficients);
}

// A start at the edge of the tesseral series' domain (its pericentre 5 km
// above the Earth, at the apogee), whose moved starts leave it: the
// correction is made with Phi of the zonal orbit alone, and says so.
TEST(PerturbationCorrection, TesseralColumnsLeftOutAtTheDomainsEdge) {
    const GravityModel& m = earth::ShippedFullModel();
    const CircularBody moon{moonDistance, 23 * deg, 27.32L * day};
    const StartState s = Kepler(20000, 1 - (m.re + 5) / 20000, 30 * deg, 0.3L, 0.7L, 3.14159L);
    const CorrectionSettings set = With(Corrections::zonalTesseral, 4);
    const CorrectedOrbit orbit = MakeCorrectedOrbit(m, s, set);
    Perturbation p;
    p.fixed = [&](extended t, const Vector3& r, const Vector3&) { return ThirdBody(moonGM, moon.At(t), r); };
    const PerturbationCorrection pc = MakePerturbationCorrection(m, s, set, orbit, p, s.t0, s.t0 + 0.1L * day);
    EXPECT_FALSE(pc.tesseralColumns);
    Vector3 dr, dv;
    PerturbationCorrectionAt(pc, {}, s.t0 + 0.1L * day, dr, dv);
    EXPECT_TRUE(std::isfinite(Norm(dr)) && Norm(dr) > 0);
}


// The secular rate of the orbit normal under the tidal pull of a body on a
// circular orbit of normal k, averaged over both orbits (circular satellite
// orbit of mean motion n):
//     dh/dt = (3 mu_b/(4 n d^3)) (k.h)(h x k),
// from the torque r x a of the quadrupole averaged over the satellite's
// circle, <(u.r) r> = a^2 (I - h h^T) u/2, then over the body's circle,
// <u u^T> = (I - k k^T)/2. For a body in the equator it is the classical
// node rate dOmega/dt = -(3 mu_b/(4 n d^3)) cos i; for an orbit near the
// equator the classical drift of the inclination vector, of size
// (3 mu_b/(4 n d^3)) cos i_b sin i_b, at right angles to the body's node.
// The correction over one period of the body (its long-period terms return
// to zero) gives the same rate.
TEST(PerturbationCorrection, SecularRatesOfTheOrbitNormal) {
    const GravityModel& m = earth::ShippedModel();
    struct Case {
        const char* name;
        extended a, incl, node, bodyIncl;
    } cases[] = {
        {"GNSS node, body in the equator", 26560, 55 * deg, 0.4L, 0},
        {"GEO inclination vector, body at 23 deg", 42164.2L, 0.1L * deg, 1.0L, 23 * deg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CircularBody body{moonDistance, c.bodyIncl, 27.32L * day};
        const StartState s = Kepler(c.a, 1e-4L, c.incl, c.node, 0.2L, 0.1L);
        const CorrectionSettings set = With(Corrections::zonal);
        const CorrectedOrbit orbit = MakeCorrectedOrbit(m, s, set);
        Perturbation p;
        p.fixed = [&](extended t, const Vector3& r, const Vector3&) { return Tidal(moonGM, body.At(t), r); };
        const extended T = body.T;
        const PerturbationCorrection pc = MakePerturbationCorrection(m, s, set, orbit, p, s.t0, s.t0 + T);
        const StateVector x = StateAt(orbit, s.t0 + T);
        Vector3 dr, dv;
        PerturbationCorrectionAt(pc, {}, s.t0 + T, dr, dv);
        const Vector3 h = Cross(x.position, x.velocity);
        const Vector3 a = Cross(dr, x.velocity), b = Cross(x.position, dv);
        const Vector3 dh{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
        const extended H = Norm(h);
        const Vector3 hu{h[0] / H, h[1] / H, h[2] / H};
        Vector3 rate; // the measured secular rate of the unit normal
        for (int k = 0; k < 3; ++k) rate[k] = (dh[k] - hu[k] * Dot(hu, dh)) / H / T;
        // The closed form at the mean normal over the span (the start's and
        // the end's; the J2 precession turns it by up to 1 deg at GNSS).
        const StateVector x0 = StateAt(orbit, s.t0);
        const Vector3 h0 = Cross(x0.position, x0.velocity);
        Vector3 mean;
        for (int k = 0; k < 3; ++k) mean[k] = h0[k] / Norm(h0) + hu[k];
        const extended mm = Norm(mean);
        for (int k = 0; k < 3; ++k) mean[k] /= mm;
        const extended n = std::sqrt(m.mu / (c.a * c.a * c.a));
        const Vector3 kb = body.Normal();
        const extended K = 3 * moonGM / (4 * n * moonDistance * moonDistance * moonDistance) * Dot(kb, mean);
        const Vector3 hk = Cross(mean, kb);
        const Vector3 want{K * hk[0], K * hk[1], K * hk[2]};
        Vector3 miss{rate[0] - want[0], rate[1] - want[1], rate[2] - want[2]};
        // 2 %: the body's own long-period term over the span's rounding, the
        // J2 precession of the normal during the span, e = 1e-4.
        EXPECT_LT(Norm(miss), 0.02L * Norm(want))
            << "rate " << Show(rate[0]) << " " << Show(rate[1]) << " " << Show(rate[2]) << " want " << Show(want[0])
            << " " << Show(want[1]) << " " << Show(want[2]);
        if (c.bodyIncl == 0) {
            // dOmega/dt = -(3 mu_b/(4 n d^3)) cos i: the normal's turn about z.
            const extended sinI = std::hypot(mean[0], mean[1]);
            const extended nodeRate = (mean[0] * rate[1] - mean[1] * rate[0]) / (sinI * sinI);
            const extended classical =
                -3 * moonGM / (4 * n * moonDistance * moonDistance * moonDistance) * std::cos(c.incl);
            EXPECT_EXT_REL(nodeRate, classical, 0.02L);
        } else {
            // The inclination vector's drift: size cos i_b sin i_b, direction z x k.
            const extended size = std::hypot(rate[0], rate[1]);
            const extended classical = 3 * moonGM / (4 * n * moonDistance * moonDistance * moonDistance) *
                                       std::cos(c.bodyIncl) * std::sin(c.bodyIncl);
            EXPECT_EXT_REL(size, classical, 0.02L);
        }
    }
}

// The dense output passes the start with zero displacement, is continuous
// across its panels, its velocity part is the derivative of its position
// part (the osculating property of the variation of constants), and the
// bad calls are refused by name.
TEST(PerturbationCorrection, DenseOutputAndRefusals) {
    const GravityModel& m = earth::ShippedModel();
    const StartState s = Kepler(7000, 0.01L, 50 * deg, 0.5L, 1, 0.3L, 1000);
    const CorrectionSettings set = With(Corrections::zonal);
    const CorrectedOrbit orbit = MakeCorrectedOrbit(m, s, set);
    const CircularBody moon{moonDistance, 23 * deg, 27.32L * day};
    Perturbation p;
    p.fixed = [&](extended t, const Vector3& r, const Vector3&) { return ThirdBody(moonGM, moon.At(t), r); };
    const PerturbationCorrection pc = MakePerturbationCorrection(m, s, set, orbit, p, s.t0 - 0.3L * day, s.t0 + 0.3L * day);
    Vector3 dr, dv;
    PerturbationCorrectionAt(pc, {}, s.t0, dr, dv);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EXT_NEAR(dr[k], 0, 1e-12L);
        EXPECT_EXT_NEAR(dv[k], 0, 1e-15L);
    }
    for (std::size_t i = 1; i + 1 < pc.edges.size(); ++i) {
        Vector3 r1, v1, r2, v2;
        PerturbationPartAt(pc, 0, pc.edges[i] * (1 - 1e-18L), r1, v1);
        PerturbationPartAt(pc, 0, pc.edges[i], r2, v2);
        for (int k = 0; k < 3; ++k) EXPECT_EXT_NEAR(r1[k], r2[k], 1e-9L);
    }
    const extended hstep = 2;
    for (extended dt : {-20000.0L, 777.0L, 25000.0L}) {
        Vector3 rp, vp, rm, vm;
        PerturbationPartAt(pc, 0, s.t0 + dt + hstep, rp, vp);
        PerturbationPartAt(pc, 0, s.t0 + dt - hstep, rm, vm);
        PerturbationPartAt(pc, 0, s.t0 + dt, dr, dv);
        for (int k = 0; k < 3; ++k) EXPECT_EXT_NEAR(dv[k], (rp[k] - rm[k]) / (2 * hstep), 1e-10L);
    }
    EXPECT_THROW(PerturbationPartAt(pc, 0, s.t0 + day, dr, dv), Error);
    EXPECT_THROW(PerturbationPartAt(pc, 1, s.t0, dr, dv), Error);
    const std::vector<extended> one{1};
    EXPECT_THROW(PerturbationCorrectionAt(pc, one, s.t0, dr, dv), Error);
    EXPECT_THROW(MakePerturbationCorrection(m, s, set, orbit, p, s.t0 + 1, s.t0 + 2), Error);
    PerturbationSettings bad;
    bad.degree = 2;
    EXPECT_THROW(MakePerturbationCorrection(m, s, set, orbit, p, s.t0, s.t0 + 100, bad), Error);
    Perturbation nan;
    nan.fixed = [](extended, const Vector3&, const Vector3&) { return Vector3{NAN, 0, 0}; };
    EXPECT_THROW(MakePerturbationCorrection(m, s, set, orbit, nan, s.t0, s.t0 + 100), Error);
}

} // namespace

} // namespace pramutik
