// The file behind a name: symbolic links are followed one by one, since a
// link whose target does not exist yet is left alone by weakly_canonical, and
// that is the case of an output that is about to be created through the link.
#include "pramutik/output/file_names.hpp"

#include <sys/stat.h>
#include <system_error>

namespace pramutik {

namespace fs = std::filesystem;

fs::path ResolvedPath(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec) return name;
    for (int links = 0; links < 40; ++links) {
        const fs::file_status status = fs::symlink_status(p, ec);
        if (ec || !fs::is_symlink(status)) break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : resolved;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ResolvedPath(a) == ResolvedPath(b);
}

} // namespace pramutik
