#pragma once

#include <filesystem>

namespace testing_support {

// Copies the built quorvane program into `dir` (its application directory) and returns the copy's path. Test
// programs that call it link the quorvane_binary library, which builds the program before them.
std::filesystem::path install_binary(const std::filesystem::path& dir);

} // namespace testing_support
