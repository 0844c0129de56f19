#pragma once
// The products and the length of Vector3 (km, km/s or any other unit), in
// extended, the sums taken in index order.
#include <cmath>

#include "pramutik/base/extended.hpp"

namespace pramutik {

inline extended Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline extended Norm(const Vector3& a) { return std::sqrt(Dot(a, a)); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vector3 Sum(const Vector3& a, const Vector3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vector3 Difference(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vector3 Scaled(extended k, const Vector3& a) { return {k * a[0], k * a[1], k * a[2]}; }

} // namespace pramutik
