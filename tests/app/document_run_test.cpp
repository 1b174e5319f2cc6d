// The document run of the core: names from the file name rule, warning lines per document, cancels and PDF copies
// with stand-in converters.

#include "app/document_run.h"
#include "common/clock.h"
#include "common/json_store.h"
#include "core_fixture.h"
#include "docx/docx_fixture.h"
#include "projects/project_store.h"
#include "support/stand_in.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_script;
using testing_support::write_text;
using testing_support::utf8_path;

namespace {

// Templates 合同.docx and 检查.docx (one of each finding), projects P1 (with 【合同编号】) and P2 (without).
struct RunFixture : CoreFixture {
    // Without a rule the key is left out of the settings, while an empty rule is stored as an
    // empty string; the tests need both forms. All files must be in place before start(), which
    // builds the core that works with them.
    explicit RunFixture(const std::optional<std::string>& rule = std::nullopt) {
        ordered_json config = ordered_json::object();
        config["save_path"] = (dir / "save").string();
        config["template_dir"] = (dir / "templates").string();
        if (rule)
            config["output_name_rule"] = *rule;
        write_text(file("config.json"), config.dump(4));
        fs::create_directories(dir / "templates");
        fixture::write_zip(dir / "templates" / utf8_path("合同.docx"),
                           fixture::word_package(fixture::paragraph("甲方：{客户名称}")));
        fixture::write_zip(dir / "templates" / utf8_path("检查.docx"), fixture::unfilled_places_package());
        ordered_json table = ordered_json::object();
        // 【合同编号】 does not occur in the 合同 template. It is there for file name rules only, and P2
        // lacks it so that a rule can ask for a variable that is missing.
        ordered_json v1 = ordered_json::object();
        v1["{客户名称}"] = "华东公司";
        v1["【合同编号】"] = "HT-01";
        ordered_json v2 = ordered_json::object();
        v2["{客户名称}"] = "西南公司";
        table["P1"] = projects::make_project_record("P1", "华东项目", "", "王经理", "2024-01-02 03:04:05", v1);
        // The empty manager is deliberate: it lets a rule with {项目经理} meet a field that has no
        // value.
        table["P2"] = projects::make_project_record("P2", "西南项目", "", "", "2024-01-02 03:04:05", v2);
        write_text(file("projects.json"), jsonstore::dump_store_json(table, 2));
        start();
    }
    fs::path saved(const std::string& project, const std::string& name) const { return dir / "save" / project / name; }
};

// The core runs on the fixed time kNow, so a name with a time in it can be computed here exactly
// and does not depend on when the test runs.
std::string stamp() {
    return timeutil::format_local_time(CoreFixture::kNow, "%Y%m%d_%H%M%S");
}

struct Seen {
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> warnings;
};

// The callback keeps a reference to `seen`, which must outlive the run. A failed document is
// recorded with its error text behind a "✗ ", so a comparison with the expected path fails and
// shows the reason.
app::RunCallbacks recording(Seen& seen) {
    app::RunCallbacks callbacks;
    callbacks.after_document = [&seen](const app::RunJob&, int, const generation::GenerationOutcome& outcome,
                                       const std::vector<std::string>& warnings) {
        seen.paths.push_back(outcome.result.first ? outcome.result.second : "✗ " + outcome.result.second);
        seen.warnings.push_back(warnings);
    };
    return callbacks;
}

TEST(DocumentRun, NamesComeFromTheRuleInForce) {
    struct Case {
        const char* label;
        std::optional<std::string> stored;
        std::optional<std::string> for_run;
        std::vector<std::string> names; // P1 合同, P2 合同
        std::vector<std::string> first_warnings;
    } cases[] = {
        {"no setting: today's names", std::nullopt, std::nullopt,
         {"华东项目/合同_" + stamp() + ".docx", "西南项目/合同_" + stamp() + ".docx"}, {}},
        {"empty setting: today's names", "", std::nullopt,
         {"华东项目/合同_" + stamp() + ".docx", "西南项目/合同_" + stamp() + ".docx"}, {}},
        {"stored rule", "{模板名}_{项目经理}_{序号}", std::nullopt,
         {"华东项目/合同_王经理_001.docx", "西南项目/合同__002.docx"}, {}},
        {"the run's rule wins", "{序号}", "{项目编号}-{模板名}", {"华东项目/P1-合同.docx", "西南项目/P2-合同.docx"}, {}},
        {"missing variable", std::nullopt, "合同_{变量:【合同编号】}",
         {"华东项目/合同_HT-01.docx", "西南项目/合同_.docx"}, {}},
    };
    // 序号 is the place in the run, padded to three digits. With the stored rule {模板名}_{项目经理}_{序号},
    // P1 gives 合同_王经理_001 and P2, without a manager, gives 合同__002: an empty field leaves its
    // separators standing. The same holds for the missing variable, which gives "合同_" and still
    // counts as a success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RunFixture f(c.stored);
        Seen seen;
        app::RunOptions options;
        // An unset value leaves the stored rule in force, or the default names if none is stored;
        // a set value goes before both.
        options.name_rule = c.for_run;
        const app::RunTally tally = app::run_documents(
            *f.core, {{"P1", "华东项目", "合同.docx"}, {"P2", "西南项目", "合同.docx"}}, options, recording(seen));
        EXPECT_EQ(tally.succeeded, 2);
        ASSERT_EQ(seen.paths.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(seen.paths[i], (f.dir / "save" / c.names[i]).string());
    }
    // Runs P2 alone, so that the first recorded entry is the one with the missing variable. The
    // document is still made, and the gap in its name is reported as a warning.
    RunFixture f;
    Seen seen;
    app::RunOptions options;
    options.name_rule = "合同_{变量:【合同编号】}";
    app::run_documents(*f.core, {{"P2", "西南项目", "合同.docx"}}, options, recording(seen));
    EXPECT_EQ(seen.warnings.at(0),
              std::vector<std::string>({"⚠ 项目 “西南项目” 没有变量 “【合同编号】”，文件名中该处为空"}));
}

TEST(DocumentRun, TakenNamesCountUpForTheDocumentAndItsPdf) {
    RunFixture f("{项目名称}");
    testing_support::TempDir bin;
    // Writes "{outdir}/{base}.pdf" for each document given.
    write_script(bin / "soffice",
                 "for a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
                 "for a in \"$@\"; do case \"$a\" in *.docx) b=\"${a##*/}\"; b=\"${b%.docx}\";"
                 " { printf '%%PDF-1.4\\n'; printf '\\n%%%%EOF\\n'; } > \"$o/$b.pdf\";; esac; done\n");
    // 华东项目.docx is taken, so the document becomes 华东项目_1.docx. Its PDF would be 华东项目_1.pdf, which
    // is taken too, so it becomes 华东项目_1_1.pdf. Document and PDF are thus counted up separately,
    // and neither earlier file may change.
    write_text(f.saved("华东项目", "华东项目.docx"), "earlier document");
    write_text(f.saved("华东项目", "华东项目_1.pdf"), "earlier PDF");
    app::RunOptions options;
    options.pdf = true;
    options.pdf_options.converter = bin / "soffice";
    std::vector<std::string> pdfs;
    app::RunCallbacks callbacks;
    // Stores the reason when an export fails, so a failed comparison below shows why.
    callbacks.pdf_result = [&](const generation::PdfResult& r) { pdfs.push_back(r.ok ? r.pdf.string() : r.reason); };
    const app::RunTally tally = app::run_documents(*f.core, {{"P1", "华东项目", "合同.docx"}}, options, callbacks);
    ASSERT_EQ(tally.made.size(), 1u);
    EXPECT_EQ(tally.made[0], f.saved("华东项目", "华东项目_1.docx").string());
    EXPECT_EQ(pdfs, std::vector<std::string>({f.saved("华东项目", "华东项目_1_1.pdf").string()}));
    EXPECT_EQ(read_text(f.saved("华东项目", "华东项目.docx")), "earlier document");
    EXPECT_EQ(read_text(f.saved("华东项目", "华东项目_1.pdf")), "earlier PDF");
}

TEST(DocumentRun, RulesAreCheckedWhenStored) {
    RunFixture f;
    const std::string before = read_text(f.file("config.json"));
    // A refused rule must leave both the file and the rule in force as they were, which the next
    // two checks establish before a valid rule is stored.
    EXPECT_EQ(f.core->set_output_name_rule("{模板名}_{作者}"), Result(false, "文件名规则中有未知字段: {作者}"));
    EXPECT_EQ(read_text(f.file("config.json")), before);
    EXPECT_EQ(f.core->output_name_rule(), generation::kDefaultOutputNameRule);
    EXPECT_EQ(f.core->set_output_name_rule("{项目名称}_{序号}"), Result(true, "{项目名称}_{序号}"));
    EXPECT_EQ(ordered_json::parse(read_text(f.file("config.json")))["output_name_rule"], "{项目名称}_{序号}");
    EXPECT_EQ(f.core->output_name_rule(), "{项目名称}_{序号}");
    // The stored rule is applied at once, without a restart: number 3 becomes 003 behind the
    // project name.
    EXPECT_EQ(f.core->output_name_for("P1", "合同.docx", 3, f.core->output_name_rule()).file_name, "华东项目_003.docx");
}

TEST(DocumentRun, FindingsFollowTheDocumentAndAreCounted) {
    RunFixture f;
    Seen seen;
    // The document with findings comes first, so warnings carried over by mistake would show up in
    // the second one, which has none.
    const app::RunTally tally = app::run_documents(
        *f.core, {{"P1", "华东项目", "检查.docx"}, {"P1", "华东项目", "合同.docx"}}, {}, recording(seen));
    EXPECT_EQ(tally.succeeded, 2);
    // Counts documents and not lines: the first document has four warning lines and still adds
    // just one.
    EXPECT_EQ(tally.with_findings, 1);
    EXPECT_EQ(tally.with_names_left, 1);
    ASSERT_EQ(seen.warnings.size(), 2u);
    EXPECT_EQ(seen.warnings[0], std::vector<std::string>({
                                    "⚠ 未替换的变量名: {客户名称}",
                                    "⚠ 文本框中仍有: {客户名称}",
                                    "⚠ 脚注中仍有: {客户名称}",
                                    "⚠ 疑似未填写的占位符: {{客户电话}}",
                                }));
    EXPECT_TRUE(seen.warnings[1].empty());
}

TEST(DocumentRun, ACancelStopsBeforeTheNextDocumentAndSkipsThePdfs) {
    RunFixture f;
    int asked = 0;
    app::RunCallbacks callbacks;
    // Says yes once only, at the second question; a third would get a no. The run must therefore
    // remember the cancel and not ask again to find out. Four jobs with two made and two skipped
    // show that the second question comes after two finished documents.
    callbacks.cancelled = [&] { return ++asked == 2; };
    bool pdf_started = false;
    callbacks.pdf_started = [&](std::size_t) { pdf_started = true; };
    app::RunOptions options;
    options.pdf = true;
    // This program always ends with a failure, so an export that was started in spite of the
    // cancel could not pass as a success.
    options.pdf_options.converter = "/bin/false";
    std::vector<app::RunJob> jobs(4, app::RunJob{"P1", "华东项目", "合同.docx"});
    const app::RunTally tally = app::run_documents(*f.core, jobs, options, callbacks);
    EXPECT_TRUE(tally.cancelled);
    EXPECT_EQ(tally.succeeded, 2);
    EXPECT_EQ(tally.skipped, 2);
    EXPECT_FALSE(pdf_started);
    EXPECT_EQ(app::cancelled_line("批量生成", tally),
              "批量生成已取消：已生成 2 个，失败 0 个，未处理 2 个；PDF 已导出 0 个，失败 0 个，未导出 2 个");
    // The callback holds `asked` by reference, so setting it back to 0 makes the second run cancel
    // at the same point. Without PDFs the line has to drop its whole second half instead of
    // reporting zeros.
    options.pdf = false;
    asked = 0;
    const app::RunTally plain = app::run_documents(*f.core, jobs, options, callbacks);
    EXPECT_EQ(app::cancelled_line("批量生成", plain), "批量生成已取消：已生成 2 个，失败 0 个，未处理 2 个");
}

} // namespace
