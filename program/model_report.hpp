#pragma once
#include <string>

#include "pramutik/model/gravity_model.hpp"

namespace pramutik {

// Lists the model in the protocol and, shorter, on the console.
void WriteModelReport(const std::string& fileName, const GravityModel& model);

} // namespace pramutik
