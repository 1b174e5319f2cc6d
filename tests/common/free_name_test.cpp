/*
 * Puts files, a folder and a link into a temporary folder, then asks for the first free path at
 * the same name and compares the answer with the expected numbered one. The answer depends on what
 * is on disk at the time of the call, so the order of writes and calls matters.
 */
#include "common/free_name.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(FreeName, FirstFreePathCountsUp) {
    testing_support::TempDir dir;
    EXPECT_EQ(fileutil::first_free_path(dir / "r.docx"), dir / "r.docx");
    testing_support::write_text(dir / "r.docx", "0");
    EXPECT_EQ(fileutil::first_free_path(dir / "r.docx"), dir / "r_1.docx");
    testing_support::write_text(dir / "r_1.docx", "1");
    // With r, r_1 and r_3 there, the answer is r_2: the search fills the lowest gap instead of
    // going one past the highest number.
    testing_support::write_text(dir / "r_3.docx", "3");
    EXPECT_EQ(fileutil::first_free_path(dir / "r.docx"), dir / "r_2.docx");
}

TEST(FreeName, NumberGoesBeforeTheEnding) {
    struct Case {
        const char* label;
        const char* taken;
        const char* free;
    } cases[] = {
        {"last ending only", "a.b.docx", "a.b_1.docx"},
        {"no ending", "report", "report_1"},
        {"hidden name has no ending", ".docx", ".docx_1"},
        {"dots only before the dot", "..docx", "..docx_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        testing_support::write_text(dir / c.taken, "x");
        EXPECT_EQ(fileutil::first_free_path(dir / c.taken), dir / c.free);
    }
}

TEST(FreeName, AnythingAtAPathTakesIt) {
    testing_support::TempDir dir;
    fs::create_directory(dir / "folder.docx");
    EXPECT_TRUE(fileutil::is_taken(dir / "folder.docx"));
    EXPECT_FALSE(fileutil::is_taken(dir / "nowhere"));
    // Windows lets only administrators (or developer mode) make symbolic links, and Wine makes none.
    std::error_code no_link;
    fs::create_symlink(dir / "nowhere", dir / "dangling.docx", no_link);
#ifndef _WIN32
    ASSERT_FALSE(no_link) << no_link.message();
#endif
    if (!no_link) {
        // The link's target does not exist, so a check that follows links would call this path
        // free. The link itself has to count.
        EXPECT_TRUE(fileutil::is_taken(dir / "dangling.docx"));
        EXPECT_EQ(fileutil::first_free_path(dir / "dangling.docx"), dir / "dangling_1.docx");
    }
}

} // namespace
