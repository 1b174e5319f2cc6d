#pragma once

#include "support/scoped_variable.h"

#include <filesystem>
#include <string>

namespace testing_support {

// Writes an executable shell script at `path` (creating missing folders) and returns the path.
std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body);

// Sets PATH for the lifetime of the object, so stand-in programs are found instead of the real ones.
class ScopedPath : public ScopedVariable {
public:
    explicit ScopedPath(const std::string& value) : ScopedVariable("PATH", value) {}
};

} // namespace testing_support
