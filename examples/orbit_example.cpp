// The intermediate orbit of a low Earth orbit from JGM-3: the orbit of a state,
// the state one day later, the state converted back from its own angles, and a
// state that has no orbit.
//
//     orbit_example MODEL_FILE      (e.g. data/jgm3.dat)
#include <cmath>
#include <cstdio>

#include <pramutik/pramutik.hpp>

namespace {

void PrintState(const char* label, const pramutik::StateVector& s) {
    std::printf("%s\n", label);
    std::printf("  position  %24.15Lf %24.15Lf %24.15Lf  km\n", s.position[0], s.position[1], s.position[2]);
    std::printf("  velocity  %24.18Lf %24.18Lf %24.18Lf  km/s\n", s.velocity[0], s.velocity[1], s.velocity[2]);
}

// The largest component of the difference of two vectors.
long double LargestDifference(const pramutik::Vector3& a, const pramutik::Vector3& b) {
    long double d = 0;
    for (int j = 0; j < 3; ++j) d = std::fmax(d, std::fabs(a[j] - b[j]));
    return d;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orbit_example MODEL_FILE\n");
        return 2;
    }
    try {
        const pramutik::GravityModel model = pramutik::ReadGravityModel(argv[1]);
        std::printf("model: mu = %.6Lf km^3/s^2, re = %.4Lf km, c = %.12Lf km, sigma = %.15Lf\n", model.mu,
                    model.re, model.c, model.sigma);

        // A state of about 7000 km radius, 51.6 degrees inclination, slightly eccentric.
        const pramutik::StateVector start{{6878.137L, 1200.0L, 850.0L}, {-1.10L, 4.70L, 5.95L}};
        pramutik::EulerAngles angles;
        const pramutik::EulerOrbit orbit = pramutik::OrbitOfState(model, start, angles);
        std::printf("orbit: a = %.9Lf km, e = %.12Lf, s = %.12Lf, period of l = %.6Lf s\n", orbit.a, orbit.e,
                    orbit.s, 2 * 3.14159265358979323846264338327950288L / orbit.nL);
        PrintState("start", start);

        const pramutik::StateVector day = pramutik::StateAfter(orbit, angles, 86400.0L);
        PrintState("after one day", day);

        const pramutik::StateVector back = pramutik::StateOfOrbit(orbit, angles);
        std::printf("converted back: largest difference %.3Le km in position, %.3Le km/s in velocity\n",
                    LargestDifference(back.position, start.position),
                    LargestDifference(back.velocity, start.velocity));

        // 12 km/s at 7000 km is beyond the escape speed: no bound orbit.
        const pramutik::StateVector hyperbolic{{7000.0L, 0.0L, 0.0L}, {0.0L, 12.0L, 1.0L}};
        try {
            pramutik::OrbitOfState(model, hyperbolic, angles);
            std::printf("hyperbolic state: accepted (wrong)\n");
            return 1;
        } catch (const pramutik::Error& error) {
            std::printf("hyperbolic state: %s: %s\n", pramutik::ErrorCodeName(error.code()), error.what());
        }
    } catch (const pramutik::Error& error) {
        std::fprintf(stderr, "orbit_example: %s\n", error.what());
        return 1;
    }
    return 0;
}
