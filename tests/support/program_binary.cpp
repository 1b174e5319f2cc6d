/*
 * Puts a copy of the built program into a folder the caller chose, replacing an older copy, and
 * hands back where it went.
 */
#include "support/program_binary.h"

#include "common/file_util.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path install_binary(const fs::path& dir) {
#ifdef _WIN32
    const fs::path target = dir / "quorvane.exe";
#else
    const fs::path target = dir / "quorvane";
#endif
    fs::copy_file(fileutil::path_from_utf8(QUORVANE_BINARY), target, fs::copy_options::overwrite_existing);
    return target;
}

} // namespace testing_support
