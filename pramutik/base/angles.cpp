#include "pramutik/base/angles.hpp"

#include <cmath>

namespace pramutik {

extended ReduceAngle(extended x) {
    // 2 pi = twoPiHead + twoPiTail: the head holds 32 significant bits, so that
    // k twoPiHead is exact for |k| < 2^32; the tail is 2 pi - head to 64 bits.
    constexpr extended twoPiHead = 6.2831853069365024566650390625L;
    constexpr extended twoPiTail = 2.43084020260247704059005768394e-10L;
    constexpr extended pi = 3.14159265358979323846264338328L;
    // The nearest whole number to x / (2 pi), ties to even, as nearbyint gives
    // it in the default rounding mode: 1.5 2^63 added and taken off rounds
    // the extended sum at the units (|y| < 2^62), without the library call's
    // saving and restoring of the floating-point environment.
    const extended y = x * (1 / (2 * pi));
    constexpr extended shift = 0x1.8p63L;
    const extended k = std::fabs(y) < 0x1p62L ? (y + shift) - shift : std::nearbyint(y);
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
