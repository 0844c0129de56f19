#pragma once
// The records of a numerical integration in the model's field, made in memory
// as integrate makes its results file: its options read by the library's own
// reader, the same field, initial state, propagator and output steps
// (IntegrateOutputSteps), without the file between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pramutik/integration/integration_options.hpp"
#include "pramutik/integration/propagation.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik {

struct Record {
    extended t;
    Vector3 r, v;
};

// Given: integrate's options (--model, --field, --degree, --days, --step,
// --orbit, --kepler, ...). Returned: the records from the start on, every
// output step; a failure of the test for options that integrate refuses or an
// integration that stops.
inline std::vector<Record> IntegratedRecords(const std::vector<std::string>& args) {
    std::vector<Record> records;
    IntegrationOptions o;
    std::string message;
    if (!ParseIntegrationOptions(args, o, message)) {
        ADD_FAILURE() << message;
        return records;
    }
    // The model as integrate reads it for the field.
    GravityModel model;
    ReadModelConstants(o.modelFile, model);
    ReadZonalHarmonics(o.modelFile, model);
    if (o.field == FieldKind::TwoCentre) SolveTwoCentreParameters(model);
    if (o.field == FieldKind::Full) ReadTesseralHarmonics(o.modelFile, model);
    const ForceField field = MakeField(o, model);
    Vector3 r, v;
    std::string initial;
    if (!MakeInitialState(o, model, r, v, initial, message)) {
        ADD_FAILURE() << message;
        return records;
    }
    OutputRecords out;
    PropagationFailure failure;
    if (!IntegrateOutputSteps(field, o.integration, {r[0], r[1], r[2], v[0], v[1], v[2]}, o.startTime, o.step,
                              OutputSteps(o), out, failure)) {
        ADD_FAILURE() << "the integration stopped at t = " << static_cast<double>(failure.time)
                      << " s: " << failure.reason;
        return records;
    }
    for (std::size_t k = 0; k < out.t.size(); ++k) records.push_back({out.t[k], out.r[k], out.v[k]});
    return records;
}

} // namespace pramutik
