/*
 * Runs generate_document on small packages built in a temporary directory and checks the returned
 * pair, the printed text and the saved document opened again. A test writes the template and fills
 * a request, in one step through request(), or separately with raw_request() when the template has
 * to be damaged, missing or specially built. run() then calls the generator with a fixed clock
 * under UTC, so output names are known in advance. Runs within one test share one template path,
 * so the template must be in place before the run that reads it.
 */
#include "generation/document_generation.h"

#include "docx/document.h"
#include "docx/docx_fixture.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using fixture::Reference;
using fixture::Story;
using generation::GenerationRequest;
using testing_support::TempDir;
using testing_support::utf8_path;

// 2024-01-02 03:04:05 UTC.
constexpr std::time_t kTime = 1704164645;

class Generation : public ::testing::Test {
protected:
    // The expected file names hold 030405, which is kTime read in UTC. In another zone the same
    // instant would give another hour, and perhaps another day, in the name.
    testing_support::ScopedTimeZone utc_{"UTC"};

    // Replaces report.docx on each call, so a request made earlier in the same test then points at
    // the new template too.
    GenerationRequest request(const std::vector<fixture::Entry>& entries, generation::VariableMap variables,
                              bool cli_mode) {
        fixture::write_zip(dir_ / "report.docx", entries);
        return raw_request(std::move(variables), cli_mode);
    }
    // Leaves the template file alone; the caller decides what is at that path, even nothing.
    GenerationRequest raw_request(generation::VariableMap variables, bool cli_mode) {
        GenerationRequest r;
        r.project_id = "P1";
        r.template_name = "report.docx";
        r.template_path = dir_ / "report.docx";
        r.save_path = (dir_ / "out").string();
        // The slash can't be part of a folder name. The tests expect it as an underscore, 项目_甲,
        // and not as two nested folders.
        r.project_name = "项目/甲";
        r.variables = std::move(variables);
        r.cli_mode = cli_mode;
        return r;
    }
    // Clears the output first, so that out_ holds the text of the latest run only and can be
    // compared whole. On success the pair's second member is the output path, on failure the
    // message.
    Result run(const GenerationRequest& r) {
        out_.str("");
        return generation::generate_document(r, out_, [] { return kTime; });
    }
    fs::path expected_path(const std::string& name = "report_20240102_030405.docx") const {
        return dir_ / "out" / utf8_path("项目_甲") / name;
    }
    // A missing folder gives an empty list, so a failure before the folder is created and one that
    // cleans up after itself look the same to the caller. Sorting is needed because directory
    // order is unspecified.
    std::vector<std::string> files_in_project_folder() const {
        std::vector<std::string> names;
        if (fs::exists(dir_ / "out" / utf8_path("项目_甲")))
            for (const auto& e : fs::directory_iterator(dir_ / "out" / utf8_path("项目_甲")))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    std::ostringstream out_;
};

// Builds one paragraph with one run per string, which lets a test split a placeholder: {"{X", "}"}
// reads as {X} only once the runs are joined. The space attribute keeps blank runs such as three
// spaces. Texts go into the XML unescaped, so they must not hold a bare < or &.
std::string runs(const std::vector<std::string>& texts) {
    std::string out = "<w:p>";
    for (const auto& t : texts)
        out += "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>";
    return out + "</w:p>";
}

// Section properties inside a paragraph end a section there, while those of the last section stand
// directly in the body. Two breaks and a final block therefore make three sections. The carrying
// paragraph shows up as an empty text in all_texts().
std::string section_break(const std::vector<Reference>& refs) {
    return "<w:p><w:pPr>" + fixture::section_properties(refs) + "</w:pPr></w:p>";
}

// Flattens a saved document in a fixed order: body paragraphs, then table cells, then the header
// and footer of each section. A header that several sections share is listed once for each of
// them, and a cell spanning two grid columns appears twice. Only a cell's own paragraphs are read,
// not tables nested in it.
std::vector<std::string> all_texts(const fs::path& path) {
    auto doc = docx::Document::open(path);
    std::vector<std::string> texts;
    for (const auto& p : doc.paragraphs())
        texts.push_back(p.text());
    for (const auto& t : doc.tables())
        for (const auto& row : t.rows())
            for (const auto& cell : row.cells())
                for (const auto& p : cell.paragraphs())
                    texts.push_back("cell:" + p.text());
    for (const auto& s : doc.sections()) {
        if (s.header)
            for (const auto& p : s.header->paragraphs())
                texts.push_back("header:" + p.text());
        if (s.footer)
            for (const auto& p : s.footer->paragraphs())
                texts.push_back("footer:" + p.text());
    }
    return texts;
}

// The one header is used by all three sections, as the later two inherit it. The first visit turns
// {A} into 甲{B}, the second turns {B} into 乙, and the third finds nothing, hence two header lines
// in the transcript. The footer belongs to the last section alone and is visited once.
TEST_F(Generation, WindowModeTranscript) {
    const std::vector<Story> stories = {{"rH", false, runs({"{A}"})}, {"rF", true, runs({"页脚 {X}"})}};
    const std::string body = runs({"标题 {A}"}) + runs({"{X", "}"}) + "<w:p/>" + runs({"   "}) +
                             section_break({{"default", "hdr", "rH"}}) + runs({"尾"}) + section_break({}) +
                             fixture::section_properties({{"default", "ftr", "rF"}});
    // {B} stands before {A} on purpose: when {A} brings in a {B}, the turn of {B} has passed for
    // that visit. Body paragraphs get one visit, so 标题 甲{B} stays as it is and sets off the
    // warning.
    const auto r = request(fixture::word_package(body, stories),
                           {{"{B}", "乙"}, {"{A}", "甲{B}"}, {"{X}", "x"}, {"{never}", "n"}}, false);
    const Result result = run(r);
    ASSERT_TRUE(result.first) << result.second;
    EXPECT_EQ(result.second, expected_path().string());
    // The split {X} is reported as a match in merged text, the others as matches in a run. The
    // preview joins paragraphs with a bar and leaves out the blank ones. The closing check only
    // asks whether a name is still in the text, so {never}, which the template doesn't hold, is
    // listed like a replaced one.
    EXPECT_EQ(out_.str(), "正在处理项目: P1, 模板: report.docx\n"
                          "在run中找到并替换: {A} -> 甲{B}\n"
                          "在合并文本中找到并替换占位符，原始文本: '{X}...' -> 'x...'\n"
                          "在run中找到并替换: {A} -> 甲{B}\n"
                          "页眉中的占位符已替换\n"
                          "在run中找到并替换: {B} -> 乙\n"
                          "页眉中的占位符已替换\n"
                          "在run中找到并替换: {X} -> x\n"
                          "页脚中的占位符已替换\n"
                          "已找到并替换占位符，将保存至: " +
                              expected_path().string() +
                              "\n"
                              "警告: 检测到部分未替换的占位符: ['{B}']\n"
                              "文档内容预览: 标题 甲{B} | x | 尾...\n"
                              "占位符匹配检查:\n"
                              "  \u26A0\uFE0F  {B} 在文档中仍存在\n"
                              "  \u2705  {A} 可能已被替换\n"
                              "  \u2705  {X} 可能已被替换\n"
                              "  \u2705  {never} 可能已被替换\n");
    EXPECT_EQ(all_texts(result.second),
              (std::vector<std::string>{"标题 甲{B}", "x", "", "   ", "", "尾", "", "header:甲乙", "header:甲乙",
                                        "header:甲乙", "footer:页脚 x"}));
}

// One placeholder is whole and one is split over two runs, so both ways of replacing are shown to
// stay silent in console mode.
TEST_F(Generation, ConsoleModePrintsOnlyTheOutcome) {
    const auto r = request(fixture::word_package(runs({"{A}"}) + runs({"{", "A}"})), {{"{A}", "1"}}, true);
    const Result result = run(r);
    ASSERT_TRUE(result.first);
    EXPECT_EQ(out_.str(), "文档生成成功！保存路径: " + expected_path().string() + "\n");
    EXPECT_EQ(all_texts(result.second), (std::vector<std::string>{"1", "1"}));
}

TEST_F(Generation, WarningListsAtMostFiveNamesAndPreviewIsCut) {
    generation::VariableMap variables;
    std::vector<std::string> texts;
    // Each variable is its own value, so replacing succeeds and still leaves all seven names in
    // the text. That gives the warning more names than the five it lists.
    for (int i = 1; i <= 7; ++i)
        variables.push_back({"{v" + std::to_string(i) + "}", "{v" + std::to_string(i) + "}"});
    const std::string long_text(250, 'a');
    // The long paragraph comes first, so the 200 characters of the preview are all taken from its
    // 250. The names behind it don't reach the preview, but the matching check goes on past the
    // fifth name and reports {v7}.
    const auto r = request(fixture::word_package(runs({long_text}) + runs({"{", "v1}{v2}{v3}{v4}{v5}{v6}{v7}"})),
                           variables, false);
    ASSERT_TRUE(run(r).first);
    const std::string printed = out_.str();
    EXPECT_NE(printed.find("已找到并替换占位符，将保存至: "), std::string::npos);
    EXPECT_NE(printed.find("\n警告: 检测到部分未替换的占位符: ['{v1}', '{v2}', '{v3}', '{v4}', '{v5}']\n"),
              std::string::npos);
    EXPECT_NE(printed.find("\n文档内容预览: " + long_text.substr(0, 200) + "...\n"), std::string::npos);
    EXPECT_NE(printed.find("  \u26A0\uFE0F  {v7} 在文档中仍存在\n"), std::string::npos);
}

// The ideographic space U+3000 counts as blank, like the ASCII space. With no visible text the
// preview line is dropped altogether, while the matching check is still printed.
TEST_F(Generation, NoPreviewWithoutText) {
    const auto r = request(fixture::word_package(runs({" \u3000"}) + "<w:p/>"), {{"{x}", "1"}}, false);
    ASSERT_TRUE(run(r).first);
    EXPECT_EQ(out_.str().find("文档内容预览"), std::string::npos);
    EXPECT_NE(out_.str().find("占位符匹配检查:\n  \u2705  {x} 可能已被替换\n"), std::string::npos);
}

// Each place in the document has a placeholder of its own, so a name that survives tells which
// place was passed over. Body paragraphs, cells of top-level tables and default headers and
// footers are replaced. Nested tables, text boxes, content controls, first-page headers, even-page
// footers and footnotes keep their text.
TEST_F(Generation, VisitsOnlyWhatTheRulesName) {
    const std::string nested =
        "<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid><w:tr><w:tc>" + runs({"{N}"}) + "</w:tc></w:tr></w:tbl>";
    const std::string table = "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc>" + runs({"{C}"}) +
                              "</w:tc><w:tc>" + nested + "<w:p/></w:tc></w:tr></w:tbl>";
    const std::string text_box = "<w:p><w:r><w:t>框</w:t><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
                                 "<v:textbox><w:txbxContent>" +
                                 runs({"{T}"}) + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
    const std::string control = "<w:sdt><w:sdtContent>" + runs({"{S}"}) + "</w:sdtContent></w:sdt>";
    const std::vector<Story> stories = {{"rH", false, runs({"{H}"})},
                                        {"rFirst", false, runs({"{First}"})},
                                        {"rEven", true, runs({"{Even}"})},
                                        {"rF", true, runs({"{F}"})}};
    auto entries = fixture::word_package(runs({"{A}"}) + table + text_box + control +
                                             fixture::section_properties({{"default", "hdr", "rH"},
                                                                          {"first", "hdr", "rFirst"},
                                                                          {"even", "ftr", "rEven"},
                                                                          {"default", "ftr", "rF"}}),
                                         stories);
    // The footnote repeats {A}, a name that is replaced in the body, so it stays because of where
    // it is and not because its name was unknown.
    entries.push_back({"word/footnotes.xml", "<w:footnotes " + fixture::kNamespaces + "><w:footnote w:id=\"1\">" +
                                                 runs({"{A}"}) + "</w:footnote></w:footnotes>"});
    generation::VariableMap variables;
    // Skipping the first character drops the opening brace: {A} gets the value =A}. The new text
    // can't be mistaken for a placeholder and still tells where it came from.
    for (const char* n : {"{A}", "{C}", "{N}", "{T}", "{S}", "{H}", "{First}", "{Even}", "{F}"})
        variables.push_back({n, std::string("=") + (n + 1)});
    const Result result = run(request(entries, variables, true));
    ASSERT_TRUE(result.first) << result.second;

    const std::string document = fixture::read_entry(result.second, "word/document.xml");
    for (const char* kept : {"{N}", "{T}", "{S}"}) {
        SCOPED_TRACE(kept);
        EXPECT_NE(document.find(kept), std::string::npos);
    }
    for (const char* replaced : {"=A}", "=C}"}) {
        SCOPED_TRACE(replaced);
        EXPECT_NE(document.find(replaced), std::string::npos);
    }
    EXPECT_NE(fixture::read_entry(result.second, "word/headerrH.xml").find("=H}"), std::string::npos);
    EXPECT_NE(fixture::read_entry(result.second, "word/footerrF.xml").find("=F}"), std::string::npos);
    // Comparing the compressed bytes is stricter than comparing the text: a part without
    // replacements has to be carried over as it was stored, not unpacked and packed again. Names
    // are compared by position, so the order of entries must hold as well.
    const auto before = fixture::read_raw(dir_ / "report.docx");
    const auto after = fixture::read_raw(result.second);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        const bool changed = before[i].name == "word/document.xml" || before[i].name == "word/headerrH.xml" ||
                             before[i].name == "word/footerrF.xml";
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].compressed == before[i].compressed, !changed);
    }
}

