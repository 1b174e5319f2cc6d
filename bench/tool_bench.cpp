// Times quorvane-tool as a whole process: `generate` of 20 documents (20 projects, the medium benchmark template) in
// one run, per document, beside the same 20 documents made by the engine in-process and by the bare minimum; and
// the start-up to exit of `list`.
//
// Usage: tool_bench [repetitions]   (default 5; the median is reported)

#include "bench_documents.h"
#include "generation/document_generation.h"
#include "projects/project_store.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; run_tool passes it on so that the child
// gets the same environment.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// One constant sets the number of projects in the store, the loops of both in-process variants and
// the divisor of the averages. These must agree for the per-document figures to be comparable.
constexpr int kDocuments = 20;

// Throws when the stream has failed, whether at opening or at writing, so a benchmark does not go
// on without its input.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Runs the tool with its standard output thrown away; throws unless it exits with 0.
void run_tool(const std::vector<std::string>& args) {
    // posix_spawn wants pointers to mutable characters, so the arguments are copied first.
    // `program` and `copies` own that text and must stay unchanged until the spawn, since argv
    // only points into them.
    std::vector<char*> argv;
    std::string program = QUORVANE_TOOL_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    // The null pointer marks the end of the argument list for the child.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected, in the child alone; standard error is still inherited,
    // so the tool's error messages stay visible.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // posix_spawn returns the error number itself, and it takes the program as a path without
    // searching PATH.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start quorvane-tool");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting here makes the call last until the child has exited, so timing run_tool covers the
    // process from start to end.
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so that is tested first; a child
    // killed by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("quorvane-tool failed");
}

// Makes the documents with one request object, of which only the project id and name change
// between rounds. Diagnostic text collects in a string stream, and the first failed document ends
// the benchmark by an exception.
void engine_documents(const fs::path& template_path, const fs::path& out) {
    generation::GenerationRequest request;
    request.template_name = template_path.filename().string();
    request.template_path = template_path;
    request.save_path = out.string();
    request.variables = bench::variables();
    request.cli_mode = true;
    std::ostringstream sink;
    for (int i = 0; i < kDocuments; ++i) {
        request.project_id = "P" + std::to_string(i);
        request.project_name = "项目" + std::to_string(i);
        if (!generation::generate_document(request, sink, [] { return std::time(nullptr); }).first)
            throw std::runtime_error("engine failed");
    }
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = bench::make_temporary_folder("quorvane-tool-bench");
    const fs::path data = dir / "data";
    fs::create_directories(data / "templates");
    // The file name has to stay equal to the template name given to the tool's `generate` command
    // below.
    const bench::Template t = bench::make_template(data / "templates" / "medium.docx", 50);
    // The save path lies inside the temporary folder, so the tool's documents end up where each
    // round can delete them.
    write_file(data / "config.json",
               jsonstore::dump_store_json(
                   {{"save_path", (dir / "out").string()}, {"template_dir", (data / "templates").string()}}, 4));
    ordered_json projects = ordered_json::object();
    ordered_json variables = ordered_json::object();
    for (const auto& [name, value] : bench::variables())
        variables[name] = value;
    // Ids P0 to P19 and their names follow the same pattern as in engine_documents, so both
    // produce documents for the same projects with the same variables.
    for (int i = 0; i < kDocuments; ++i) {
        const std::string id = "P" + std::to_string(i);
        projects[id] =
            projects::make_project_record(id, "项目" + std::to_string(i), "", "", "2026-12-14 09:00:00", variables);
    }
    write_file(data / "projects.json", jsonstore::dump_store_json(projects, 2));

    std::vector<double> tool, engine, bare, list;
    for (int r = 0; r < repetitions; ++r) {
        // The folder is made anew in each round, outside the timed call, because the end of the
        // round deletes it.
        fs::create_directories(dir / "bare");
        // The three variants run one after the other within a round, so a slow spell of the
        // machine touches all of them rather than one.
        tool.push_back(bench::seconds([&] {
            run_tool({"--data", data.string(), "generate", "--all-projects", "medium.docx"});
        }));
        engine.push_back(bench::seconds([&] { engine_documents(t.path, dir / "engine"); }));
        bare.push_back(bench::seconds([&] {
            for (int i = 0; i < kDocuments; ++i)
                bench::bare_minimum(t.path, dir / "bare");
        }));
        // Clearing the outputs lets each round start without documents from the last one.
        for (const char* folder : {"out", "engine", "bare"})
            fs::remove_all(dir / folder);
        // A start-up is short, so it is sampled ten times a round: the default 5 repetitions give
        // 50 times.
        for (int i = 0; i < 10; ++i)
            list.push_back(bench::seconds([&] { run_tool({"--data", data.string(), "list"}); }));
    }
    // Each sample covers the whole batch, so a median of 0.5 s becomes 0.5 * 1000 / 20 = 25 ms per
    // document. The `list` figure is per run and is not divided.
    const double tool_ms = bench::median(tool) * 1000 / kDocuments;
    const double engine_ms = bench::median(engine) * 1000 / kDocuments;
    const double bare_ms = bench::median(bare) * 1000 / kDocuments;
    std::printf("generate of %d documents from the medium template (%.0f KiB of XML), per document:\n", kDocuments,
                static_cast<double>(t.xml_bytes) / 1024);
    std::printf("  quorvane-tool (whole process) %7.2f ms\n  engine in-process             %7.2f ms\n"
                "  bare minimum                  %7.2f ms\n  tool / bare                   %7.2f\n",
                tool_ms, engine_ms, bare_ms, tool_ms / bare_ms);
    std::printf("quorvane-tool list, start-up to exit (median of %zu): %.2f ms\n", list.size(),
                bench::median(list) * 1000);
    fs::remove_all(dir);
    return 0;
}
