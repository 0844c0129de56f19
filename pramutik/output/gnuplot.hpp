#pragma once
// Drawing with gnuplot for the tools: text constants that gnuplot cannot
// evaluate, running it on a script (no shell), and the checks of the PNG it
// wrote. The functions are thread-safe; each run has its own scratch folder.
#include <string>

#include "pramutik/output/output_files.hpp"

namespace pramutik {

// Width and height of a PNG file from its IHDR chunk; false when the file is
// no PNG.
bool PngSize(const std::string& file, int& width, int& height);

// True when the file is a whole PNG: the signature, IHDR first, every chunk's
// length within the file and its CRC right, IEND last and nothing after it.
// A PNG cut by a full disk fails here while PngSize still reads its size.
bool PngComplete(const std::string& file);

// Given: the name a PNG is to be written under. Returned: empty when its last
// part ends in ".png" (any case) or has no extension (a device or a pipe such
// as /dev/stdout); otherwise why it is refused: a plot named x.jpg or x.pdf
// would be a PNG under a name that says otherwise.
std::string PngNameProblem(const std::string& name);

// A gnuplot string constant that gnuplot takes as it stands: runs of
// characters in single quotes (where gnuplot substitutes no `command`, no
// @macro and no escape), each line end and each single quote a double-quoted
// constant of its own ("\n", "'"), joined by '.', the whole in parentheses
// when there is more than one piece. Other control characters become '?'.
// Safe for any text from an input or a file name, in any place of a script
// where a string stands (set output, title, plot file names).
std::string Quoted(const std::string& text);

// Runs gnuplot on a script file, its messages into the file `log`; returns its
// exit status (128 + N when signal N ended it), -1 when it cannot be run.
int RunGnuplot(const std::string& script, const std::string& log);

// Runs the gnuplot script `gp` (kept in the scratch folder) that writes the PNG
// `file`; throws OutputError when gnuplot is missing or fails (with its
// messages) or the file is no whole PNG of width x height px (PngComplete), and
// then removes it when it is a regular file.
void DrawWithGnuplot(const ScratchFolder& scratch, const std::string& gp, const std::string& file, int width,
                     int height);

} // namespace pramutik
