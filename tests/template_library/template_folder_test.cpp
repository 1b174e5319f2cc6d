#include "template_library/template_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

struct NamingCase {
    const char* label;
    std::vector<const char*> present;
    const char* adding;
    const char* expected;
};

TEST(TemplateFolder, ChoosesSmallestFreeNumberedName) {
    const NamingCase cases[] = {
        {"free name kept", {"other.docx"}, "report.docx", "report.docx"},
        {"taken name gets _1", {"report.docx"}, "report.docx", "report_1.docx"},
        {"next after _1", {"report.docx", "report_1.docx"}, "report.docx", "report_2.docx"},
        {"gap filled", {"report.docx", "report_2.docx"}, "report.docx", "report_1.docx"},
        {"only numbered present", {"report_1.docx"}, "report.docx", "report.docx"},
        {"name of dots only has no ending", {".docx"}, ".docx", ".docx_1"},
        {"leading dot is not the ending", {".a.docx"}, ".a.docx", ".a_1.docx"},
        {"folder counts as taken", {"dir.docx/"}, "dir.docx", "dir_1.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        for (std::string name : c.present) {
            if (name.back() == '/')
                fs::create_directories(dir / name);
            else
                write_text(dir / name, "x");
        }
        EXPECT_EQ(free_template_name(dir.path(), c.adding), c.expected);
    }
}

TEST(TemplateFolder, ScanKeepsOnlyDocxEndingCaseSensitively) {
    TempDir dir;
    for (const char* name : {"a.docx", "b.DOCX", "c.doc", "~$a.docx", "notes.txt"})
        write_text(dir / name, "x");
    fs::create_directory(dir / "d.docx");
    fs::create_directory(dir / "sub");
    write_text(dir / "sub" / "inner.docx", "x");
    const TemplateScan scan = scan_template_folder(dir.path().string());
    ASSERT_FALSE(scan.error);
    std::set<std::string> names;
    for (const auto& [name, path] : scan.templates) {
        names.insert(name);
        EXPECT_EQ(path, (dir / name).string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.docx", "~$a.docx", "d.docx"}));
}

TEST(TemplateFolder, ScanCreatesMissingFolderAndReportsUnlistable) {
    TempDir dir;
    const TemplateScan created = scan_template_folder((dir / "x" / "y").string());
    EXPECT_FALSE(created.error);
    EXPECT_TRUE(created.templates.empty());
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));

    write_text(dir / "file", "x");
    const TemplateScan failed = scan_template_folder((dir / "file").string());
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(failed.templates.empty());
}

TEST(TemplateFolder, ScanThatMustNotWriteLeavesAMissingFolderMissing) {
    TempDir dir;
    const TemplateScan scan = scan_template_folder((dir / "x" / "y").string(), false);
    EXPECT_FALSE(scan.error);
    EXPECT_TRUE(scan.templates.empty());
    EXPECT_FALSE(fs::exists(dir / "x"));
}

} // namespace
