#pragma once
// What the tools' output names stand for: the file behind a name (through
// "./", "..", symbolic links, a link to a file not yet made), and whether two
// names are the same file, so that no output is written over an input or over
// another output.
#include <filesystem>
#include <string>

namespace pramutik {

// Given: a file name, relative to the working folder or absolute.
// Returned: the absolute path of the file it stands for: every symbolic link
// of its last part followed (also one pointing at a file that does not exist
// yet), the folders that exist resolved, "." and ".." taken out.
// Notes: a chain of more than 40 links stops at the 40th; the name is returned
// made absolute when the folders cannot be resolved.
std::filesystem::path ResolvedPath(const std::string& name);

// Given: two file names. Returned: true when both name the same file: the same
// device and inode when both exist, else the same resolved path (ResolvedPath).
bool SameFile(const std::string& a, const std::string& b);

} // namespace pramutik
