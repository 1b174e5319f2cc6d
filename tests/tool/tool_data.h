#pragma once

// Application data for quorvane-tool tests: a data folder with a settings file, four projects and three templates
// (two real documents and a damaged one), and the tool run on it.

#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

struct ToolData {
    testing_support::TempDir root;
    std::filesystem::path data; // root/data: config.json, projects.json, templates/
    std::filesystem::path out;  // root/out: the save folder

    ToolData();
    // Runs the built quorvane-tool with `root` as working folder.
    testing_support::SplitRunResult run(const std::vector<std::string>& args,
                                        const std::vector<std::string>& env = {}) const;
    // The template names in the order the folder lists them, which is the template list's order.
    std::vector<std::string> template_names() const;
};

// The lines of a program's output; the output must end in a line break.
std::vector<std::string> lines_of(const std::string& text);

// The variables of the three projects P1, P2 and P3: names found in the two real templates.
std::vector<std::pair<std::string, std::string>> project_variables(int n);
