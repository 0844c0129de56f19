#pragma once
// The pramutik orbit library: every public header. The intermediate orbit of an
// Earth satellite, the exact solution of the generalized problem of two fixed
// centres whose c and sigma come from J2 and J3 of a gravity model, computed in
// 80-bit extended precision (long double on x86-64).
//
//   GravityModel model = pramutik::ReadGravityModel("jgm3.dat");
//   pramutik::EulerAngles angles;
//   pramutik::EulerOrbit orbit = pramutik::OrbitOfState(model, {r, v}, angles);
//   pramutik::StateVector later = pramutik::StateAfter(orbit, angles, 86400.0L);
//
// Every call that can fail throws pramutik::Error (pramutik/base/error.hpp).
#include "pramutik/base/error.hpp"
#include "pramutik/base/extended.hpp"
#include "pramutik/base/number_text.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/fast_state.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/corrections/zonal_correction.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/harmonic_field.hpp"
#include "pramutik/model/two_centre.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/orbit/kepler.hpp"
