#pragma once
// Gravity models for the integration tests, made in memory: the JGM-3 constants
// and low zonal harmonics, and optional tesseral terms of random sign with
// Kaula's magnitude 1e-5/n^2 (fully normalised) up to a chosen degree.
#include <cmath>
#include <cstdint>
#include <random>

#include "pramutik/model/gravity_model.hpp"
#include "tests/support/earth.hpp"
#include "pramutik/integration/force_field.hpp"
#include "pramutik/integration/propagation.hpp"

namespace pramutik {

namespace test_fields {

// The shipped model's Earth (tests/support/earth.hpp).
inline const extended Mu = earth::JGM3().mu; // km^3/s^2
inline const extended Re = earth::JGM3().re; // km

// sqrt((2 - delta_m0)(2n + 1)(n - m)!/(n + m)!): unnormalised = normalised * factor.
inline extended Unnormalisation(int n, int m) {
    extended f = 1;
    for (int k = 1; k <= 2 * m; ++k) f /= static_cast<extended>(n - m + k);
    return std::sqrt(static_cast<extended>((m == 0 ? 1 : 2) * (2 * n + 1)) * f);
}

// Deterministic values in [-1, 1).
struct Random {
    std::mt19937_64 engine;
    explicit Random(std::uint64_t seed) : engine(seed) {}
    extended Next() {
        return static_cast<extended>(engine() >> 11) / static_cast<extended>(1ULL << 52) - 1.0L;
    }
};

// Zonal J2..J6 of the shipped JGM-3 model and, when tesseralDegree > 0, normalised
// tesseral coefficients of Kaula's size for 1 <= m <= n <= tesseralDegree;
// zonalDegree > 6 adds random zonal terms of the same size up to that degree.
inline GravityModel MakeModel(int zonalDegree, int tesseralDegree, std::uint64_t seed = 1) {
    GravityModel model;
    model.mu = Mu;
    model.re = Re;
    const GravityModel& jgm3 = earth::ShippedModel();
    Random random(seed);
    for (int n = 2; n <= zonalDegree; ++n)
        model.J[n] = n <= 6 ? jgm3.J[n] : random.Next() * 1e-5L / (n * n) * Unnormalisation(n, 0);
    model.tesseral.assign(MaxTesseralTerms + 1, TesseralTerm{});
    int k = 1;
    for (int n = 2; n <= tesseralDegree; ++n)
        for (int m = 1; m <= n; ++m) {
            TesseralTerm& t = model.tesseral[k++];
            t.n = static_cast<std::uint8_t>(n);
            t.m = static_cast<std::uint8_t>(m);
            const extended f = Unnormalisation(n, m) * 1e-5L / (n * n);
            t.C = random.Next() * f;
            t.S = random.Next() * f;
        }
    model.tesseralLoaded = true;
    return model;
}

// The two centres of the Earth: c and sigma from J2, J3 of JGM-3.
inline GravityModel MakeTwoCentreModel() {
    GravityModel model = MakeModel(3, 0);
    model.c = earth::JGM3().c;
    model.sigma = earth::JGM3().sigma;
    return model;
}

inline OrbitState ToState(const Vector3& r, const Vector3& v) {
    return {r[0], r[1], r[2], v[0], v[1], v[2]};
}

inline extended Distance(const OrbitState& a, const OrbitState& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace test_fields

} // namespace pramutik
