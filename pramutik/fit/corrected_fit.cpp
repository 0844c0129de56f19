/*
 * Gives the fit a second orbit builder for its Jacobian, made from the corrections passed in; the
 * other settings pass through unchanged.
 */
#include "pramutik/fit/corrected_fit.hpp"

namespace pramutik {

FitSettings WithFastJacobian(FitSettings fit, const GravityModel& model, CorrectionSettings corrections) {
    if (corrections.corrections == Corrections::zonalTesseral) corrections.corrections = Corrections::zonal;
    corrections.precision = Precision::fast;
    fit.jacobianBuild = CorrectedOrbitBuilder(model, corrections);
    fit.jacobianPrecision = Precision::fast;
    return fit;
}

} // namespace pramutik
