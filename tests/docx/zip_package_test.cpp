#include "docx/zip_package.h"

#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempDir;

TEST(ZipPackage, RefusesOversizedAndOvercompressedEntries) {
    TempDir dir;
    fixture::write_zip(dir / "z.zip", {{"small.xml", "<a/>"},
                                       {"zeros.xml", std::string(4'000'000, '0')},
                                       {"plain.xml", std::string(2000, 'x'), true}});
    auto package = docx::ZipPackage::open(dir / "z.zip");
    struct Case {
        const char* label;
        const char* entry;
        docx::InflateLimits limits;
        const char* message_part; // nullptr: read succeeds
    } cases[] = {
        {"small entry reads", "small.xml", {}, nullptr},
        {"ratio over 1000:1 is refused", "zeros.xml", {}, "压缩比超过 1000:1"},
        {"size over the limit is refused", "plain.xml", {1000, 1000}, "超过上限 1000 字节"},
        {"missing entry", "absent.xml", {}, "缺少部件 absent.xml"},
        {"names compare case-insensitively", "SMALL.XML", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.message_part) {
            EXPECT_EQ(std::string(package.read(c.entry, c.limits).data.get(), 4), "<a/>");
            continue;
        }
        try {
            package.read(c.entry, c.limits);
            ADD_FAILURE() << "read";
        } catch (const docx::PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(ZipPackage, DamagedEntryDataIsAnError) {
    TempDir dir;
    fixture::write_zip(dir / "z.zip", {{"a.xml", std::string(200, 'a'), true}});
    std::string bytes = testing_support::read_text(dir / "z.zip");
    const auto at = bytes.find(std::string(200, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = 'b'; // the CRC no longer matches
    auto package = docx::ZipPackage::from_bytes(bytes, "z.zip");
    EXPECT_THROW(package.read("a.xml"), docx::PackageError);
}

} // namespace
