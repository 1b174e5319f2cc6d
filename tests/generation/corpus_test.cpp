// Generation over a few hundred public documents written by word processors and generators (../shared/corpus):
// each one either generates a document whose every XML part parses and that LibreOffice opens, or is refused with
// one of the engine's own messages, exactly as corpus_expectations.tsv records it. A file that changes sides fails.

#include "generation/document_generation.h"
#include "generation/package_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testing_support::files_in;
using testing_support::TempDir;
using testing_support::xml_problems;

const fs::path kCorpus = QUORVANE_CORPUS_DIR;
const fs::path kExpectations = QUORVANE_CORPUS_EXPECTATIONS;

// Common letters and words in the corpus's languages, so that most documents take the fill path, not only the
// copy of untouched runs.
const generation::VariableMap kVariables = {{"the", "THE"}, {"e", "é"},   {"a", "á"},   {"o", "ó"}, {"1", "¹"},
                                            {"的", "之"},   {"一", "壹"}, {"，", "、"}, {"и", "й"}, {"{", "《"}};

using Outcomes = std::map<std::string, std::string>;

Outcomes read_expectations() {
    Outcomes out;
    std::ifstream in(kExpectations);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// The kind of a refusal, from the engine's message: what a reader of the table needs to tell refusals apart.
std::string refusal_kind(const std::string& message) {
    const std::string prefix = "生成文档失败: ";
    if (message.rfind(prefix, 0) != 0)
        return "unexpected-message";
    struct Kind {
        const char* marker;
        const char* kind;
    } kinds[] = {
        {"不是有效的 .docx 文件", "not-a-zip"},
        {"不是 Word 文档", "not-word"},
        {"XML 格式错误", "malformed-xml"},
        {"没有根元素", "malformed-xml"},
        {"压缩比超过", "too-large"},
        {"超过上限", "too-large"},
        {"缺少", "missing-part"},
        {"根元素不是", "wrong-part"},
        {"的类型不是", "wrong-part"},
        {"引用的关系", "wrong-part"},
        {"中的部件", "unreadable-entry"},
    };
    for (const auto& k : kinds)
        if (message.find(k.marker) != std::string::npos)
            return k.kind;
    return "unexpected-message";
}

struct Generated {
    Outcomes outcomes;             // file name -> "generated" or "refused:<kind>"
    std::vector<fs::path> outputs; // the generated documents
    std::size_t filled = 0;        // generated documents in which something was replaced
};

// Generates every corpus document into `save` and checks each outcome on the spot.
Generated generate_all(const fs::path& save, const fs::path& temp) {
    Generated g;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.path().extension() == ".docx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const fs::path folder = save / "项目";
    std::size_t expected_files = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        generation::GenerationRequest r;
        r.project_id = "P";
        r.template_name = name;
        r.template_path = file;
        r.save_path = save.string();
        r.project_name = "项目";
        r.variables = kVariables;
        r.cli_mode = false;
        std::ostringstream out;
        const Result result = generation::generate_document(r, out, [] { return std::time_t(1704164645); });
        if (result.first) {
            g.outcomes[name] = "generated";
            g.outputs.push_back(result.second);
            ++expected_files;
            g.filled += out.str().find("已找到并替换占位符") != std::string::npos ? 1 : 0;
            const auto problems = xml_problems(result.second);
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        } else {
            g.outcomes[name] = "refused:" + refusal_kind(result.second);
            EXPECT_NE(g.outcomes[name], "refused:unexpected-message") << result.second;
        }
        // Nothing but finished outputs in the project folder, nothing in the temporary folder.
        EXPECT_EQ(files_in(folder).size(), expected_files) << ::testing::PrintToString(files_in(folder));
        EXPECT_EQ(files_in(temp), std::vector<std::string>{});
    }
    return g;
}

class CorpusCompatibility : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpus))
            GTEST_SKIP() << "no document corpus at " << kCorpus;
        fs::create_directories(dir_ / "tmp");
        old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }

    TempDir dir_;
    std::string old_tmpdir_;
};

TEST_F(CorpusCompatibility, EveryDocumentGeneratesOrIsRefusedAsRecorded) {
    const Generated g = generate_all(dir_ / "save", dir_ / "tmp");
    const Outcomes expected = read_expectations();
    std::ostringstream table; // the whole table as it now is, to paste after a deliberate change
    for (const auto& [name, outcome] : g.outcomes) {
        table << name << '\t' << outcome << '\n';
        const auto found = expected.find(name);
        EXPECT_EQ(found == expected.end() ? "(not in the table)" : found->second, outcome) << name;
    }
    for (const auto& [name, outcome] : expected)
        EXPECT_TRUE(g.outcomes.count(name)) << name << " is in the table but not in the corpus";
    // The variables meet text in most documents (the others hold no visited text), so paragraphs are rewritten,
    // not only copied.
    EXPECT_GE(g.filled * 4, g.outputs.size() * 3) << g.filled << " of " << g.outputs.size();
    std::cout << g.filled << " of " << g.outputs.size() << " generated documents had text replaced\n";
    if (HasFailure())
        std::cout << "Outcomes now:\n" << table.str();
}

TEST_F(CorpusCompatibility, GeneratedDocumentsOpenInLibreOffice) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice not installed";
    const Generated g = generate_all(dir_ / "save", dir_ / "tmp");
    ASSERT_FALSE(g.outputs.empty());
    // One LibreOffice process reads a whole batch, with a profile of its own. A process converts no more than 247 of
    // the files it is given and drops the rest without a word, so batches stay well below that.
    constexpr std::size_t kBatch = 200;
    for (std::size_t first = 0; first < g.outputs.size(); first += kBatch) {
        std::string command = "cd '" + dir_.path().string() + "' && HOME='" + dir_.path().string() +
                              "' timeout 900 soffice -env:UserInstallation=file://" + (dir_ / "profile").string() +
                              " --headless --convert-to txt:Text --outdir '" + (dir_ / "txt").string() + "'";
        for (std::size_t i = first; i < std::min(first + kBatch, g.outputs.size()); ++i)
            command += " '" + g.outputs[i].string() + "'";
        command += " >>'" + (dir_ / "soffice.log").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    for (const auto& f : g.outputs) {
        SCOPED_TRACE(f.filename().string());
        EXPECT_TRUE(fs::exists(dir_ / "txt" / (f.stem().string() + ".txt")));
    }
    if (HasFailure())
        std::cout << "LibreOffice said:\n" << testing_support::read_text(dir_ / "soffice.log");
}

} // namespace
