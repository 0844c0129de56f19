#pragma once
// The operations on three-vectors (Vector3, extended.hpp), one definition for
// every layer. Each sums its products from x to z, ((x + y) + z), so that a
// result does not depend on which file computes it.
#include <cmath>

#include "pramutik/base/extended.hpp"

namespace pramutik {

// a . b
inline extended Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// |a|, as sqrt(a . a) (no scaling: the orbit's vectors are far from overflow).
inline extended Norm(const Vector3& a) { return std::sqrt(Dot(a, a)); }

// a x b
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// a / |a|; a must not be zero.
inline Vector3 Unit(const Vector3& a) {
    const extended n = Norm(a);
    return {a[0] / n, a[1] / n, a[2] / n};
}

// a + b, a - b, k a
inline Vector3 Sum(const Vector3& a, const Vector3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vector3 Difference(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vector3 Scaled(extended k, const Vector3& a) { return {k * a[0], k * a[1], k * a[2]}; }

// |a - b|
inline extended Distance(const Vector3& a, const Vector3& b) { return Norm(Difference(a, b)); }

} // namespace pramutik
