// Leftovers of a killed generation never block the next one, even in the same second and from a process that had
// the same process id.
#include "docx/docx_fixture.h"
#include "generation/document_generation.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::utf8_path;

TEST(Leftovers, SameSecondGenerationsAreNotBlockedByLeftovers) {
    testing_support::ScopedTimeZone utc("UTC");
    testing_support::TempDir dir;
    fixture::write_zip(dir / "report.docx", fixture::word_package(fixture::paragraph("名称: {{x}}")));
    const fs::path folder = dir / "out" / utf8_path("项目");
    const std::string output = "report_20240102_030405.docx";
    // The old name beside the output, as a file and as a folder, and hidden names with this process's own id.
    testing_support::write_text(folder / (output + ".tmp"), "leftover");
    fs::create_directories(folder / ("report_20240102_030405_1.docx.tmp"));
    const std::string head = ".quorvane-" + std::to_string(getpid()) + "-";
    for (int n = 1; n <= 50; ++n)
        testing_support::write_text(folder / (head + std::to_string(n) + "-" + output + ".tmp"), "leftover");

    struct Case {
        const char* label;
        generation::VariableMap variables;
    };
    const Case cases[] = {
        {"copy, first", {}},
        {"copy, same second", {}},
        {"fill, first", {{"{{x}}", "甲"}}},
        {"fill, same second", {{"{{x}}", "甲"}}},
    };
    std::vector<std::string> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        generation::GenerationRequest request;
        request.project_id = "P";
        request.template_name = "report.docx";
        request.template_path = dir / "report.docx";
        request.save_path = (dir / "out").string();
        request.project_name = "项目";
        request.variables = c.variables;
        request.cli_mode = true;
        std::ostringstream out;
        const Result result = generation::generate_document(request, out, [] { return std::time_t{1704164645}; });
        ASSERT_TRUE(result.first) << result.second;
        written.push_back(fs::path(result.second).filename().string());
    }
    EXPECT_EQ(written, (std::vector<std::string>{output, "report_20240102_030405_1.docx",
                                                 "report_20240102_030405_2.docx", "report_20240102_030405_3.docx"}));
}
