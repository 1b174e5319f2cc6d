#include "support/stand_in.h"

#include "support/temp_dir.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace testing_support {

fs::path write_script(const fs::path& path, const std::string& body) {
    write_text(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return path;
}

ScopedPath::ScopedPath(const std::string& value) {
    if (const char* old = std::getenv("PATH")) {
        old_ = old;
        had_old_ = true;
    }
    ::setenv("PATH", value.c_str(), 1);
}

ScopedPath::~ScopedPath() {
    if (had_old_)
        ::setenv("PATH", old_.c_str(), 1);
    else
        ::unsetenv("PATH");
}

} // namespace testing_support
