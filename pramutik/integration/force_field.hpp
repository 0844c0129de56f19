#pragma once
// The force fields of the numerical integration: the Earth's spherical-harmonic
// field rotating about the polar axis, its zonal part, and the potential of the
// two fixed centres that the intermediate orbit solves exactly. Positions in km,
// accelerations in km/s^2, potentials in km^2/s^2 (the force function U with
// acceleration = grad U, U = mu/r far away).
// Thread safety: a field is read only after it is made; several threads may
// evaluate one field at once (as study's pool does).
#include <memory>

#include "pramutik/base/extended.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/harmonic_field.hpp"

namespace pramutik {

enum class FieldKind { Full, Zonal, TwoCentre };

// Earth rotation rate (rad/s) of the rotating field.
constexpr extended EarthRotationRate = 7.292115e-5L;

struct ForceField {
    FieldKind kind = FieldKind::TwoCentre;
    extended mu = 0;  // km^3/s^2
    extended re = 0;  // km, reference radius of the harmonics
    int degree = 0;   // highest degree n kept (full and zonal fields)
    int order = 0;    // highest order m kept (full field)
    // Unnormalised coefficients of the full field in the Earth-fixed frame:
    // C[n][m], S[n][m] for 0 <= m <= n <= degree, C[0][0] = 1, C[n][0] = -J_n.
    extended C[MaxDegree + 1][MaxDegree + 1] = {};
    extended S[MaxDegree + 1][MaxDegree + 1] = {};
    extended J[MaxDegree + 1] = {}; // zonal field: J[2..degree]; J[0], J[1] as read (J[1] = 0)
    extended c = 0;     // km, two-centre length
    extended sigma = 0; // two-centre asymmetry
    extended omega = 0; // rad/s, rotation rate of the Earth-fixed frame (full field)
    extended greenwich0 = 0; // rad, angle from inertial x to Earth-fixed x at t = 0
    // The full and zonal fields in mixed precision, made from C, S or J by
    // PrepareMixedField; Potential and Acceleration evaluate them, or the
    // all-extended sums when it is empty.
    std::shared_ptr<const HarmonicField> harmonics;
};

// The fields from a model that the readers have filled. MakeFullField takes the
// zonal terms from model.J and the others from model.tesseral (entries with
// 1 <= m <= order, n <= degree); 0 <= order <= degree <= MaxDegree.
ForceField MakeFullField(const GravityModel& model, int degree, int order, extended omega,
                         extended greenwich0);
ForceField MakeZonalField(const GravityModel& model, int degree);
// Needs model.c and model.sigma (ComputeTwoCentreParameters).
ForceField MakeTwoCentreField(const GravityModel& model);

// (Re)makes field.harmonics from C, S (full field) or J (zonal field): the
// makers call it, and whoever changes the coefficients afterwards.
void PrepareMixedField(ForceField& field);

// Angle of the Earth-fixed frame at time `tStart + tau` (s), formed from the
// angle at tStart so that a long running clock does not enter every step.
extended RotationAngleAt(const ForceField& field, extended tStart);

// Potential and acceleration at the inertial position r (km) when the Earth-fixed
// frame stands at the angle theta (rad) from the inertial frame; theta matters
// for the full field only. The full and zonal fields are evaluated in mixed
// precision (harmonic_field.hpp), within a few 1e-19 of the all-extended sums.
extended Potential(const ForceField& field, extended theta, const Vector3& r);
Vector3 Acceleration(const ForceField& field, extended theta, const Vector3& r);

// The acceleration at r given in the field's own frame (Earth-fixed for the
// full field), without a rotation: the field as Acceleration evaluates it.
Vector3 EarthFixedAcceleration(const ForceField& field, const Vector3& r);

// The pieces, each in its own frame (Earth-fixed for the full field); the full
// and zonal ones all in extended, the reference of the mixed evaluation.
extended FullFieldPotential(const ForceField& field, const Vector3& r);
Vector3 FullFieldAcceleration(const ForceField& field, const Vector3& r);
extended ZonalPotential(const ForceField& field, const Vector3& r);
Vector3 ZonalAcceleration(const ForceField& field, const Vector3& r);
extended TwoCentrePotential(const ForceField& field, const Vector3& r);
Vector3 TwoCentreAcceleration(const ForceField& field, const Vector3& r);

} // namespace pramutik
