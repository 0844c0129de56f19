// The model report: constants, c and sigma, the zonal harmonics J2 to J16 of
// the model beside those of the two-centre potential, and the tesseral and
// sectorial coefficients of degree and order 1 to 10, all scaled by 1e6. The
// console gets the same without the constants and the two-centre column, and
// with 15 instead of 18 decimals for the coefficients.
#include "program/model_report.hpp"

#include <cstddef>

#include "program/text_output.hpp"

namespace pramutik {

namespace {

constexpr int ListedZonalDegree = 16;
constexpr int ListedDegree = 10;

void WriteConstants(TextSink& protocol, const std::string& fileName, const GravityModel& model) {
    WriteText(protocol, "model from the file  ");
    WriteText(protocol, fileName);
    WriteLineEnd(protocol);
    WriteRealLine(protocol, "geocentric gravitational constant", model.mu, 15, 5, "  km**3/s**2");
    WriteRealLine(protocol, "   equatorial radius of the Earth", model.re, 15, 5, "  km");
    WriteRealLine(protocol, "parametr     c", model.c, 25, 18, "  km");
    WriteRealLine(protocol, "parametr sigma", model.sigma, 25, 18);
}

void WriteZonalHeading(TextSink& out) {
    WriteText(out, "coefficients for zonal harmonics");
    WriteLineEnd(out);
    WriteChar(out, ' ', 9);
    WriteChar(out, 'n');
    WriteChar(out, ' ', 10);
    WriteText(out, "1e6*Jn");
    WriteLineEnd(out);
}

void WriteZonalHarmonics(TextSink& protocol, TextSink& console, const GravityModel& model) {
    for (int k = 2; k <= ListedZonalDegree; ++k) {
        WriteInt(console, k, 10);
        WriteReal(console, model.J[k] * 1e6L, 20, 10);
        WriteLineEnd(console);
        WriteInt(protocol, k, 10);
        WriteReal(protocol, model.J[k] * 1e6L, 20, 10);
        WriteReal(protocol, model.twoCentreJ[k] * 1e6L, 30, 18);
        WriteLineEnd(protocol);
    }
}

void WriteTesseralHeading(TextSink& out, int gap) {
    WriteText(out, "coefficients for tesseral and sectorial harmonics");
    WriteLineEnd(out);
    WriteText(out, "    n    m");
    WriteChar(out, ' ', gap);
    WriteText(out, "1e6*Cnm   ");
    WriteChar(out, ' ', gap);
    WriteText(out, "1e6*Snm");
    WriteLineEnd(out);
}

void WriteTerm(TextSink& out, const TesseralTerm& term, int decimals) {
    WriteInt(out, term.n, 5);
    WriteInt(out, term.m, 5);
    WriteReal(out, term.C * 1e6L, 30, decimals);
    WriteReal(out, term.S * 1e6L, 30, decimals);
    WriteLineEnd(out);
}

// Entries 2 to 2701 in table order, that is in the order of the lines of the
// model file; entry 1 holds the first (zonal) line and is not examined.
void WriteTesseralHarmonics(TextSink& protocol, TextSink& console, const GravityModel& model) {
    for (std::size_t i = 2; i < model.tesseral.size(); ++i) {
        const TesseralTerm& term = model.tesseral[i];
        if (term.n < 1 || term.n > ListedDegree || term.m < 1 || term.m > ListedDegree) continue;
        WriteTerm(console, term, 15);
        WriteTerm(protocol, term, 25);
    }
}

} // namespace

void WriteModelReport(TextSink& protocol, TextSink& console, const std::string& fileName,
                      const GravityModel& model) {
    WriteConstants(protocol, fileName, model);
    WriteZonalHeading(console);
    WriteZonalHeading(protocol);
    WriteZonalHarmonics(protocol, console, model);
    WriteTesseralHeading(console, 10);
    WriteTesseralHeading(protocol, 20);
    WriteTesseralHarmonics(protocol, console, model);
}

} // namespace pramutik
