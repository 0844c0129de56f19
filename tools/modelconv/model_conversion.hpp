#pragma once
// modelconv: converts a spherical-harmonic gravity-field model into the model
// file of the batch program.
//
//     modelconv INPUT OUTPUT
//
// INPUT is a GMAT ".cof" file (recognised by its first record, COMMENT or
// POTFIELD) or an ICGEM ".gfc" file (anything else; its header must end with
// end_of_head). OUTPUT receives, with CR LF line ends:
//
//     lines 1, 2   description
//     line 3       the reference radius in m, then a description
//     line 4       GM in m^3/s^2, then a description
//     lines 5 - 9  description
//     line 10 on   "n m C S": the fully normalised coefficients times 1e6, the
//                  zonal lines (m = 0) first by degree, then the others in the
//                  order of the input.
//
// Numbers are carried over as decimal text: the factor 1e6 shifts the decimal
// exponent of the text, so no coefficient passes through binary arithmetic and
// the model file holds exactly the published digits. The output never uses a
// "D" exponent; the batch program does not accept it.
//
// Degree 0 (the central term, normalised value 1, whose strength is GM) is left
// out: the batch program has no place for it. Every other line is written, also
// degrees above 70, which the batch program skips; degree and order stay apart
// by at least one blank whatever their width.
//
// The description lines hold no control characters (codes below 32 and 127 are
// written as '?'): a CR, LF or end mark (code 26) in a model or file name would
// split a line or end the file for the batch readers.
//
// Malformed input: a message "modelconv: FILE:LINE: what" on standard error,
// no output file, exit status 1. Wrong usage: exit status 2.
#include <string>

namespace pramutik {

// A fault of the input text: the 1-based line (one past the last line for a
// fault found at the end) and what is wrong.
struct ModelInputError {
    int line;
    std::string message;
};

// Given:   text        the whole input file (.cof or .gfc, LF or CR LF lines)
//          sourceName  the input's file name without its folder, shown in the
//                      description and taken as the model name when the input
//                      names none
// Returned: the text of the model file (CR LF lines).
// Notes:   throws ModelInputError for malformed input; nothing else is thrown
//          but std::bad_alloc.
std::string ConvertModel(const std::string& text, const std::string& sourceName);

} // namespace pramutik
