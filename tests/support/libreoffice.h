#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// True when a program of that name is on the PATH.
bool have_tool(const std::string& name);

// Converts `files` with LibreOffice headless into the folder `out` in `format` ("pdf", "txt:Text", "fodt" ...), with
// `home` as its home and profile folder; false when soffice fails or takes longer than three minutes.
bool libreoffice_convert(const std::vector<std::filesystem::path>& files, const std::string& format,
                         const std::filesystem::path& out, const std::filesystem::path& home);

// The content of the file that converting `source` into `out` made with `extension`; empty when there is none.
std::string converted(const std::filesystem::path& out, const std::filesystem::path& source,
                      const std::string& extension);

} // namespace testing_support
