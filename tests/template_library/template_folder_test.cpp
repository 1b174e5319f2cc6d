/*
 * Tests how template files are named, listed and removed in a folder on disk. Each test builds its
 * entries in a fresh temporary folder, calls one library function and compares the result, and
 * often the folder afterwards, with what is expected. The naming and removal tests run through
 * tables whose label is shown when a case fails.
 */
#include "template_library/template_folder.h"

#include "common/system_error_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

// `present` lists what exists before the call, where a trailing "/" makes a folder, and `adding`
// is the name asked for.
struct NamingCase {
    const char* label;
    std::vector<const char*> present;
    const char* adding;
    const char* expected;
};

TEST(TemplateFolder, ChoosesSmallestFreeNumberedName) {
    // The number goes before the ending and starts at 1, taking the first gap: with report.docx
    // and report_2.docx present the answer is report_1.docx. A dot at the very start does not
    // begin an ending, so .docx becomes .docx_1 while .a.docx becomes .a_1.docx.
    const NamingCase cases[] = {
        {"free name kept", {"other.docx"}, "report.docx", "report.docx"},
        {"taken name gets _1", {"report.docx"}, "report.docx", "report_1.docx"},
        {"next after _1", {"report.docx", "report_1.docx"}, "report.docx", "report_2.docx"},
        {"gap filled", {"report.docx", "report_2.docx"}, "report.docx", "report_1.docx"},
        {"only numbered present", {"report_1.docx"}, "report.docx", "report.docx"},
        {"name of dots only has no ending", {".docx"}, ".docx", ".docx_1"},
        {"leading dot is not the ending", {".a.docx"}, ".a.docx", ".a_1.docx"},
        {"folder counts as taken", {"dir.docx/"}, "dir.docx", "dir_1.docx"},
        {"Chinese name", {"合同.docx"}, "合同.docx", "合同_1.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case, so files of an earlier case cannot count as taken names.
        TempDir dir;
        for (std::string name : c.present) {
            if (name.back() == '/')
                fs::create_directories(dir / name);
            else
                write_text(dir / name, "x");
        }
        EXPECT_EQ(template_library::free_template_name(dir.path(), c.adding), c.expected);
    }
}

TEST(TemplateFolder, ScanKeepsOnlyDocxEndingCaseSensitively) {
    TempDir dir;
    for (const char* name : {"a.docx", "b.DOCX", "c.doc", "~$a.docx", "notes.txt"})
        write_text(dir / name, "x");
    // A folder with the right ending is expected in the result, while the file inside "sub" is
    // not, which shows that the scan stays on one level.
    fs::create_directory(dir / "d.docx");
    fs::create_directory(dir / "sub");
    write_text(dir / "sub" / "inner.docx", "x");
    const template_library::TemplateScan scan = template_library::scan_template_folder(dir.path().string());
    // An assertion that stops the test, since the entries mean nothing after a failed scan.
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
    // Both "x" and "y" are missing, so the scan has to create more than one level, and a new
    // folder counts as an empty result without error.
    const template_library::TemplateScan created = template_library::scan_template_folder((dir / "x" / "y").string());
    EXPECT_FALSE(created.error);
    EXPECT_TRUE(created.templates.empty());
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));

    // A plain file stands where the folder should be, so it can be neither created nor listed.
    write_text(dir / "file", "x");
    const template_library::TemplateScan failed = template_library::scan_template_folder((dir / "file").string());
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(failed.templates.empty());
}

TEST(TemplateFolder, ScanThatMustNotWriteLeavesAMissingFolderMissing) {
    TempDir dir;
    const template_library::TemplateScan scan =
        template_library::scan_template_folder((dir / "x" / "y").string(), false);
    EXPECT_FALSE(scan.error);
    EXPECT_TRUE(scan.templates.empty());
    // Checking the parent "x" proves that not even the first level was made.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

} // namespace

namespace {

TEST(TemplateFolder, RemovingATemplateFile) {
    struct Case {
        const char* label;
        const char* present; // "" nothing, "name/" a folder with a file in it, else a file
        template_library::TemplateRemoval::Status status;
        // Null means that the reason is the system's own text, which differs between systems, so
        // it is worked out from the error instead.
        const char* reason;
    };
    const Case cases[] = {
        {"a file goes", "合同.docx", template_library::TemplateRemoval::Removed, ""},
        {"nothing there is missing", "", template_library::TemplateRemoval::Missing, "文件不存在"},
        {"a folder that is not empty stays", "合同.docx/", template_library::TemplateRemoval::Failed, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string present = c.present;
        if (!present.empty() && present.back() == '/') {
            // The folder bears the template's own name and holds a file, which makes a plain
            // delete fail.
            fs::create_directories(dir / present);
            write_text(dir / present / "inner", "x");
        } else if (!present.empty()) {
            write_text(dir / present, "x");
        }
        const template_library::TemplateRemoval removal =
            template_library::remove_template_file(dir.path(), "合同.docx");
        EXPECT_EQ(removal.status, c.status);
        EXPECT_EQ(removal.file, dir / "合同.docx");
        // After a removal only the file's absence matters; the message checks below are for the
        // two outcomes that carry an error.
        if (c.status == template_library::TemplateRemoval::Removed) {
            EXPECT_FALSE(fs::exists(dir / "合同.docx"));
            continue;
        }
        // The message always carries the system's reason, even for a missing file, whose reason()
        // is a fixed text of its own.
        EXPECT_EQ(removal.message(),
                  "无法删除文件 " + (dir / "合同.docx").string() + ": " + fileutil::error_reason(removal.error));
        if (c.reason)
            EXPECT_EQ(removal.reason(), c.reason);
        else
            EXPECT_EQ(removal.reason(), fileutil::error_reason(removal.error));
        // Comparing with std::errc tests the portable meaning, so it holds for Windows error codes
        // too. A failed removal must leave the entry in place.
        if (c.status == template_library::TemplateRemoval::Missing)
            EXPECT_EQ(removal.error, std::errc::no_such_file_or_directory);
        else
            EXPECT_TRUE(fs::exists(dir / "合同.docx"));
    }
}

} // namespace
