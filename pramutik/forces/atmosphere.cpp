// Harris-Priester and the drag.
//
// Between the table's heights h_i < h < h_i+1 each column is exponential,
//     rho(h) = rho_i exp((h_i - h)/H_i),  H_i = (h_i - h_i+1)/ln(rho_i+1/rho_i),
// (Montenbruck and Gill, eq. 3.101). The apex of the bulge is the Sun's
// direction turned 30 deg eastwards about the polar axis (Rodrigues's formula),
// and cos^n(psi/2) = ((1 + cos psi)/2)^(n/2).
//
// The height: with the geodetic latitude phi, the point's distance along the
// normal from the ellipsoid is h = p cos(phi) + z sin(phi) - a sqrt(1 - e^2 sin^2 phi),
// regular at the poles; phi is iterated from tan(phi) = z/(p (1 - e^2)) with
// tan(phi) = (z + e^2 N sin(phi))/p, cos and sin held as a unit vector (no
// trigonometric function: square roots only), which converges by a factor of about
// e^2 h/(N + h) per pass (1e-3 in a low orbit, 6e-3 at GEO) from a first
// error of the latitude below e^2: two passes leave 2e-7 rad, and as the
// distance along the normal is stationary in phi, 1e-9 km of height.
#include "pramutik/forces/atmosphere.hpp"

#include <cmath>
#include <iterator>

#include "pramutik/base/error.hpp"
#include "pramutik/base/vector3.hpp"

