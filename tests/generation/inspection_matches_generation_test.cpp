// The template check against real generation on documents people really have.

#include "common/system_error_text.h"
#include "common/unicode_text.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "generation/document_generation.h"
#include "generation/placeholder_patterns.h"
#include "generation/template_inspection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using generation::VariableMap;

const fs::path kShared = QUORVANE_SHARED_DIR;

// The text of every paragraph generation fills, in its order.
std::vector<std::string> filled_texts(docx::Document& document, bool extended_fill = false) {
    std::vector<std::string> texts;
    // The walk is generation's own visitor, so the list follows its choice of paragraphs for
    // either setting and needs no second set of rules here.
    generation::visit_filled_paragraphs(
        document, [&](const generation::VisitedParagraph& p) { texts.push_back(p.text); }, extended_fill);
    return texts;
}

// Variables that meet the document: its unfilled-looking placeholders, the start of its first filled paragraphs
// (some split over runs), and a value that holds a later name so that chaining happens.
VariableMap variables_for(const fs::path& path) {
    // Opening can throw docx::DocxError for a file the reader refuses; it is left to the caller,
    // which then uses a stand-by variable.
    docx::Document document = docx::Document::open(path);
    VariableMap variables;
    // Empty names, repeated names and anything past eight variables are dropped, so the order of
    // the calls decides what gets in: placeholders come before paragraph starts. Values are
    // numbered by the size before adding, 值0 for the first.
    auto add = [&](const std::string& name) {
        if (name.empty() || variables.size() >= 8)
            return;
        for (const auto& v : variables)
            if (v.first == name)
                return;
        variables.emplace_back(name, "值" + std::to_string(variables.size()));
    };
    const auto texts = filled_texts(document);
    for (const std::string& text : texts)
        for (const auto& m : generation::find_placeholders(text))
            add(text.substr(m.begin, m.end - m.begin));
    // Takes paragraphs 0, 7, 14, 21, 28 and 35 at most. Lengths are in code points, since cutting
    // a Chinese character by bytes would give a name that is not valid UTF-8.
    for (std::size_t i = 0; i < texts.size() && i < 40; i += 7) {
        const std::string start = text::trim(texts[i]);
        if (text::code_point_count(start) >= 3)
            add(text::first_code_points(start, 3));
    }
    // With names A, B and C, the first value becomes 见C, so filling A puts C into the text for a
    // later variable to replace. It takes two variables, or the value would contain its own name.
    if (variables.size() >= 2)
        variables.front().second = "见" + variables.back().first;
    if (variables.empty())
        variables.emplace_back("{不存在}", "x");
    return variables;
}

class InspectionMatchesGeneration : public testing::TestWithParam<bool> {};

TEST_P(InspectionMatchesGeneration, EveryDocumentThatGenerates) {
    const bool extended_fill = GetParam();
    if (!fs::exists(kShared / "corpus"))
        GTEST_SKIP() << "no shared documents at " << kShared;
    std::vector<fs::path> files;
    for (const char* folder : {"testdata", "corpus"})
        for (const auto& e : fs::directory_iterator(kShared / folder))
            if (e.path().extension() == ".docx")
                files.push_back(e.path());
    // Directory order is unspecified; sorting makes the run repeatable.
    std::sort(files.begin(), files.end());

    testing_support::TempDir dir;
    std::size_t generated = 0;
    std::size_t replacements = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        VariableMap variables;
        try {
            variables = variables_for(file);
        } catch (const docx::DocxError&) {
            // A template that cannot be opened still goes through generation below, so that its
            // refusal can be compared with the check's.
            variables = {{"{不存在}", "x"}};
        }

        generation::GenerationRequest request;
        request.project_id = "P";
        request.template_name = file.filename().string();
        request.template_path = file;
        request.save_path = dir.path().string();
        request.project_name = "项目";
        request.variables = variables;
        request.cli_mode = true;
        request.extended_fill = extended_fill;
        std::ostringstream out;
        const auto outcome =
            generation::generate_document_outcome(request, out, [] { return std::time_t(1704164645); });

        // Declared outside the try because the document is needed after it: inspect_document works
        // on this object, and its paragraphs are compared with the written file at the end.
        std::optional<docx::Document> inspected;
        generation::InspectionReport report;
        try {
            inspected.emplace(docx::Document::open(file));
            report = generation::inspect_document(*inspected, variables, extended_fill);
        } catch (const docx::DocxError& e) {
            // Both sides must refuse the same file for the same reason: generation's message has
            // to be its prefix followed by the description of the error caught here.
            EXPECT_FALSE(outcome.result.first) << "the check refused a template that generates: " << e.what();
            EXPECT_EQ(outcome.result.second, "生成文档失败: " + fileutil::describe_error(e));
            continue;
        }
        ASSERT_TRUE(outcome.result.first) << outcome.result.second;
        ++generated;

        ASSERT_EQ(report.variables.size(), outcome.counts.size());
        for (std::size_t i = 0; i < variables.size(); ++i) {
            SCOPED_TRACE(variables[i].first);
            const auto& v = report.variables[i];
            // The order of the fields matters: body, tables, headers, footers. Comparing them
            // separately catches a replacement counted in the wrong area, which equal totals would
            // hide.
            EXPECT_EQ((generation::PlaceCounts{v.body, v.tables, v.headers, v.footers}), outcome.counts[i]);
            replacements += v.total;
        }
        EXPECT_EQ(report.names_left, outcome.names_left);

        docx::Document written = docx::Document::open(testing_support::utf8_path(outcome.result.second));
        // Equal counts could still hide different text, so the paragraphs the check filled in
        // memory are compared with those read back from the written file.
        EXPECT_EQ(filled_texts(*inspected, extended_fill), filled_texts(written, extended_fill));
    }
    // Most of the shared documents generate, and the variables met them many times.
    EXPECT_GT(generated, 250u);
    // These floors keep the test from passing when nearly every file is refused or no variable
    // meets any text.
    EXPECT_GT(replacements, 500u);
}

INSTANTIATE_TEST_SUITE_P(WiderFill, InspectionMatchesGeneration, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

} // namespace
