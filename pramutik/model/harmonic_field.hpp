#pragma once
// The spherical-harmonic gravity field in mixed precision: the central term and
// the J2 term in extended arithmetic, every other term in double, laid out so
// that the compiler turns the sums into vector instructions.
//
// Field. With the unnormalised coefficients C_nm, S_nm (C_00 = 1 for the whole
// Earth, C_n0 = -J_n) the force function in the body-fixed frame is
//     U = (mu/R) sum_{n,m} (C_nm V_nm + S_nm W_nm),
//     V_nm + i W_nm = (R/r)^(n+1) P_nm(sin phi) e^(i m lambda),
// with Cunningham's recursion for V, W and its gradient as combinations of the
// V, W of degree n + 1 (Cunningham 1970; Montenbruck and Gill 2000, section 3.2).
//
// References:
//   Cunningham, L. E. (1970), On the computation of the spherical harmonic terms
//     needed during the numerical integration of the orbital motion of an
//     artificial satellite, Celestial Mechanics 2, 207-216.
//   Montenbruck, O., Gill, E. (2000), Satellite Orbits: Models, Methods and
//     Applications, Springer, Berlin.
// The terms of order 0 alone (order = 0) go through the Legendre polynomials.
//
// The split. The extended part is
//     U_e = C_00 mu/r + C_20 (mu/r) (R/r)^2 P_2(z/r),
//     a_e = -C_00 mu r_vec/r^3 + C_20 (mu/r^2)(R/r)^2 (-(15u^2 - 3)/2 r_vec/r + 3u e_z),
// u = z/r; the double part is the same sum with C_00 = C_20 = 0, evaluated from
// the position rounded to double and the coefficients rounded to double, and
// added to the extended part at the end.
//
// Error analysis (unit roundoff u_d = 2^-53 = 1.1e-16 in double, u_x = 2^-64 =
// 5.4e-20 in extended; |a| ~ mu/r^2 the size of the acceleration).
//  - Extended part: central and J2 terms in some 20 operations each: a few u_x,
//    below 3e-19 |a|, the rounding of the all-extended sum itself.
//  - Double part: its terms are at most of the size of J3, C22, S22 (2.5e-6,
//    1.6e-6) times (n + 1)(R/r)^n, so |a_d| <= 2e-5 |a| even at r = R. Position,
//    coefficients and the sums carry relative errors of at most k u_d with k a
//    few dozen for the degree-70 recursion (stable in degree, no division by
//    cos phi), so the double part is off by at most ~ 50 u_d |a_d| = 1e-19 |a|,
//    and far less at the high degrees, whose terms are smaller. Near-cancelling
//    terms do not spoil this: every error is relative to the size of its term,
//    not of the sum.
//  - J2 in double: its term is up to 3.5 J2 (R/r)^2 |a| = 4e-3 |a|, and its
//    closed form in double is off by up to 2.2e-18 |a| at the test points below
//    (a dozen roundings of u_d on a term of 4e-3): above the 2e-18 that the
//    comparison with the extended field allows, hence J2 stays in extended.
//    C21, S21 (1e-9 and smaller) go with the double part.
//  - Adding the two parts: one extended rounding.
// The mixed field therefore agrees with the all-extended field to a few times
// 1e-19 |a|: at 40 points from 1.05 to 4 radii the largest difference is
// 1.3e-19 |a| for JGM-3 70 x 70 and 1.9e-19 |a| for its zonal part, the
// potentials within 2.1e-19 (the tests check 2e-18), while the sum of 2,600
// terms runs in double at vector speed: 2.6 us against 51 us for the extended
// sums on one core of an AMD EPYC (AVX2; 4.0 us with SSE2 alone).
//
// Layout. The gradient of the term (n, m) is a combination of the harmonics
// (n + 1, m - 1), (n + 1, m), (n + 1, m + 1), so the acceleration is
//     a = mu/R^2 sum_{k,j} (X_kj V_kj + Y_kj W_kj)   (three components each)
// over the harmonics of degree k = n + 1 with coefficients X, Y that combine
// the C, S of degree k - 1: six constant arrays, one row per degree, each row
// contiguous in the order j. The harmonics are made one degree row at a time
// from the two rows below and summed at once, so the rows stay in the level-1
// cache; all rows of a sum are independent in j and go four at a time.
#include <memory>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// Four doubles, summed lane by lane: the order of every addition is fixed, so
// the result does not depend on the width of the machine's vectors (the
// kernels are compiled for SSE2 and for AVX2 and give the same bits).
typedef double HarmonicLanes __attribute__((vector_size(32)));

