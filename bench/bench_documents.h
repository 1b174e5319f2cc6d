#pragma once

// The benchmark documents and the bare minimum that any engine must do on them, shared by the benchmark programs.

#include "generation/variable_map.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A generated benchmark template.
struct Template {
    std::filesystem::path path;
    std::size_t xml_bytes = 0; // main part plus headers and footers, uncompressed
};

// Writes a template of about `pages` pages: Chinese and Latin text, a table every second page, a section break every
// ten pages with rotating default headers and footers, a stored picture, and one paragraph in ten holding one of 20
// placeholders (a fifth of those split over two runs).
Template make_template(const std::filesystem::path& path, int pages);

// The 20 variables whose names the templates hold.
generation::VariableMap variables();

// Open the zip, inflate and parse the main part and the header and footer parts, replace inside each w:t, serialise,
// deflate at zlib's default level and write the zip into `out_folder`, copying every other entry raw.
void bare_minimum(const std::filesystem::path& template_path, const std::filesystem::path& out_folder);

// A new empty folder "{prefix}-XXXXXX" under $TMPDIR (or /tmp). Throws std::runtime_error.
std::filesystem::path make_temporary_folder(const std::string& prefix);

// Wall-clock seconds that `work` takes.
double seconds(const std::function<void()>& work);

double median(std::vector<double> v);

// Peak resident memory added by one run of `work`, measured in a child process, in KiB; -1 when it cannot be.
long peak_kib(const std::function<void()>& work);

} // namespace bench
