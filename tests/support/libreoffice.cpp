/*
 * Runs outside programs through the shell and takes exit status 0 as success. A conversion leaves
 * its files in `out` and its messages in soffice.log under `home`, where a test can read them
 * after a failure.
 */
#include "support/libreoffice.h"

#include "support/temp_dir.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace testing_support {

bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool libreoffice_convert(const std::vector<fs::path>& files, const std::string& format, const fs::path& out,
                         const fs::path& home) {
    // The profile lies under `home`, so the user's own LibreOffice settings play no part.
    std::string command = "cd '" + home.string() + "' && HOME='" + home.string() +
                          "' timeout 180 soffice -env:UserInstallation=file://" + (home / "profile").string() +
                          " --headless --norestore --convert-to " + format + " --outdir '" + out.string() + "'";
    for (const auto& f : files)
        command += " '" + f.string() + "'";
    command += " >'" + (home / "soffice.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string converted(const fs::path& out, const fs::path& source, const std::string& extension) {
    // Only the last ending is exchanged: book.xlsx with ".csv" gives book.csv.
    const fs::path path = out / (source.stem().string() + extension);
    return fs::exists(path) ? read_text(path) : std::string();
}

} // namespace testing_support
