/*
 * Makes uniquely named folders under the system's temporary folder; those for single cases sit
 * inside one per-process folder and go with it at normal exit.
 */
#include "tests/support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace pramutik {

namespace {

std::string MakeFolder(const std::string& parent, const std::string& stem) {
    std::string pattern = parent + "/" + stem + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so on success pattern holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder " << pattern;
        return "";
    }
    return pattern;
}

std::string SystemTemporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

} // namespace

TemporaryFolder::TemporaryFolder(const std::string& stem)
    : path(MakeFolder(SystemTemporaryFolder(), stem)), owner(::getpid()) {}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // A forked child inherits a copy of this object; the pid check keeps its exit from deleting
    // the parent's folder.
    if (!path.empty() && ::getpid() == owner) std::filesystem::remove_all(path, ignored);
}

std::string NewTemporaryFolder() {
    static const TemporaryFolder process("pramutik-test");
    return MakeFolder(process.path, "case");
}

} // namespace pramutik
