// The mixed-precision field against the all-extended sums of the same series.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "pramutik/model/gravity_model.hpp"
#include "tests/support/extended_compare.hpp"
#include "tests/pramutik/integration/test_fields.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/model/harmonic_field.hpp"

namespace pramutik {

namespace {

extended Norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

const GravityModel& Jgm3() {
    static const std::unique_ptr<GravityModel> model = [] {
        auto m = std::make_unique<GravityModel>();
        const std::string file = std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat";
        ReadModelConstants(file, *m);
        ReadZonalHarmonics(file, *m);
        ReadTesseralHarmonics(file, *m);
        return m;
    }();
    return *model;
}

// 40 points from 1.05 to 4 equatorial radii, the radius growing geometrically,
// the directions spread over the sphere by the golden angle from pole to pole
// (the first and last within 0.3 degrees of the axis).
std::vector<Vector3> TestPoints(extended re) {
    std::vector<Vector3> points;
    constexpr int Count = 40;
    const extended golden = std::numbers::pi_v<extended> * (3.0L - std::sqrt(5.0L));
    for (int i = 0; i < Count; ++i) {
        const extended t = static_cast<extended>(i) / (Count - 1);
        const extended r = re * 1.05L * std::pow(4.0L / 1.05L, t);
        const extended z = 0.99999L - 1.99998L * t;
        const extended s = std::sqrt(1.0L - z * z);
        const extended lon = golden * static_cast<extended>(i);
        points.push_back({r * s * std::cos(lon), r * s * std::sin(lon), r * z});
    }
    return points;
}

struct FieldCase {
    std::string name;
    int degree, order; // order 0: the zonal field
};

} // namespace

// Central term and J2 in extended, the rest in double: at every point the
// potential and the acceleration are within 2e-18 of their size of the sums
// made wholly in extended, for the JGM-3 field and its cuts.
TEST(HarmonicField, MixedPrecisionMatchesTheExtendedSums) {
    const FieldCase cases[] = {{"70 x 70", 70, 70}, {"zonal 70", 70, 0}, {"20 x 10", 20, 10},
                               {"8 x 8", 8, 8},     {"2 x 2", 2, 2},     {"zonal 2", 2, 0}};
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool zonal = c.order == 0;
        const auto f = std::make_unique<ForceField>(
            zonal ? MakeZonalField(Jgm3(), c.degree) : MakeFullField(Jgm3(), c.degree, c.order, 0.0L, 0.0L));
        for (const Vector3& r : TestPoints(f->re)) {
            const Vector3 wanted = zonal ? ZonalAcceleration(*f, r) : FullFieldAcceleration(*f, r);
            const extended U = zonal ? ZonalPotential(*f, r) : FullFieldPotential(*f, r);
            const Vector3 a = HarmonicAcceleration(*f->harmonics, r);
            const extended bound = 2e-18L * Norm(wanted);
            for (int k = 0; k < 3; ++k) EXPECT_EXT_NEAR(a[k], wanted[k], bound) << "component " << k;
            EXPECT_EXT_REL(HarmonicPotential(*f->harmonics, r), U, 2e-18L);
        }
    }
}

// A field of tesseral terms alone (no central term, no J2): all of it is the
// double part, which is then within double rounding of the extended sum,
// relative to its own size, also for the highest degrees alone.
TEST(HarmonicField, DoublePartAloneIsTheSeriesInDouble) {
    for (const int lowest : {2, 40}) {
        SCOPED_TRACE("degrees " + std::to_string(lowest) + " to 70");
        auto f = std::make_unique<ForceField>(MakeFullField(Jgm3(), 70, 70, 0.0L, 0.0L));
        for (int n = 0; n <= 70; ++n) {
            f->C[n][0] = 0;
            if (n < lowest)
                for (int m = 0; m <= n; ++m) f->C[n][m] = f->S[n][m] = 0;
        }
        PrepareMixedField(*f);
        for (const Vector3& r : TestPoints(f->re)) {
            const Vector3 wanted = FullFieldAcceleration(*f, r);
            const double rd[3] = {static_cast<double>(r[0]), static_cast<double>(r[1]), static_cast<double>(r[2])};
            double a[3];
            HarmonicAccelerationDouble(*f->harmonics, rd, a);
            for (int k = 0; k < 3; ++k) EXPECT_EXT_NEAR(a[k], wanted[k], 1e-13L * Norm(wanted)) << "component " << k;
            const extended U = FullFieldPotential(*f, r);
            EXPECT_EXT_NEAR(HarmonicPotentialDouble(*f->harmonics, rd), U, 1e-13L * std::fabs(U));
        }
    }
}

} // namespace pramutik
