#pragma once
// Where a program finds the data file it reads by default (the gravity model
// jgm3.dat): in the current folder, else in the installed data folder beside
// the program.
#include <string>

namespace pramutik {

// DefaultDataFile: the file a program reads when the user names none.
// Given:
//   name  a plain file name, e.g. "jgm3.dat"
// Returned:
//   name itself when a file of that name is in the current folder; otherwise
//   DIR/name, DIR the installed data folder of the running program
//   (PROGRAM_FOLDER/../share/pramutik after `cmake --install`, PROGRAM_FOLDER
//   from /proc/self/exe), when that file exists; otherwise name (so that the
//   reader's error names the file the user was expected to give).
// Notes:
//   1. The batch program does not call this: it reads ./jgm3.dat alone.
//   2. The installed folder moves with the prefix: a tree installed with
//      --prefix P and then moved still finds its data.
std::string DefaultDataFile(const std::string& name);

// DataFileLabel: how a report names the data file a program read.
// Given:
//   path       the file as the program opened it
//   defaulted  true when the user named no file (DefaultDataFile chose it)
// Returned:
//   "ABSOLUTE_PATH (CRC-32 1a2b3c4d, N bytes)", control characters of the path
//   as '?'; when defaulted, "; the installed one" or, for the current folder's
//   file, "; the current folder's NAME, read before the installed one" before
//   the closing parenthesis.
//   A file that cannot be read: its path and "(not readable)".
// Notes: reads the whole file for its CRC-32 (checksum.hpp): some 2 ms for
//   the shipped model.
std::string DataFileLabel(const std::string& path, bool defaulted);

// InstalledDataFolder: the installed data folder of the running program
// (without a trailing slash), whether or not it exists; empty when the
// program's own path cannot be read.
std::string InstalledDataFolder();

} // namespace pramutik
