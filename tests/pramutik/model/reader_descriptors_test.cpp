// The model readers used as a library, many times in one process: a reader
// that throws on a malformed file closes it first.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "tests/pramutik/model/model_files.hpp"

namespace pramutik {

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) ++count;
        ::closedir(dir);
    }
    return count;
}

} // namespace

TEST(ModelReaders, MalformedFileLeavesNoDescriptorOpen) {
    const std::string path = WriteModelFile("leak.dat", {"2 0 -484.165x 0.0"});
    const int before = OpenDescriptors();
    for (int k = 0; k < 50; ++k) {
        GravityModel model;
        ReadModelConstants(path, model);
        EXPECT_THROW(ReadZonalHarmonics(path, model), Error);
        EXPECT_THROW(ReadTesseralHarmonics(path, model), Error);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace pramutik
