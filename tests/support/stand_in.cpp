/*
 * Writes a shell script from a body without its "#!" line and lets only the owner run it.
 */
#include "support/stand_in.h"

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path write_script(const fs::path& path, const std::string& body) {
    write_text(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return path;
}

} // namespace testing_support
