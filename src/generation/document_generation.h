#pragma once

#include "common/file_util.h"
#include "common/result.h"
#include "generation/variable_map.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace generation {

// What the facade hands over after it has found the project and the template.
struct GenerationRequest {
    std::string project_id;
    std::string template_name;           // e.g. "report.docx"
    std::filesystem::path template_path; // full path from the template list
    std::string save_path;               // the save folder exactly as stored (relative resolves against cwd)
    std::string project_name;            // record's name, mapped to a safe folder name by the layer
    VariableMap variables;
    std::string output_name; // empty: generated "{base}_{%Y%m%d_%H%M%S}.docx"
    bool cli_mode = true;
};

// Everything of generate_document after the project/template lookups: copy path for empty variables, open,
// diagnostics, traversal, save. Prints what the rules say (to `out`), returns (true, output_path) or (false, message).
// Never throws.
Result generate_document(const GenerationRequest& request, std::ostream& out, const fileutil::Clock& clock);

} // namespace generation
