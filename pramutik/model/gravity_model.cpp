// Reading the gravity-field model file.
//
// The file is a text file of numbers read with the system's readers:
//   lines 1, 2   free text
//   line 3       the equatorial radius R in m, first on the line
//   line 4       the geocentric gravitational constant GM in m^3/s^2, first on the line
//   lines 5 - 9  free text
//   line 10 on   coefficient lines "n m Cbar Sbar": the fully normalised coefficients
//                times 1e6, all zonal lines (m = 0) first, then the tesseral and
//                sectorial ones in any order.
//
// Unnormalisation: C_nm = Cbar_nm * sqrt((2 - delta_m0)(2n + 1)(n - m)!/(n + m)!),
// and J_n = -C_n0, so that J2 is positive for the oblate Earth. Every product is
// formed in the order written below: the printed model report and the orbit
// constants depend on it to the last bit.
//
// Degrees and orders are compared against the limits as they are read, before
// they are stored in the 8-bit fields: a degree of 258 is a degree above 70, not
// a second J2 (its low 8 bits would be 2).
#include "pramutik/model/gravity_model.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/base/text_input.hpp"
#include "pramutik/model/two_centre.hpp"

namespace pramutik {

namespace {

constexpr int HeaderLines = 9; // lines before the first coefficient line

void SkipLines(TextFile& file, int count) {
    for (int i = 0; i < count; ++i) SkipLine(file);
}

[[noreturn]] void ThrowLayout(const TextFile& file, int line, const std::string& what) {
    throw Error(ErrorCode::MalformedFile, what, file.name, line);
}

// A degree or an order below zero is no degree at all: the line is outside the
// layout of the file.
void CheckNotNegative(const TextFile& file, int line, std::int32_t n, std::int32_t m) {
    if (n < 0 || m < 0)
        ThrowLayout(file, line,
                    "negative degree or order " + std::to_string(n) + " " + std::to_string(m));
}

// (n - m)!/(n + m)! as a running quotient, each divisor (n - m) + k an exact
// integer; m <= n keeps every divisor at 1 or more. For n = m = 70 the result
// is 1/140!, about 1e-241, far inside the extended range.
extended FactorRatio(int n, int m) {
    extended f = 1;
    for (int k = 1; k <= 2 * m; ++k) f = f / static_cast<extended>((n - m) + k);
    return f;
}

// The unnormalisation factor sqrt((2 - delta_m0)(2n + 1)(n - m)!/(n + m)!).
extended UnnormalisationFactor(int n, int m) {
    if (m == 0) return std::sqrt(static_cast<extended>(2 * n + 1));
    return std::sqrt(static_cast<extended>((2 * n + 1) * 2) * FactorRatio(n, m));
}

} // namespace

void ReadModelConstants(const std::string& fileName, GravityModel& model) {
    TextFile file;
    OpenForReading(file, fileName);
    SkipLines(file, 2);
    extended radius = ReadReal(file); // m
    SkipLine(file);
    extended gm = ReadReal(file); // m^3/s^2
    SkipLine(file);
    model.mu = gm * 1e-9L;       // km^3/s^2
    model.re = radius * 0.001L;  // km
    CloseFile(file);
}

// The zonal section is the run of lines with m = 0 from line 10 on; the first
// line with m > 0 ends it.
//
// Choices where the layout leaves the reader without an answer:
// - A zonal degree above 70 is skipped: the model is truncated at MaxDegree, as
//   the tesseral reader truncates it. Degree 0 (the central term, whose
//   normalised coefficient is 1 and whose strength is GM) is skipped too: J has
//   no slot for it and nothing in the system uses it.
// - A negative degree or order is a malformed file.
// - The end of the file (or the end mark) also ends the zonal section: a model
//   of zonal harmonics only is a model too. Without this end the loop would
//   read zeros for ever.
void ReadZonalHarmonics(const std::string& fileName, GravityModel& model) {
    TextFile file;
    OpenForReading(file, fileName);
    for (int n = 1; n <= MaxDegree; ++n) model.J[n] = 0;
    SkipLines(file, HeaderLines);
    for (;;) {
        if (AtEnd(file)) break;
        std::int32_t n = ReadInt(file);
        const int line = file.line; // the line of the degree
        std::int32_t m = ReadInt(file);
        extended x = ReadReal(file);
        SkipLine(file);
        CheckNotNegative(file, line, n, m);
        if (m != 0) break;
        if (n < 1 || n > MaxDegree) continue;
        // J_n = -Cbar_n0 * 1e-6 * sqrt(2n + 1)
        model.J[n] = x * (std::sqrt(static_cast<extended>(2 * n + 1)) * -1e-6L);
    }
    CloseFile(file);
}

// Every coefficient line from line 10 on whose degree and order are at most 70
// goes into the table in file order from entry 1, the zonal lines included.
//
// Choices where the layout leaves the reader without an answer:
// - A negative degree or order, or an order above the degree (no factor ratio
//   exists: (n - m)!/(n + m)! would divide by zero) is a malformed file (MalformedFile).
// - A counted line beyond entry 2701 is a malformed file rather than
//   being dropped: a complete 70 x 70 model has 2556 pairs (n, m) at most, so
//   such a file repeats lines and is not a model file of this layout.
void ReadTesseralHarmonics(const std::string& fileName, GravityModel& model) {
    if (model.tesseralLoaded) return;
    model.tesseral.assign(MaxTesseralTerms + 1, TesseralTerm{});
    TextFile file;
    OpenForReading(file, fileName);
    SkipLines(file, HeaderLines);
    int count = 0;
    while (!AtEnd(file)) {
        std::int32_t n = ReadInt(file);
        const int line = file.line; // the line of the degree
        std::int32_t m = ReadInt(file);
        extended cBar = ReadReal(file);
        extended sBar = ReadReal(file);
        SkipLine(file);
        CheckNotNegative(file, line, n, m);
        if (n > MaxDegree || m > MaxDegree) continue;
        if (m > n)
            ThrowLayout(file, line,
                        "order " + std::to_string(m) + " above degree " + std::to_string(n));
        if (count == MaxTesseralTerms)
            ThrowLayout(file, line, "more than " + std::to_string(MaxTesseralTerms) +
                                        " coefficient lines of degree and order up to 70");
        count = count + 1;
        extended N = UnnormalisationFactor(n, m);
        TesseralTerm& term = model.tesseral[count];
        term.n = static_cast<std::uint8_t>(n);
        term.m = static_cast<std::uint8_t>(m);
        term.C = (N * 1e-6L) * cBar;
        term.S = (N * 1e-6L) * sBar;
    }
    CloseFile(file);
    model.tesseralLoaded = true;
}

GravityModel ReadGravityModel(const std::string& fileName) {
    GravityModel model;
    ReadModelConstants(fileName, model);
    if (!(model.re > 0 && std::isfinite(model.re)))
        throw Error(ErrorCode::MalformedFile, "the equatorial radius is not a positive number", fileName, 3);
    if (!(model.mu > 0 && std::isfinite(model.mu)))
        throw Error(ErrorCode::MalformedFile, "GM is not a positive number", fileName, 4);
    ReadZonalHarmonics(fileName, model);
    SolveTwoCentreParameters(model);
    ReadTesseralHarmonics(fileName, model);
    return model;
}

} // namespace pramutik
