// Times a batch from the medium benchmark template: per document, the core's document run (app::run_documents)
// against a plain loop over the core's generation, without PDF copies; then the PDF copies of the batch made by one
// LibreOffice process against the processes the machine gets by default (its cores, at most 4).
//
// Usage: batch_bench [repetitions] [documents]   (defaults 5 and 40; the median of the repetitions is reported for
// the documents, the PDF copies are made once each way)

#include "app/document_generator.h"
#include "app/document_run.h"
#include "bench_documents.h"
#include "common/json_store.h"
#include "generation/pdf_export.h"
#include "projects/project_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed open also sets the stream's fail state, so this one test after the write covers an
    // unopened file too.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and max lifts that and negative values to 1. So the
    // medians have at least one entry and the divisions by `documents` below never divide by zero.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int documents = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    const fs::path dir = bench::make_temporary_folder("quorvane-batch-bench");
    const fs::path data = dir / "data";
    fs::create_directories(data / "templates");
    bench::make_template(data / "templates" / "medium.docx", 50);
    // Output goes to dir/out, beside the data folder. The loop below can therefore delete
    // everything that was generated without touching the template or the stores.
    write_file(data / "config.json",
               jsonstore::dump_store_json(
                   {{"save_path", (dir / "out").string()}, {"template_dir", (data / "templates").string()}}, 4));
    ordered_json table = ordered_json::object();
    ordered_json variables = ordered_json::object();
    for (const auto& [name, value] : bench::variables())
        variables[name] = value;
    std::vector<app::RunJob> jobs;
    for (int i = 0; i < documents; ++i) {
        const std::string id = "P" + std::to_string(i);
        // The record and the job carry the same id, which is how generation finds the project of a
        // job. The creation time is fixed, so the stored data does not depend on the clock.
        table[id] = projects::make_project_record(id, "项目" + std::to_string(i), "", "", "2026-12-14 09:00:00", variables);
        jobs.push_back({id, "项目" + std::to_string(i), "medium.docx"});
    }
    write_file(data / "projects.json", jsonstore::dump_store_json(table, 2));

    std::istringstream in;
    std::ostringstream sink;
    // Built after config.json and projects.json are on disk, because it works from that folder.
    // Its input is an empty stream and its output a string, which keeps terminal reads and writes
    // out of the timings.
    app::DocumentGenerator core(data.string(), in, sink, [] { return std::time(nullptr); },
                                app::DocumentGenerator::StoreAccess::ReadOnly);
    std::vector<double> run, loop;
    std::vector<std::string> made;
    for (int r = 0; r < repetitions; ++r) {
        // Both ways start without an output folder, so neither one meets files left by the other
        // or by the repetition before.
        fs::remove_all(dir / "out");
        // The first failed document throws, so a batch that stopped early never enters the median
        // as a fast one.
        loop.push_back(bench::seconds([&] {
            for (const app::RunJob& job : jobs)
                if (!core.generate_document_outcome(job.project_id, job.template_name, std::nullopt, false).result.first)
                    throw std::runtime_error("generation failed");
        }));
        fs::remove_all(dir / "out");
        app::RunTally tally;
        // `tally` is declared outside the lambda because its counts and paths are needed after the
        // timing ends.
        run.push_back(bench::seconds([&] { tally = app::run_documents(core, jobs, {}, {}); }));
        if (tally.succeeded != documents)
            throw std::runtime_error("the run failed");
        // The paths of the last repetition survive the loop. Its files do too, since the output
        // folder is cleared before a batch and not after it, and the PDF step converts exactly
        // these files.
        made = tally.made;
        sink.str("");
    }
    // Each entry is the time of a whole batch in seconds: a median of 2 s for 40 documents prints
    // as 50 ms per document. A run / loop ratio below 1 means that the document run was the faster
    // one.
    const double run_ms = bench::median(run) * 1000 / documents;
    const double loop_ms = bench::median(loop) * 1000 / documents;
    std::printf("batch of %d documents from the medium template, no PDF, per document (median of %d):\n"
                "  plain loop over generation    %7.2f ms\n  document run                  %7.2f ms\n"
                "  run / loop                    %7.2f\n",
                documents, repetitions, loop_ms, run_ms, run_ms / loop_ms);

    if (!generation::find_libreoffice()) {
        std::printf("no LibreOffice on the PATH: PDF copies not timed\n");
        return 0;
    }
    const std::vector<fs::path> paths(made.begin(), made.end());
    // Converts the whole batch with the given number of processes and returns the seconds. The
    // count of successes must equal the number of documents, otherwise the time would cover less
    // work than the one it is compared with.
    auto convert = [&](std::size_t processes) {
        generation::PdfExportOptions options;
        options.processes = processes;
        std::size_t ok = 0;
        const double s = bench::seconds([&] {
            for (const generation::PdfResult& r : generation::export_pdfs(paths, options))
                ok += r.ok;
        });
        if (ok != paths.size())
            throw std::runtime_error("some PDF copies failed");
        // Deletes the PDF copies next to the documents, outside the timed part, so the second
        // conversion starts from the same folders as the first. The error codes let a folder that
        // cannot be listed pass without an exception.
        for (const fs::path& p : paths) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
                if (e.path().extension() == ".pdf")
                    fs::remove(e.path(), ec);
        }
        return s;
    };
    const double one = convert(1);
    const double parallel = convert(generation::pdf_processes());
    std::printf("PDF copies of the %d documents:\n  one LibreOffice process       %7.1f s\n"
                "  %zu processes                   %7.1f s\n  parallel / one                %7.2f\n",
                documents, one, generation::pdf_processes(), parallel, parallel / one);
    // With an error code, a folder that cannot be removed does not turn a finished measurement
    // into a failure.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
