// Times document generation on templates of about 2, 50 and 500 pages and measures its peak memory, beside the bare
// minimum that any engine must do on the same file: open the zip, inflate and parse the main part and the header and
// footer parts, replace inside each w:t, serialise, deflate at zlib's default level and write the zip, copying every
// other entry raw. The template check (generation::inspect_template) is timed beside generation on the same file.
//
// Usage: generation_bench [repetitions]   (default 5; the median time is reported)

#include "bench_documents.h"
#include "generation/document_generation.h"
#include "generation/template_inspection.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::bare_minimum;
using bench::median;
using bench::peak_kib;
using bench::seconds;
using bench::Template;
using bench::variables;

// Set by "--extended-fill": generation and the check fill the wider set of places.
bool g_extended_fill = false;

void engine(const fs::path& template_path, const fs::path& out_folder) {
    generation::GenerationRequest request;
    request.project_id = "P";
    request.template_name = template_path.filename().string();
    request.template_path = template_path;
    request.save_path = out_folder.string();
    request.project_name = "项目";
    request.variables = variables();
    request.cli_mode = true;
    request.extended_fill = g_extended_fill;
    std::ostringstream sink;
    const Result result = generation::generate_document(request, sink, [] { return std::time(nullptr); });
    if (!result.first)
        throw std::runtime_error(result.second);
}

void check(const fs::path& template_path) {
    const generation::InspectionReport report = generation::inspect_template(template_path, variables(), g_extended_fill);
    if (report.found() == 0)
        throw std::runtime_error("check found nothing");
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    g_extended_fill = argc > 2 && std::strcmp(argv[2], "--extended-fill") == 0;
    const fs::path dir = bench::make_temporary_folder("quorvane-bench");
    std::printf("%-8s %9s %9s %10s %10s %6s %10s %10s %7s %7s %9s %9s\n", "size", "file KiB", "XML KiB", "engine ms",
                "bare ms", "ratio", "engine KiB", "bare KiB", "eng/XML", "bare/XML", "check ms", "chk/eng");
    for (const auto& [label, pages] :
         std::vector<std::pair<const char*, int>>{{"small", 2}, {"medium", 50}, {"large", 500}}) {
        const Template t = bench::make_template(dir / (std::string(label) + ".docx"), pages);
        std::vector<double> engine_times, bare_times, check_times;
        for (int i = 0; i < repetitions; ++i) {
            const fs::path out = dir / ("out_" + std::to_string(i));
            fs::create_directories(out);
            // Alternate the order so neither side always runs with a warm cache.
            if (i % 2 == 0) {
                engine_times.push_back(seconds([&] { engine(t.path, out); }));
                bare_times.push_back(seconds([&] { bare_minimum(t.path, out); }));
            } else {
                bare_times.push_back(seconds([&] { bare_minimum(t.path, out); }));
                engine_times.push_back(seconds([&] { engine(t.path, out); }));
            }
            fs::remove_all(out);
        }
        fs::create_directories(dir / "mem");
        const long engine_kib = peak_kib([&] { engine(t.path, dir / "mem"); });
        const long bare_kib = peak_kib([&] { bare_minimum(t.path, dir / "mem"); });
        fs::remove_all(dir / "mem");
        // The check is timed last, so the memory figures above are measured as they always were.
        for (int i = 0; i < repetitions; ++i)
            check_times.push_back(seconds([&] { check(t.path); }));
        const double e = median(engine_times) * 1000, b = median(bare_times) * 1000, c = median(check_times) * 1000;
        const double xml_kib = static_cast<double>(t.xml_bytes) / 1024;
        std::printf("%-8s %9.0f %9.0f %10.1f %10.1f %6.2f %10ld %10ld %7.2f %7.2f %9.1f %9.2f\n", label,
                    static_cast<double>(fs::file_size(t.path)) / 1024, xml_kib, e, b, e / b, engine_kib, bare_kib,
                    engine_kib / xml_kib, bare_kib / xml_kib, c, c / e);
    }
    fs::remove_all(dir);
    return 0;
}
