// The mixed-precision spherical-harmonic field; formulas and error analysis in
// the header.
//
// Cunningham's recursion row by row: with x0, y0, z0 = R (x, y, z)/r^2 and
// rho = R^2/r^2,
//     V_00 = R/r,  V_kk + i W_kk = (2k - 1)(x0 + i y0)(V + i W)_{k-1,k-1},
//     V_{k,k-1} = (2k - 1) z0 V_{k-1,k-1},
//     V_kj = ((2k - 1)/(k - j)) z0 V_{k-1,j} - ((k + j - 1)/(k - j)) rho V_{k-2,j},
// the same for W. The factors of the last line are zero for j > k - 2 in the
// table below, so the whole row runs through it in blocks of four orders and the
// two edge terms are set afterwards.
#include "pramutik/model/harmonic_field.hpp"

#include <cmath>

namespace pramutik {

namespace {

constexpr int Blocks = HarmonicLaneBlocks;
using Row = HarmonicLanes[Blocks];

#if defined(__clang__)
// clang binds no reference to a lane of a vector; the lanes lie in memory as
// an array of doubles (the fuzzing harnesses are built with clang).
double& At(Row& row, int j) { return reinterpret_cast<double*>(row)[j]; }
#else
double& At(Row& row, int j) { return row[j >> 2][j & 3]; }
#endif
double At(const Row& row, int j) { return row[j >> 2][j & 3]; }

// (2k - 1)/(k - j) and (k + j - 1)/(k - j) for j <= k - 2, zero elsewhere.
struct RecursionFactors {
    Row a[HarmonicRows];
    Row b[HarmonicRows];
};

const RecursionFactors& Factors() {
    static const RecursionFactors factors = [] {
        RecursionFactors f{};
        for (int k = 2; k < HarmonicRows; ++k)
            for (int j = 0; j <= k - 2; ++j) {
                At(f.a[k], j) = static_cast<double>(2 * k - 1) / static_cast<double>(k - j);
                At(f.b[k], j) = static_cast<double>(k + j - 1) / static_cast<double>(k - j);
            }
        return f;
    }();
    return factors;
}

// The point's scaled coordinates in double.
struct Scaled {
    double x0, y0, z0, rho, v00;
};

Scaled ScaledPosition(const HarmonicField& field, const double r[3]) {
    const double R = static_cast<double>(field.re);
    const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    return {R * r[0] / r2, R * r[1] / r2, R * r[2] / r2, R * R / r2, R / std::sqrt(r2)};
}

// Row k of V and W (orders 0..jTop) from rows k - 1 and k - 2; `twoBelow` holds
// row k - 2 on entry and row k on return. Entries above jTop in the last block
// stay zero when they were zero in both rows below.
inline void NextRow(const Scaled& s, int k, int jTop, const Row& V1, const Row& W1, Row& V2, Row& W2) {
    const RecursionFactors& f = Factors();
    const int nBlocks = jTop / 4 + 1;
    for (int b = 0; b < nBlocks; ++b) {
        const HarmonicLanes az = f.a[k][b] * s.z0;
        const HarmonicLanes br = f.b[k][b] * s.rho;
        V2[b] = az * V1[b] - br * V2[b];
        W2[b] = az * W1[b] - br * W2[b];
    }
    const double g = static_cast<double>(2 * k - 1);
    const int d = k - 1; // the diagonal of the row below
    if (d <= jTop) {
        const double v = At(V1, d), w = At(W1, d);
        At(V2, d) = g * s.z0 * v;
        At(W2, d) = g * s.z0 * w;
        if (k <= jTop) {
            At(V2, k) = g * (s.x0 * v - s.y0 * w);
            At(W2, k) = g * (s.x0 * w + s.y0 * v);
        }
    }
}

// Rows 0 and 1 into the two buffers: `row0` gets degree 0, `row1` degree 1.
void FirstRows(const Scaled& s, Row& V0, Row& W0, Row& V1, Row& W1) {
    for (int b = 0; b < Blocks; ++b) V0[b] = W0[b] = V1[b] = W1[b] = HarmonicLanes{0, 0, 0, 0};
    At(V0, 0) = s.v00;
    At(V1, 0) = s.z0 * s.v00;
    At(V1, 1) = s.x0 * s.v00;
    At(W1, 1) = s.y0 * s.v00;
}

double LaneSum(const HarmonicLanes& v) { return (v[0] + v[1]) + (v[2] + v[3]); }

int RowTop(int k, int jMax) { return k < jMax ? k : jMax; }

// Zonal field in double: the Legendre polynomials from Bonnet's recursion with
// the factors (2n - 1)/n, (n - 1)/n once for all degrees.
struct BonnetFactors {
    double p[MaxDegree + 1];
    double q[MaxDegree + 1];
};

const BonnetFactors& Bonnet() {
    static const BonnetFactors factors = [] {
        BonnetFactors f{};
        for (int n = 2; n <= MaxDegree; ++n) {
            f.p[n] = static_cast<double>(2 * n - 1) / n;
            f.q[n] = static_cast<double>(n - 1) / n;
        }
        return f;
    }();
    return factors;
}

// Sums of the zonal terms of degree 3 and above: U r/mu, and the coefficients
// of -r_vec/r and e_z in a r^2/mu.
void ZonalSums(const HarmonicField& field, const double r[3], double& potential, double& radial,
               double& axial, double& rr) {
    const BonnetFactors& f = Bonnet();
    rr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double u = r[2] / rr;
    const double q = static_cast<double>(field.re) / rr;
    double P0 = 1, P1 = u, dP1 = 1, qn = q;
    potential = radial = axial = 0;
    for (int n = 2; n <= field.degree; ++n) {
        const double P = f.p[n] * u * P1 - f.q[n] * P0;
        const double dP = u * dP1 + n * P1;
        qn *= q;
        const double T = field.zonal[n] * qn;
        potential += T * P;
        radial += T * ((n + 1) * P + u * dP);
        axial += T * dP;
        P0 = P1;
        P1 = P;
        dP1 = dP;
    }
}

// The extended central and J2 terms.
void ExtendedTerms(const HarmonicField& field, const Vector3& r, extended& U, Vector3& a) {
    const extended r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const extended rr = std::sqrt(r2);
    const extended u = r[2] / rr;
    const extended k = field.mu / r2;
    const extended t2 = field.c20 * (field.re * field.re) / r2;
    // a = k (-(c00 + t2 (15u^2 - 3)/2) r_vec/r + 3 t2 u e_z)
    const extended radial = field.c00 + t2 * (7.5L * u * u - 1.5L);
    const extended axial = 3.0L * t2 * u;
    U = field.mu / rr * (field.c00 + t2 * (1.5L * u * u - 0.5L));
    a = {-k * radial * (r[0] / rr), -k * radial * (r[1] / rr), k * (axial - radial * u)};
}

void ToDouble(const Vector3& r, double d[3]) {
    for (int i = 0; i < 3; ++i) d[i] = static_cast<double>(r[i]);
}

} // namespace

std::shared_ptr<const HarmonicField> MakeHarmonicField(extended mu, extended re, int degree, int order,
                                                       const extended (&C)[MaxDegree + 1][MaxDegree + 1],
                                                       const extended (&S)[MaxDegree + 1][MaxDegree + 1]) {
    auto field = std::make_shared<HarmonicField>();
    HarmonicField& h = *field;
    h.mu = mu;
    h.re = re;
    h.degree = degree;
    h.order = order;
    h.c00 = C[0][0];
    h.c20 = degree >= 2 ? C[2][0] : 0.0L;
    // Summed in extended, rounded once.
    struct Sums {
        extended potC[HarmonicRows][HarmonicRows], potS[HarmonicRows][HarmonicRows];
        extended axV[HarmonicRows][HarmonicRows], axW[HarmonicRows][HarmonicRows];
        extended ayV[HarmonicRows][HarmonicRows], ayW[HarmonicRows][HarmonicRows];
        extended azV[HarmonicRows][HarmonicRows], azW[HarmonicRows][HarmonicRows];
    };
    auto sums = std::make_unique<Sums>();
    Sums& t = *sums;
    for (int n = 0; n <= degree; ++n)
        for (int m = 0; m <= (n < order ? n : order); ++m) {
            const bool extendedTerm = m == 0 && (n == 0 || n == 2);
            const extended c = extendedTerm ? 0.0L : C[n][m];
            const extended s = m == 0 ? 0.0L : S[n][m];
            if (m == 0 && n >= 3) h.zonal[n] = static_cast<double>(c);
            const int k = n + 1;
            t.potC[n][m] = c;
            t.potS[n][m] = s;
            t.azV[k][m] += -static_cast<extended>(n - m + 1) * c;
            t.azW[k][m] += -static_cast<extended>(n - m + 1) * s;
            if (m == 0) {
                t.axV[k][1] += -c;
                t.ayW[k][1] += -c;
            } else {
                const extended f = 0.5L * static_cast<extended>((n - m + 1) * (n - m + 2));
                t.axV[k][m + 1] += -0.5L * c;
                t.axW[k][m + 1] += -0.5L * s;
                t.ayW[k][m + 1] += -0.5L * c;
                t.ayV[k][m + 1] += 0.5L * s;
                t.axV[k][m - 1] += f * c;
                t.axW[k][m - 1] += f * s;
                t.ayW[k][m - 1] += -f * c;
                t.ayV[k][m - 1] += f * s;
            }
        }
    for (int k = 0; k < HarmonicRows; ++k)
        for (int j = 0; j < HarmonicRows; ++j) {
            At(h.potC[k], j) = static_cast<double>(t.potC[k][j]);
            At(h.potS[k], j) = static_cast<double>(t.potS[k][j]);
            At(h.axV[k], j) = static_cast<double>(t.axV[k][j]);
            At(h.axW[k], j) = static_cast<double>(t.axW[k][j]);
            At(h.ayV[k], j) = static_cast<double>(t.ayV[k][j]);
            At(h.ayW[k], j) = static_cast<double>(t.ayW[k][j]);
            At(h.azV[k], j) = static_cast<double>(t.azV[k][j]);
            At(h.azW[k], j) = static_cast<double>(t.azW[k][j]);
        }
    return field;
}

std::shared_ptr<const HarmonicField> MakeZonalHarmonicField(extended mu, extended re, int degree,
                                                            const extended (&J)[MaxDegree + 1]) {
    struct Coefficients {
        extended C[MaxDegree + 1][MaxDegree + 1], S[MaxDegree + 1][MaxDegree + 1];
    };
    const auto t = std::make_unique<Coefficients>();
    t->C[0][0] = 1;
    for (int n = 2; n <= degree; ++n) t->C[n][0] = -J[n];
    return MakeHarmonicField(mu, re, degree, 0, t->C, t->S);
}

// The three kernels are also compiled for AVX2, picked at load time: the same
// operations lane by lane in the same order, so the same bits, in half the time.
#define PRAMUTIK_VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))

PRAMUTIK_VECTOR_KERNEL
void FillHarmonicTable(const HarmonicField& field, const double r[3], HarmonicTable& table) {
    const Scaled s = ScaledPosition(field, r);
    const int jMax = field.order + 1;
    FirstRows(s, table.V[0], table.W[0], table.V[1], table.W[1]);
    for (int k = 2; k <= field.degree + 1; ++k) {
        // Row k - 2 is copied up and turned into row k.
        const int jTop = RowTop(k, jMax);
        for (int b = 0; b <= jTop / 4; ++b) {
            table.V[k][b] = table.V[k - 2][b];
            table.W[k][b] = table.W[k - 2][b];
        }
        NextRow(s, k, jTop, table.V[k - 1], table.W[k - 1], table.V[k], table.W[k]);
    }
}

PRAMUTIK_VECTOR_KERNEL
double HarmonicPotentialDouble(const HarmonicField& field, const double r[3]) {
    if (field.order == 0) {
        double potential, radial, axial, rr;
        ZonalSums(field, r, potential, radial, axial, rr);
        return static_cast<double>(field.mu) / rr * potential;
    }
    const Scaled s = ScaledPosition(field, r);
    const int jMax = field.order;
    Row V[2], W[2]; // rows n - 2 and n - 1, the first turned into row n
    FirstRows(s, V[0], W[0], V[1], W[1]);
    HarmonicLanes sum = {0, 0, 0, 0};
    auto add = [&](int n, const Row& Vn, const Row& Wn) {
        const int nBlocks = RowTop(n, jMax) / 4 + 1;
        for (int b = 0; b < nBlocks; ++b) sum += field.potC[n][b] * Vn[b] + field.potS[n][b] * Wn[b];
    };
    add(0, V[0], W[0]);
    if (field.degree >= 1) add(1, V[1], W[1]);
    int below2 = 0, below1 = 1;
    for (int n = 2; n <= field.degree; ++n) {
        NextRow(s, n, RowTop(n, jMax), V[below1], W[below1], V[below2], W[below2]);
        add(n, V[below2], W[below2]);
        const int next = below2;
        below2 = below1;
        below1 = next;
    }
    return static_cast<double>(field.mu / field.re) * LaneSum(sum);
}

PRAMUTIK_VECTOR_KERNEL
void HarmonicAccelerationDouble(const HarmonicField& field, const double r[3], double a[3]) {
    if (field.order == 0) {
        double potential, radial, axial, rr;
        ZonalSums(field, r, potential, radial, axial, rr);
        const double k = static_cast<double>(field.mu) / (rr * rr);
        a[0] = -k * radial * (r[0] / rr);
        a[1] = -k * radial * (r[1] / rr);
        a[2] = k * (axial - radial * (r[2] / rr));
        return;
    }
    const Scaled s = ScaledPosition(field, r);
    const int jMax = field.order + 1;
    Row V[2], W[2];
    FirstRows(s, V[0], W[0], V[1], W[1]);
    HarmonicLanes sx = {0, 0, 0, 0}, sy = sx, sz = sx;
    int below2 = 0, below1 = 1;
    for (int k = 1; k <= field.degree + 1; ++k) {
        if (k >= 2) {
            NextRow(s, k, RowTop(k, jMax), V[below1], W[below1], V[below2], W[below2]);
            const int next = below2;
            below2 = below1;
            below1 = next;
        }
        const Row& Vk = V[below1];
        const Row& Wk = W[below1];
        const int nBlocks = RowTop(k, jMax) / 4 + 1;
        for (int b = 0; b < nBlocks; ++b) {
            sx += field.axV[k][b] * Vk[b] + field.axW[k][b] * Wk[b];
            sy += field.ayV[k][b] * Vk[b] + field.ayW[k][b] * Wk[b];
            sz += field.azV[k][b] * Vk[b] + field.azW[k][b] * Wk[b];
        }
    }
    const double g = static_cast<double>(field.mu / (field.re * field.re));
    a[0] = g * LaneSum(sx);
    a[1] = g * LaneSum(sy);
    a[2] = g * LaneSum(sz);
}

extended HarmonicPotential(const HarmonicField& field, const Vector3& r) {
    extended U;
    Vector3 a;
    ExtendedTerms(field, r, U, a);
    double rd[3];
    ToDouble(r, rd);
    return U + static_cast<extended>(HarmonicPotentialDouble(field, rd));
}

Vector3 HarmonicAcceleration(const HarmonicField& field, const Vector3& r) {
    extended U;
    Vector3 a;
    ExtendedTerms(field, r, U, a);
    double rd[3], ad[3];
    ToDouble(r, rd);
    HarmonicAccelerationDouble(field, rd, ad);
    return {a[0] + ad[0], a[1] + ad[1], a[2] + ad[2]};
}

} // namespace pramutik