namespace pramutik {

namespace {

// Height (km), minimum and maximum density (g/km^3): Montenbruck and Gill,
// Satellite Orbits (2000), table 3.8, mean solar activity.
struct DensityRow {
    extended h, rhoMin, rhoMax;
};
constexpr DensityRow Table[] = {
    {100, 497400.0L, 497400.0L}, {120, 24900.0L, 24900.0L},   {130, 8377.0L, 8710.0L},
    {140, 3899.0L, 4059.0L},     {150, 2122.0L, 2215.0L},     {160, 1263.0L, 1344.0L},
    {170, 800.8L, 875.8L},       {180, 528.3L, 601.0L},       {190, 361.7L, 429.7L},
    {200, 255.7L, 316.2L},       {210, 183.9L, 239.6L},       {220, 134.1L, 185.3L},
    {230, 99.49L, 145.5L},       {240, 74.88L, 115.7L},       {250, 57.09L, 93.08L},
    {260, 44.03L, 75.55L},       {270, 34.30L, 61.82L},       {280, 26.97L, 50.95L},
    {290, 21.39L, 42.26L},       {300, 17.08L, 35.26L},       {320, 10.99L, 25.11L},
    {340, 7.214L, 18.19L},       {360, 4.824L, 13.37L},       {380, 3.274L, 9.955L},
    {400, 2.249L, 7.492L},       {420, 1.558L, 5.684L},       {440, 1.091L, 4.355L},
    {460, 0.7701L, 3.362L},      {480, 0.5474L, 2.612L},      {500, 0.3916L, 2.042L},
    {520, 0.2819L, 1.605L},      {540, 0.2042L, 1.267L},      {560, 0.1488L, 1.005L},
    {580, 0.1092L, 0.7997L},     {600, 0.08070L, 0.6390L},    {620, 0.06012L, 0.5123L},
    {640, 0.04519L, 0.4121L},    {660, 0.03430L, 0.3325L},    {680, 0.02632L, 0.2691L},
    {700, 0.02043L, 0.2185L},    {720, 0.01607L, 0.1779L},    {740, 0.01281L, 0.1452L},
    {760, 0.01036L, 0.1190L},    {780, 0.008496L, 0.09776L},  {800, 0.007069L, 0.08059L},
    {840, 0.004680L, 0.05741L},  {880, 0.003200L, 0.04210L},  {920, 0.002210L, 0.03130L},
    {960, 0.001560L, 0.02360L},  {1000, 0.001150L, 0.01810L},
};
constexpr int Rows = static_cast<int>(std::size(Table));

// cos and sin of the bulge's lag of 30 deg.
constexpr extended CosLag = 0.866025403784438646763723170752936183L;
constexpr extended SinLag = 0.5L;

// The exponents ln(rho_i+1/rho_i)/(h_i+1 - h_i) of each row, once.
struct ScaleRates {
    extended min[Rows], max[Rows];
};
const ScaleRates& Rates() {
    static const ScaleRates rates = [] {
        ScaleRates r{};
        for (int i = 0; i + 1 < Rows; ++i) {
            r.min[i] = std::log(Table[i + 1].rhoMin / Table[i].rhoMin) / (Table[i + 1].h - Table[i].h);
            r.max[i] = std::log(Table[i + 1].rhoMax / Table[i].rhoMax) / (Table[i + 1].h - Table[i].h);
        }
        return r;
    }();
    return rates;
}

} // namespace

extended EllipsoidHeight(extended p, extended z) {
    const extended a = EllipsoidRadius;
    const extended e2 = EllipsoidFlattening * (2.0L - EllipsoidFlattening);
    // (cos phi, sin phi) as the unit vector along (p, z + e^2 N sin phi).
    extended c = p * (1.0L - e2), s = z;
    extended n = std::sqrt(c * c + s * s);
    c /= n;
    s /= n;
    for (int pass = 0; pass < 2; ++pass) {
        const extended N = a / std::sqrt(1.0L - e2 * s * s);
        c = p;
        s = z + e2 * N * s;
        n = std::sqrt(c * c + s * s);
        c /= n;
        s /= n;
    }
    return p * c + z * s - a * std::sqrt(1.0L - e2 * s * s);
}

extended HarrisPriesterDensity(const HarrisPriester& model, extended h, const Vector3& rHat,
                               const Vector3& sunHat, const Vector3& pole) {
    if (!(h >= Table[0].h))
        throw Error(ErrorCode::InvalidArgument,
                    "height " + ShowReal(h) + " km below the atmosphere model's 100 km");
    int i = 0;
    while (i + 2 < Rows && h >= Table[i + 1].h) ++i;
    const DensityRow& lo = Table[i];
    const extended dh = h - lo.h;
    const extended rhoMin = lo.rhoMin * std::exp(dh * Rates().min[i]);
    const extended rhoMax = lo.rhoMax * std::exp(dh * Rates().max[i]);
    // The apex: sunHat turned by the lag about the pole.
    const Vector3 k = Cross(pole, sunHat);
    const extended kp = Dot(pole, sunHat) * (1.0L - CosLag);
    const Vector3 apex = {sunHat[0] * CosLag + k[0] * SinLag + pole[0] * kp,
                          sunHat[1] * CosLag + k[1] * SinLag + pole[1] * kp,
                          sunHat[2] * CosLag + k[2] * SinLag + pole[2] * kp};
    const extended half = std::fmax(0.5L * (1.0L + Dot(rHat, apex)), 0.0L); // cos^2(psi/2)
    // cos^n(psi/2) = half^(n/2): whole powers, and a root for odd n.
    extended bulge = model.exponent % 2 == 0 ? 1.0L : std::sqrt(half);
    for (int j = 0; j < model.exponent / 2; ++j) bulge *= half;
    // g/km^3 is 1e-12 kg/m^3.
    return model.densityScale * 1e-12L * (rhoMin + (rhoMax - rhoMin) * bulge);
}

Vector3 DragAcceleration(extended rho, extended cdAreaMass, const Vector3& vRel) {
    // rho Cd A/m is per metre: 1e3 per km.
    const extended k = -0.5e3L * rho * cdAreaMass * Norm(vRel);
    return Scaled(k, vRel);
}

Vector3 AtmosphericDrag(const HarrisPriester& model, extended cdAreaMass, const Vector3& r, const Vector3& v,
                        const Vector3& rSun, const Vector3& pole, extended omega) {
    const extended z = Dot(r, pole);
    const extended rn = Norm(r);
    const extended p2 = rn * rn - z * z;
    const extended h = EllipsoidHeight(std::sqrt(p2 > 0 ? p2 : 0.0L), z);
    const extended rho = HarrisPriesterDensity(model, h, Scaled(1.0L / rn, r), Scaled(1.0L / Norm(rSun), rSun), pole);
    const Vector3 w = Scaled(omega, pole);
    return DragAcceleration(rho, cdAreaMass, Difference(v, Cross(w, r)));
}

} // namespace pramutik
