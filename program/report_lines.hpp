#pragma once
// Lines that more than one experiment writes to the protocol.
#include "program/text_output.hpp"

namespace pramutik {

// Three blanks and "day", then each column title preceded by sixteen blanks, so
// that the titles end where the 6-character time column and the three
// 22-character number columns end.
inline void WriteResidualHeading(TextSink& protocol) {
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

// An empty line, then "variant" and the variant number in four characters.
inline void WriteVariantHeading(TextSink& protocol, int v) {
    WriteLineEnd(protocol);
    WriteText(protocol, "variant");
    WriteInt(protocol, v, 4);
    WriteLineEnd(protocol);
}

} // namespace pramutik
