#pragma once
// The heading of the residual tables of the second and third experiments.
#include "driver/text_output.hpp"

// Three blanks and "day", then each column title preceded by sixteen blanks, so
// that the titles end where the 6-character time column and the three
// 22-character number columns end.
inline void WriteResidualHeading() {
    WriteChar(protocol, ' ', 3);
    WriteText(protocol, "day");
    WriteChar(protocol, ' ', 16);
    WriteText(protocol, "dx  km");
    WriteChar(protocol, ' ', 16);
    WriteText(protocol, "dy  km");
    WriteChar(protocol, ' ', 16);
    WriteText(protocol, "dz  km");
    WriteLineEnd(protocol);
}
