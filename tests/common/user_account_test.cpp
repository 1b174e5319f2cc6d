/*
 * Checks that a given home variable is used only when it is non-empty, and that null and empty
 * both give the user database's home folder.
 */
#include "common/user_account.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

TEST(UserAccount, HomeFolderFallsBackToTheUserDatabase) {
    const struct passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr) << "the test user has no user database entry";
    // Copied at once, because getpwuid returns storage that a later lookup may overwrite.
    const std::string database_home = entry->pw_dir;
    EXPECT_EQ(fileutil::home_folder_from_user_database(), database_home);
    struct Case {
        const char* label;
        const char* home_variable;
        std::string expected;
    };
    const Case cases[] = {
        {"HOME set", "/some/where", "/some/where"},
        {"HOME empty", "", database_home},
        {"HOME unset", nullptr, database_home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fileutil::home_folder(c.home_variable), c.expected);
    }
}
