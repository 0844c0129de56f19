#include "pramutik/base/angles.hpp"

#include <cmath>

namespace pramutik {

extended ReduceAngle(extended x) {
    // 2 pi = twoPiHead + twoPiTail: the head holds 32 significant bits, so that
    // k twoPiHead is exact for |k| < 2^32; the tail is 2 pi - head to 64 bits.
    constexpr extended twoPiHead = 6.2831853069365024566650390625L;
    constexpr extended twoPiTail = 2.43084020260247704059005768394e-10L;
    constexpr extended pi = 3.14159265358979323846264338328L;
    const extended k = std::nearbyint(x * (1 / (2 * pi)));
    extended r = (x - k * twoPiHead) - k * twoPiTail;
    // The nearest k leaves |r| <= pi up to rounding; the half-open interval:
    if (r >= pi) r -= 2 * pi;
    if (r < -pi) r += 2 * pi;
    return r;
}

extended AngleInTurn(extended x, extended turn) {
    extended y = std::fmod(x, turn);
    if (y < 0) y += turn;
    return y;
}

} // namespace pramutik