TEST_F(Generation, EveryVisitReplacesAgain) {
    // {B} comes before {A} and {A}'s value holds {B}: each visit moves the text one step further.
    const generation::VariableMap chain = {{"{A}", "{B}"}, {"{B}", "{C}"}, {"{C}", "done"}};
    // A cell spanning two grid columns is visited twice. The first visit gives {B}, because {B}
    // was tried before {A}, and the second gives x. With one visit per cell the result would be
    // {B}.
    const std::string merged = "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc><w:tcPr>"
                               "<w:gridSpan w:val=\"2\"/></w:tcPr>" +
                               runs({"{A}"}) + "</w:tc></w:tr></w:tbl>";
    // The header part is in each case's package, but only the middle case refers to it, so the
    // other two expect no header text.
    const std::vector<Story> stories = {{"rH", false, runs({"{A}"})}};
    struct Case {
        const char* label;
        std::string body;
        generation::VariableMap variables;
        std::vector<std::string> texts;
    } cases[] = {
        {"merged cell met once per grid column", merged, {{"{B}", "x"}, {"{A}", "{B}"}}, {"cell:x", "cell:x"}},
        {"header shared by three sections",
         section_break({{"default", "hdr", "rH"}}) + section_break({}) + fixture::section_properties({}),
         {{"{B}", "x"}, {"{A}", "{B}"}},
         {"", "", "header:x", "header:x", "header:x"}},
        {"chain inside one visit", runs({"{A}"}), chain, {"done"}},
    };
    // The chain case lists its variables in the order they feed each other, so one visit carries
    // {A} through {B} and {C} to done. The other two cases need a second visit for the same
    // effect.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        GenerationRequest r = request(fixture::word_package(c.body, stories), c.variables, true);
        r.save_path = dir.path().string();
        const Result result = run(r);
        ASSERT_TRUE(result.first) << result.second;
        EXPECT_EQ(all_texts(result.second), c.texts);
    }
}