constexpr int HarmonicRows = MaxDegree + 2;           // harmonics of degree 0..71
constexpr int HarmonicLaneBlocks = HarmonicRows / 4;  // 18 blocks of 4 orders per row
static_assert(HarmonicRows % 4 == 0, "a row of harmonics is a whole number of lane blocks");

struct HarmonicField {
    extended mu = 0; // km^3/s^2
    extended re = 0; // km, reference radius of the coefficients
    int degree = 0;  // highest degree n kept, 0..MaxDegree
    int order = 0;   // highest order m kept, 0..degree
    // Terms kept in extended.
    extended c00 = 0; // 1 for a whole field; 0 leaves the central term out
    extended c20 = 0; // -J2
    // Double part: potential coefficients by degree n and the acceleration's
    // coefficients by harmonic degree k = n + 1, indexed [row][block][lane]
    // with the order j = 4 block + lane; zero outside the kept terms.
    HarmonicLanes potC[HarmonicRows][HarmonicLaneBlocks];
    HarmonicLanes potS[HarmonicRows][HarmonicLaneBlocks];
    HarmonicLanes axV[HarmonicRows][HarmonicLaneBlocks], axW[HarmonicRows][HarmonicLaneBlocks];
    HarmonicLanes ayV[HarmonicRows][HarmonicLaneBlocks], ayW[HarmonicRows][HarmonicLaneBlocks];
    HarmonicLanes azV[HarmonicRows][HarmonicLaneBlocks], azW[HarmonicRows][HarmonicLaneBlocks];
    // Zonal field (order 0): -J_n, n >= 3, in double; [0..2] are zero.
    double zonal[MaxDegree + 1] = {};
};

// Given
//   mu, re   gravitational parameter (km^3/s^2) and reference radius (km)
//   degree, order   0 <= order <= degree <= MaxDegree
//   C, S     unnormalised coefficients C[n][m], S[n][m], 0 <= m <= n <= degree
//            (C[0][0] = 1 and C[n][0] = -J_n for the Earth; S[n][0] unused)
// Returned
//   the field, with its tables made (about 330 kB; made once, read by every
//   evaluation).
// Notes
//   A part of a field is a field of its own: with C[0][0] = 0 and the zonal
//   C[n][0] = 0, for instance, the field is the tesseral part alone, all of it
//   in the double part; the double evaluations below then give it to double
//   rounding of its own size.
// References
//   Montenbruck, O., Gill, E., Satellite Orbits, Springer 2000, section 3.2.
std::shared_ptr<const HarmonicField> MakeHarmonicField(extended mu, extended re, int degree, int order,
                                                       const extended (&C)[MaxDegree + 1][MaxDegree + 1],
                                                       const extended (&S)[MaxDegree + 1][MaxDegree + 1]);

// The zonal field of J[2..degree] (J_n, unnormalised; J[0], J[1] ignored) with
// the central term: the terms of order 0 alone, 2 <= degree <= MaxDegree.
std::shared_ptr<const HarmonicField> MakeZonalHarmonicField(extended mu, extended re, int degree,
                                                            const extended (&J)[MaxDegree + 1]);

// Given
//   field    a field made by the makers above
//   r        body-fixed position (km), |r| > 0 (outside the reference sphere
//            for the series to converge)
// Returned
//   the force function U (km^2/s^2) and the acceleration grad U (km/s^2) in
//   mixed precision: within a few 1e-19 of |U| and |a| of the all-extended
//   evaluation of the same series (see the error analysis above).
extended HarmonicPotential(const HarmonicField& field, const Vector3& r);
Vector3 HarmonicAcceleration(const HarmonicField& field, const Vector3& r);

// The double part alone (every term but C_00 and C_20), in km/s^2 and
// km^2/s^2, from the position in double.
double HarmonicPotentialDouble(const HarmonicField& field, const double r[3]);
void HarmonicAccelerationDouble(const HarmonicField& field, const double r[3], double a[3]);

// The harmonics V_kj, W_kj for k <= field.degree + 1, j <= min(k, order + 1),
// at the body-fixed position r (km) in double: the recursion of the
// acceleration without its sums. Rows indexed [k][block][lane] as above.
struct HarmonicTable {
    HarmonicLanes V[HarmonicRows][HarmonicLaneBlocks];
    HarmonicLanes W[HarmonicRows][HarmonicLaneBlocks];
};
void FillHarmonicTable(const HarmonicField& field, const double r[3], HarmonicTable& table);

} // namespace pramutik
