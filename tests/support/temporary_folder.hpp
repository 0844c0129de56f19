#pragma once
// Folders for the files a test writes, in the system's temporary folder ($TMPDIR,
// else /tmp), removed with everything in them: a TemporaryFolder when it goes out
// of scope, the folders of NewTemporaryFolder when the test process ends (also
// after a failed assertion, which returns from the test body). Only the process
// that made a folder removes it: a death test's child leaves it to its parent.
#include <sys/types.h>

#include <string>

namespace pramutik {

struct TemporaryFolder {
    std::string path; // absolute; empty if it could not be made (a failure is reported)
    pid_t owner;      // the process that made it

    explicit TemporaryFolder(const std::string& stem = "pramutik");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A new empty folder inside the test process's own temporary folder; its path.
std::string NewTemporaryFolder();

} // namespace pramutik
