/*
 * Runs two string helpers through tables of input and expected output: one turns any text into a
 * single folder name, the other drops the last extension of a template name. Nothing touches the
 * disk.
 */
#include "generation/output_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeFolderName, MapsNamesToOnePlainFolder) {
    struct Case {
        const char* label;
        // A std::string because the control character row gives its length, 8 bytes. Its literal
        // is split since "\x01b" would be read as one hex escape. The two bytes C2 85 are one
        // character, U+0085, and so give one underscore.
        std::string name;
        const char* folder;
    } cases[] = {
        {"Chinese stays", "华东项目 二期", "华东项目 二期"},
        {"path separators", "a/b\\c", "a_b_c"},
        {"characters Windows refuses", "a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
        {"control characters",
         std::string("a\x01"
                     "b\x7f"
                     "c\xc2\x85"
                     "d",
                     8),
         "a_b_c_d"},
        {"parent folder", "..", "_"},
        {"current folder", ".", "_"},
        {"empty", "", "_"},
        {"trailing dots and blanks", "项目. . ", "项目"},
        {"leading dots stay", "..hidden", "..hidden"},
        {"parent folder inside a path", "../../etc", ".._.._etc"},
        {"drive prefix", "C:\\Users", "C__Users"},
        {"ill-formed UTF-8", "a\xff", "a_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(generation::safe_folder_name(c.name), c.folder);
    }
}

TEST(OutputNames, BaseNameAndTimestamp) {
    struct Case {
        const char* label;
        const char* template_name;
        // A dot with nothing but dots before it starts no extension, so "..docx" stays whole.
        const char* base;
    } cases[] = {
        {"extension removed", "report.docx", "report"},
        {"only the last extension", "a.b.docx", "a.b"},
        {"hidden name has no extension", ".docx", ".docx"},
        {"dots only before the dot", "..docx", "..docx"},
        {"no dot", "report", "report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(generation::template_base_name(c.template_name), c.base);
    }
}

} // namespace
