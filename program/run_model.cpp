#include "program/run_model.hpp"

namespace pramutik {

GravityModel gravityModel;
extended keplerMu = 398600.448L;
extended keplerRe = 6378.14L;

} // namespace pramutik