// Without variables the template is copied and not opened as a package, which is why even a file
// that is no zip succeeds. Bytes, modification time and permissions must all come across.
TEST_F(Generation, EmptyVariablesCopyTheTemplate) {
    struct Case {
        const char* label;
        bool cli_mode;
        bool damaged;
        std::string printed_prefix;
    } cases[] = {
        {"console", true, false, "文档生成成功（无变量替换）！保存路径: "},
        {"window prints nothing", false, false, ""},
        {"damaged template is still copied", true, true, "文档生成成功（无变量替换）！保存路径: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir save;
        if (c.damaged)
            testing_support::write_text(dir_ / "report.docx", "not a zip at all");
        else
            fixture::write_zip(dir_ / "report.docx", fixture::word_package(runs({"{A}"})));
        // Mode and time are set after the template is written, because writing would renew the
        // time. A time 50 hours back can't be confused with that of a file made during the test.
        ASSERT_EQ(::chmod((dir_ / "report.docx").c_str(), 0640), 0);
        const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(50);
        fs::last_write_time(dir_ / "report.docx", old_time);

        GenerationRequest r = raw_request({}, c.cli_mode);
        // Neither new nor folder exists yet, so the copy has to create the whole chain of
        // directories, with the project folder below it.
        r.save_path = (save.path() / "new" / "folder").string();
        const Result result = run(r);
        ASSERT_TRUE(result.first) << result.second;
        EXPECT_EQ(result.second,
                  (save.path() / "new" / "folder" / utf8_path("项目_甲") / "report_20240102_030405.docx").string());
        EXPECT_EQ(out_.str(), c.printed_prefix.empty() ? "" : c.printed_prefix + result.second + "\n");
        EXPECT_EQ(testing_support::read_text(result.second), testing_support::read_text(dir_ / "report.docx"));
        EXPECT_EQ(fs::last_write_time(result.second), old_time);
        EXPECT_EQ(fs::status(result.second).permissions(), fs::perms(0640));
    }
}

// The clock stands still, so each run asks for the same name and has to move on: _1 beside the
// file already there, then _2. Generating and plain copying must follow the same rule.
TEST_F(Generation, ExistingOutputIsNeverOverwritten) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy path" : "generation");
        TempDir save;
        fixture::write_zip(dir_ / "report.docx", fixture::word_package(runs({"{A}"})));
        GenerationRequest r =
            raw_request(copy ? generation::VariableMap{} : generation::VariableMap{{"{A}", "1"}}, true);
        r.save_path = save.path().string();
        const fs::path folder = save.path() / "项目_甲";
        testing_support::write_text(folder / "report_20240102_030405.docx", "first");
        EXPECT_EQ(run(r).second, (folder / "report_20240102_030405_1.docx").string());
        EXPECT_EQ(run(r).second, (folder / "report_20240102_030405_2.docx").string());
        EXPECT_EQ(testing_support::read_text(folder / "report_20240102_030405.docx"), "first");
        // A given name replaces the one built from template and time, and is used without a number
        // while it is free.
        r.output_name = "given.docx";
        EXPECT_EQ(run(r).second, (folder / "given.docx").string());
    }
}

