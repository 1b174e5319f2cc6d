#include "support/program_binary.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path install_binary(const fs::path& dir) {
    const fs::path target = dir / "quorvane";
    fs::copy_file(QUORVANE_BINARY, target, fs::copy_options::overwrite_existing);
    return target;
}

} // namespace testing_support
