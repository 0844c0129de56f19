#pragma once
#include <string>

#include "model/gravity_model.hpp"

// Lists the model in the protocol and, shorter, on the console.
void WriteModelReport(const std::string& fileName, const GravityModel& model);
