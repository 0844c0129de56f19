// The two fixed centres: c and sigma reproduce the model's J2 and J3, and the
// implied J_k follow the closed form of the potential of two complex-conjugate
// point masses.
#include <gtest/gtest.h>
#include <cfenv>
#include <cmath>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"
#include "tests/pramutik/model/model_files.hpp"
#include "tests/support/earth.hpp"
#include "tests/support/extended_compare.hpp"

namespace pramutik {

namespace {

const extended R = earth::JGM3().re;

GravityModel ModelWith(extended J2, extended J3, extended re = R) {
    GravityModel model;
    model.re = re;
    model.J[2] = J2;
    model.J[3] = J3;
    return model;
}

// -(c/R)^k Re[(1 + i sigma)(sigma + i)^k] by the binomial theorem, without any
// complex product: Re[(1 + i s) i^j] is Re(i^j) - s Im(i^j).
extended ClosedFormJ(int k, extended cOverR, extended s) {
    extended sum = 0;
    extended binomial = 1;
    for (int j = 0; j <= k; ++j) {
        const int re[4] = {1, 0, -1, 0};
        const int im[4] = {0, 1, 0, -1};
        sum += binomial * std::pow(s, k - j) * (re[j % 4] - s * im[j % 4]);
        binomial = binomial * (k - j) / (j + 1);
    }
    return -std::pow(cOverR, k) * sum;
}

TEST(ComplexMultiply, ProductMayBeStoredOverEitherFactor) {
    Complex a{1, 2};
    Complex b{3, 4};
    Complex result;
    ComplexMultiply(a, b, result);
    EXPECT_EQ(result.real, -5);
    EXPECT_EQ(result.imag, 10);
    ComplexMultiply(a, b, a);
    EXPECT_EQ(a.real, -5);
    EXPECT_EQ(a.imag, 10);
    a = {1, 2};
    ComplexMultiply(a, b, b);
    EXPECT_EQ(b.real, -5);
    EXPECT_EQ(b.imag, 10);
}

// J3 = 0: two equal centres at z = +-ic, the potential of an oblate body whose
// J_k vanish for odd k and are (c/R)^k (-1)^(k/2 + 1) for even k.
TEST(TwoCentreParameters, EqualCentresWithoutJ3) {
    GravityModel model = ModelWith(1e-3L, 0);
    ComputeTwoCentreParameters(model);
    EXPECT_EQ(model.sigma, 0);
    EXPECT_EXT_REL(model.c, R * std::sqrt(1e-3L), 2e-19L);
    extended power = 1;
    for (int k = 1; k <= TwoCentreDegrees; ++k) {
        if (k % 2 == 1) {
            EXPECT_EQ(model.twoCentreJ[k], 0) << "k " << k;
        } else {
            power = power * 1e-3L;
            extended wanted = (k / 2) % 2 == 1 ? power : -power;
            // k/2 roundings of q^2 = 1e-3 and k of the powers of q.
            EXPECT_EXT_REL(model.twoCentreJ[k], wanted, 1e-18L * k) << "k " << k;
        }
    }
    EXPECT_EXT_REL(model.twoCentreJ[4], -1e-6L, 1e-17L);
}

// J3 = 2e-6: s0 = 1e-3, c = R sqrt(1e-3 - 1e-6), sigma = 1e-3 R / c; the
// centres are shifted along the axis and J2, J3 come back.
TEST(TwoCentreParameters, ShiftedCentresReproduceJ2AndJ3) {
    GravityModel model = ModelWith(1e-3L, 2e-6L);
    ComputeTwoCentreParameters(model);
    EXPECT_EXT_REL(model.c, R * std::sqrt(1e-3L - 1e-6L), 1e-18L);
    EXPECT_EXT_REL(model.sigma, 1e-3L * R / model.c, 1e-18L);
    EXPECT_EQ(model.twoCentreJ[1], 0);
    EXPECT_EXT_REL(model.twoCentreJ[2], 1e-3L, 1e-18L);
    EXPECT_EXT_REL(model.twoCentreJ[3], 2e-6L, 1e-17L);
}

// Every degree against the binomial expansion, for the Earth (the centres south
// of the equator, J3 < 0) and for a strongly shifted pair.
TEST(TwoCentreParameters, ImpliedHarmonicsFollowTheClosedForm) {
    const extended cases[][2] = {{earth::JGM3().J2, earth::JGM3().J3}, {1e-3L, 5e-5L}, {2e-3L, -1e-5L}};
    for (const auto& jj : cases) {
        GravityModel model = ModelWith(jj[0], jj[1]);
        ComputeTwoCentreParameters(model);
        EXPECT_EQ(std::fabs(model.twoCentreJ[1]), 0);
        for (int k = 2; k <= TwoCentreDegrees; ++k) {
            extended wanted = ClosedFormJ(k, model.c / R, model.sigma);
            EXPECT_EXT_REL(model.twoCentreJ[k], wanted, 1e-16L) << "J2 " << Show(jj[0]) << " k " << k;
        }
    }
}

TEST(TwoCentreParameters, ShippedModel) {
    GravityModel model;
    std::string path = SourcePath("data/jgm3.dat");
    ReadModelConstants(path, model);
    ReadZonalHarmonics(path, model);
    ComputeTwoCentreParameters(model);
    EXPECT_GT(model.c, 209.6L);
    EXPECT_LT(model.c, 209.8L);
    EXPECT_GT(model.sigma, -0.0357L);
    EXPECT_LT(model.sigma, -0.0355L);
    EXPECT_EXT_REL(model.twoCentreJ[2], model.J[2], 1e-18L);
    EXPECT_EXT_REL(model.twoCentreJ[3], model.J[3], 1e-17L);
    // c sigma = R J3/(2 J2), the shift of the centres' midpoint.
    EXPECT_EXT_REL(model.c * model.sigma, model.re * model.J[3] / (2 * model.J[2]), 1e-18L);
}

// No real pair of centres: the unchecked computation raises a floating-point
// exception (which the batch program's traps turn into its stop 200 or 207),
// the checked one throws first.
struct NoCentres {
    const char* what;
    extended J2, J3;
    int fault; // FE_DIVBYZERO or FE_INVALID
};

class NoRealCentres : public ::testing::TestWithParam<NoCentres> {};

// The checked call refuses the same zones before any arithmetic faults.
TEST_P(NoRealCentres, CheckedCallThrows) {
    const NoCentres& bad = GetParam();
    GravityModel model = ModelWith(bad.J2, bad.J3);
    try {
        SolveTwoCentreParameters(model);
        ADD_FAILURE() << bad.what << ": no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::NoTwoCentreSolution) << bad.what;
    }
    EXPECT_EQ(model.c, 0) << "nothing written";
}

TEST(TwoCentreParameters, CheckedCallGivesTheUncheckedResult) {
    GravityModel checked = ModelWith(earth::JGM3().J2, earth::JGM3().J3);
    GravityModel unchecked = checked;
    SolveTwoCentreParameters(checked);
    ComputeTwoCentreParameters(unchecked);
    EXPECT_EQ(checked.c, unchecked.c);
    EXPECT_EQ(checked.sigma, unchecked.sigma);
    for (int k = 1; k <= TwoCentreDegrees; ++k) EXPECT_EQ(checked.twoCentreJ[k], unchecked.twoCentreJ[k]);
}

TEST_P(NoRealCentres, UncheckedCallRaisesTheFloatingPointException) {
    const NoCentres& bad = GetParam();
    GravityModel model = ModelWith(bad.J2, bad.J3);
    std::feclearexcept(FE_ALL_EXCEPT);
    ComputeTwoCentreParameters(model);
    EXPECT_TRUE(std::fetestexcept(bad.fault)) << bad.what;
}

INSTANTIATE_TEST_SUITE_P(
    TwoCentreParameters, NoRealCentres,
    ::testing::Values(NoCentres{"J2 = 0 divides J3 by zero", 0, 1e-6L, FE_DIVBYZERO},
                      NoCentres{"J2 = J3 = 0 is 0/0", 0, 0, FE_INVALID},
                      NoCentres{"J3^2 > 4 J2^3: the square root of a negative number", 1e-3L, 1e-4L,
                                FE_INVALID},
                      NoCentres{"a negative J2 (a prolate body)", -1e-3L, 0, FE_INVALID}));

} // namespace

} // namespace pramutik