// The invalid UTF-8 samples differ in kind: a three-byte sequence cut short before {a}, the byte
// FF, which UTF-8 doesn't use, and C0 80, an overlong form of zero. The zip bomb needs three
// million spaces because deflate ends near 1032:1, so a shorter run could stay below 1000:1
// through its fixed overhead.
TEST_F(Generation, FailuresAreReportedAndLeaveNoFile) {
    const auto with_document = fixture::package_with_document;
    // Adds one part to a document that is fine by itself, so that the failure can come only from
    // the added part.
    auto with_part = [](const std::string& name, const std::string& xml) {
        auto entries = fixture::word_package(runs({"{a}"}));
        entries.push_back({name, xml});
        return entries;
    };
    struct Case {
        const char* label;
        std::vector<fixture::Entry> entries; // empty: `raw` is the template
        std::string raw;
        bool missing;
        generation::VariableMap variables;
        const char* message_prefix;
        // May be null only where the variables are empty: that branch expects no output and
        // doesn't search for the detail.
        const char* detail;
        bool found_at_save = false; // parts that are only copied are checked just before the save, after diagnostics
    } cases[] = {
        {"template file gone, copy path", {}, "", true, {}, "复制模板文件失败: ", nullptr},
        {"template file gone", {}, "", true, {{"{a}", "1"}}, "生成文档失败: 打开文件 ", "文档包错误"},
        {"not a zip", {}, "PK\x03\x04 broken", false, {{"{a}", "1"}}, "生成文档失败: ", "文档包错误"},
        {"malformed XML",
         with_document("<w:document " + fixture::kNamespaces + "><w:body><w:p>"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 word/document.xml 失败",
         "文档格式错误"},
        {"invalid UTF-8 in text",
         with_document("<w:document " + fixture::kNamespaces + "><w:body>" + runs({"a\xE4\xB8{a}"}) +
                       "</w:body></w:document>"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 word/document.xml 失败: XML 格式错误（不是有效的 UTF-8 字节，位置 ",
         "文档格式错误"},
        {"invalid UTF-8 in an attribute",
         with_document("<w:document " + fixture::kNamespaces + "><w:body><w:p w:rsidR=\"\xFF\">" + runs({"{a}"}) +
                       "</w:p></w:body></w:document>"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 word/document.xml 失败: XML 格式错误（不是有效的 UTF-8 字节，位置 ",
         "文档格式错误"},
        {"invalid UTF-8 in a part that is only copied",
         with_part("word/styles.xml", "<w:styles " + fixture::kNamespaces +
                                          "><w:style w:styleId=\"\xC0\x80\"/>"
                                          "</w:styles>"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 word/styles.xml 失败: XML 格式错误（不是有效的 UTF-8 字节，位置 ",
         "文档格式错误",
         true},
        {"malformed part that is only copied",
         with_part("docProps/core.xml", "<cp:coreProperties xmlns:cp=\"urn:x\"><cp:revision>1</cp:coreProperties>"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 docProps/core.xml 失败: XML 格式错误（",
         "文档格式错误",
         true},
        {"malformed relationships of a part that is only copied",
         with_part("word/_rels/styles.xml.rels", "<Relationships><Relationship Id=\"x\">"),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 解析部件 word/_rels/styles.xml.rels 失败: XML 格式错误（",
         "文档格式错误",
         true},
        {"zip bomb",
         with_document(std::string(3'000'000, ' ')),
         "",
         false,
         {{"{a}", "1"}},
         "生成文档失败: 读取 ",
         "压缩比超过 1000:1"},
    };
    for (const auto& c : cases) {
        for (const bool cli_mode : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (cli_mode ? " console" : " window"));
            // The previous round's template must go first, or the cases with a missing file would
            // find it and succeed.
            fs::remove(dir_ / "report.docx");
            if (!c.entries.empty())
                fixture::write_zip(dir_ / "report.docx", c.entries);
            else if (!c.missing)
                testing_support::write_text(dir_ / "report.docx", c.raw);
            const Result result = run(raw_request(c.variables, cli_mode));
            EXPECT_FALSE(result.first);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(result.second.rfind(c.message_prefix, 0), 0u) << result.second;
            if (cli_mode) {
                EXPECT_EQ(out_.str(), result.second + "\n");
            } else if (c.variables.empty()) {
                // A failed copy in window mode prints nothing; its message is in the returned pair
                // alone.
                EXPECT_EQ(out_.str(), "");
            } else if (c.found_at_save) {
                // Parts that are only copied fail late, so the processing line is already out and
                // the details follow further down. In the branch below, opening the template fails
                // before that line, so the details come first.
                EXPECT_EQ(out_.str().rfind("正在处理项目: P1, 模板: report.docx\n", 0), 0u) << out_.str();
                EXPECT_NE(out_.str().find("\n详细错误信息: "), std::string::npos) << out_.str();
                EXPECT_NE(out_.str().find(c.detail), std::string::npos) << out_.str();
            } else {
                EXPECT_EQ(out_.str().rfind("详细错误信息: ", 0), 0u) << out_.str();
                EXPECT_NE(out_.str().find(c.detail), std::string::npos) << out_.str();
            }
            // The output folder is shared by all cases, so a file left by an earlier one would
            // show up here too.
            EXPECT_EQ(files_in_project_folder(), std::vector<std::string>{});
        }
    }
}

TEST_F(Generation, PackagesWithLocalPaddingAndTrailingBytesGenerate) {
    auto entries = fixture::word_package(runs({"{A}"}));
    for (auto& e : entries)
        e.local_padding = 516;
    fixture::write_zip(dir_ / "report.docx", entries);
    // Append mode keeps the package and puts one byte behind it, so the zip's end record is no
    // longer the last thing in the file. The temporary stream closes at the end of this statement,
    // before the run reads the file.
    std::ofstream(dir_ / "report.docx", std::ios::binary | std::ios::app) << '\n';
    const Result result = run(raw_request({{"{A}", "值"}}, true));
    ASSERT_TRUE(result.first) << result.second;
    EXPECT_EQ(all_texts(result.second), std::vector<std::string>{"值"});
}

// The time is taken after request() has written the template. Comparing it along with the bytes
// also catches a rewrite with the same content.
TEST_F(Generation, TemplateIsNeverWritten) {
    const auto r = request(fixture::word_package(runs({"{A}"})), {{"{A}", "1"}}, false);
    const std::string bytes = testing_support::read_text(r.template_path);
    const auto time = fs::last_write_time(r.template_path);
    ASSERT_TRUE(run(r).first);
    EXPECT_EQ(testing_support::read_text(r.template_path), bytes);
    EXPECT_EQ(fs::last_write_time(r.template_path), time);
}

} // namespace
