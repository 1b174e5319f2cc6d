/*
 * Lets a test place files before the application starts: construction prepares only the folder and
 * the streams, and start() then builds the core object on them with a fixed clock.
 */
#pragma once

#include "app/document_generator.h"
#include "support/temp_dir.h"

#include <memory>
#include <sstream>

// A core object over a fresh application directory, with scripted standard input and captured output.
struct CoreFixture {
    testing_support::TempDir dir;
    std::istringstream in;
    std::ostringstream out;
    // Declared after the folder and streams it uses, so it is destroyed before them.
    std::unique_ptr<app::DocumentGenerator> core;
    static constexpr std::time_t kNow = 1781234567;

    explicit CoreFixture(const std::string& input = "") : in(input) {}

    app::DocumentGenerator& start() {
        core = std::make_unique<app::DocumentGenerator>(dir.path().string(), in, out, [] { return kNow; });
        return *core;
    }
    // Empties the buffer, so the next call returns only later output.
    std::string take_output() {
        std::string s = out.str();
        out.str("");
        return s;
    }
    std::filesystem::path file(const std::string& name) const { return dir / name; }
};
