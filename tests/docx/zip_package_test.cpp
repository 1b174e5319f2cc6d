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

TEST(ZipPackage, OpensWhatWordProcessorsOpen) {
    auto padded = [](std::vector<fixture::Entry> entries) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i].local_padding = i % 2 ? 516 : 36;
        return entries;
    };
    struct Case {
        const char* label;
        std::vector<fixture::Entry> entries;
        std::string trailing; // bytes after the end-of-central-directory record
    } cases[] = {
        {"padding extra fields in local headers only", padded(fixture::word_package(fixture::paragraph("x"))), ""},
        {"a line break after the end record", fixture::word_package(fixture::paragraph("x")), "\n"},
        {"both", padded(fixture::word_package(fixture::paragraph("x"))), "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        fixture::write_zip(dir / "t.docx", c.entries);
        const std::string bytes = testing_support::read_text(dir / "t.docx") + c.trailing;
        auto package = docx::ZipPackage::from_bytes(bytes, "t.docx");
        ASSERT_EQ(package.entry_names().size(), c.entries.size());
        for (const auto& e : c.entries) {
            SCOPED_TRACE(e.name);
            const auto read = package.read(e.name);
            EXPECT_EQ(std::string(read.data.get(), read.size), e.content);
        }
    }
}

TEST(ZipPackage, RefusesEntriesThatClaimMoreThanTheFile) {
    // Two central directory records pointing at the same data: together they claim more than the file holds.
    TempDir dir;
    fixture::write_zip(dir / "z.zip", {{"a.xml", std::string(5000, 'a') + "<b/>", true}, {"b.xml", "<b/>"}});
    std::string bytes = testing_support::read_text(dir / "z.zip");
    const auto second = bytes.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(second, std::string::npos);
    // Local header offset of the second record (bytes 42..45) set to the first entry's.
    bytes.replace(second + 42, 4, std::string(4, '\0'));
    // Compressed and uncompressed sizes and CRC of the first record copied into the second.
    const auto first = bytes.find(std::string("PK\x01\x02", 4));
    bytes.replace(second + 16, 12, bytes.substr(first + 16, 12));
    try {
        docx::ZipPackage::from_bytes(bytes, "z.zip");
        ADD_FAILURE() << "opened";
    } catch (const docx::PackageError& e) {
        EXPECT_NE(std::string(e.what()).find("z.zip 不是有效的 .docx 文件"), std::string::npos) << e.what();
    }
}

TEST(ZipPackage, RefusesRepeatedEntryNames) {
    struct Case {
        const char* label;
        const char* second_name;
    } cases[] = {
        {"same name", "word/document.xml"},
        {"same name in other case", "WORD/Document.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Written under a stand-in name of the same length, then renamed in the raw bytes.
        fixture::write_zip(dir / "z.zip", {{"word/document.xml", "<a/>"}, {"word/DOCUMENT.XMl", "<b>"}});
        std::string bytes = testing_support::read_text(dir / "z.zip");
        for (auto at = bytes.find("word/DOCUMENT.XMl"); at != std::string::npos; at = bytes.find("word/DOCUMENT.XMl"))
            bytes.replace(at, 17, c.second_name);
        try {
            docx::ZipPackage::from_bytes(bytes, "z.zip");
            ADD_FAILURE() << "opened";
        } catch (const docx::PackageError& e) {
            EXPECT_NE(std::string(e.what()).find("z.zip 不是有效的 .docx 文件（条目名重复: "), std::string::npos)
                << e.what();
        }
    }
}

} // namespace
