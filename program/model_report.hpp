#pragma once
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "program/text_output.hpp"

namespace pramutik {

// Lists the model in the protocol and, shorter, on the console.
void WriteModelReport(TextSink& protocol, TextSink& console, const std::string& fileName,
                      const GravityModel& model);

} // namespace pramutik
