/*
 * Checks how docx::ZipPackage opens archives and reads their entries, and how libzip errors become
 * Chinese messages. The fixture writes a valid archive to a temporary directory. Where a case
 * needs a defect, the bytes are loaded, patched and opened through from_bytes. Some defects must
 * be refused on opening and others only on reading the entry, so the tests differ in which call
 * they expect to throw.
 */
#include "docx/zip_package.h"

#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "docx/zip_error_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>

namespace {

using testing_support::TempDir;

TEST(ZipPackage, RefusesOversizedAndOvercompressedEntries) {
    TempDir dir;
    // Each large entry trips one limit only. Four million equal characters deflate to less than a
    // thousandth of their size, while the 2000 stored bytes have a ratio of 1:1 and can fail only
    // on size.
    fixture::write_zip(dir / "z.zip", {{"small.xml", "<a/>"},
                                       {"zeros.xml", std::string(4'000'000, '0')},
                                       {"plain.xml", std::string(2000, 'x'), true}});
    auto package = docx::ZipPackage::open(dir / "z.zip");
    struct Case {
        const char* label;
        const char* entry;
        // {} takes the default limits, under which the size of zeros.xml is no obstacle to
        // reaching the ratio check; {1000, 1000} is below the 2000 bytes of plain.xml.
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
        // Both cases that succeed read the same entry, so one comparison with its four bytes
        // serves for them.
        if (!c.message_part) {
            EXPECT_EQ(std::string(package.read(c.entry, c.limits).data.get(), 4), "<a/>");
            continue;
        }
        try {
            package.read(c.entry, c.limits);
            // Reached only if the read did not throw.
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
    // The entry is stored uncompressed, so its content appears literally in the archive and can be
    // found and altered.
    const auto at = bytes.find(std::string(200, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = 'b'; // the CRC no longer matches
    // Stands outside EXPECT_THROW: damaged content must not prevent opening, and only reading the
    // entry reveals it.
    auto package = docx::ZipPackage::from_bytes(bytes, "z.zip");
    EXPECT_THROW(package.read("a.xml"), docx::PackageError);
}

// The bytes of a small archive written by the fixture.
std::string zip_bytes(const std::vector<fixture::Entry>& entries) {
    // The bytes are loaded into the returned string before the directory object is destroyed.
    TempDir dir;
    fixture::write_zip(dir / "z.zip", entries);
    return testing_support::read_text(dir / "z.zip");
}

// `bytes` with the first run of `run` changed at its middle.
std::string damaged(std::string bytes, const std::string& run) {
    // XOR with a nonzero mask is certain to change the byte: 'a' (0x61) becomes 0x34. The run has
    // to occur literally in the bytes, so the entry must be a stored one.
    bytes[bytes.find(run) + run.size() / 2] ^= 0x55;
    return bytes;
}

TEST(ZipPackage, DamagedArchivesAreRefusedWithReasonsInChinese) {
    const std::string stored(200, 'a');
    // Half of this archive keeps its first local header but loses the central directory at the
    // end, so it looks cut off and not like some other kind of file.
    const std::string whole = zip_bytes(fixture::word_package(fixture::paragraph("x")));
    struct Case {
        const char* label;
        std::string bytes;
        std::string message; // the whole message of opening, or else of reading a.xml
    } cases[] = {
        {"not a zip", "plain text, not a package", "z.zip 不是有效的 .docx 文件（无法作为 zip 打开: 不是 zip 压缩包）"},
        {"truncated", whole.substr(0, whole.size() / 2),
         "z.zip 不是有效的 .docx 文件（无法作为 zip 打开: zip 压缩包不完整，可能被截断或已损坏）"},
        {"stored data changed", damaged(zip_bytes({{"a.xml", stored, true}}), stored),
         "读取 z.zip 中的部件 a.xml 失败: 数据校验 (CRC) 不符，内容已损坏"},
        {"encrypted entry", fixture::marked_encrypted(zip_bytes({{"a.xml", stored, true}})),
         "读取 z.zip 中的部件 a.xml 失败: 条目已加密，需要密码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Opening and reading are chained so that one handler serves both stages: the first
            // two cases throw on opening, the last two on reading.
            docx::ZipPackage::from_bytes(c.bytes, "z.zip").read("a.xml");
            ADD_FAILURE() << "read";
        } catch (const docx::PackageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ZipPackage, EveryLibraryErrorHasAChineseReason) {
    // Walks the libzip codes from ZIP_ER_OK to ZIP_ER_CANCELLED, so a code without its own
    // translation shows up under its number.
    for (int code = ZIP_ER_OK; code <= ZIP_ER_CANCELLED; ++code) {
        SCOPED_TRACE(code);
        errno = 0; // the system's part of a system error: none
        zip_error_t error;
        // For system errors libzip stores the current errno in the error here, so errno has to be
        // cleared before this call.
        zip_error_init_with_code(&error, code);
        // Copied into a string because the returned pointer is only valid until the error is
        // finalized.
        const std::string english = zip_error_strerror(&error);
        const std::string reason = docx::zip_error_reason(&error);
        zip_error_fini(&error);
        // Only the part before a colon is looked for, since libzip puts its own text first and a
        // system or detail text after it. Without a colon, find gives npos and the whole text is
        // used.
        EXPECT_EQ(reason.find(english.substr(0, english.find(':'))), std::string::npos) << reason;
        // Chinese characters consist of UTF-8 bytes from 0x80 up. The cast is needed because a
        // signed char would make those bytes negative.
        EXPECT_TRUE(std::any_of(reason.begin(), reason.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        })) << reason;
    }
    zip_error_t system;
    zip_error_init_with_code(&system, ZIP_ER_WRITE);
    // Overrides whatever errno supplied. With a known system cause the reason names that cause and
    // not the failed write.
    system.sys_err = ENOSPC;
    EXPECT_EQ(docx::zip_error_reason(&system), "磁盘空间不足");
    zip_error_fini(&system);
}

TEST(ZipPackage, OpensWhatWordProcessorsOpen) {
    // Even positions get 36 bytes and odd ones 516, in a copy of the entries. The central
    // directory does not show this padding, so a reader has to take the start of the data from
    // each local header.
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
        // The extra byte follows the end record, so that record no longer ends exactly at the end
        // of the file.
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
    // The first entry is stored and takes 5004 bytes. Once the second record claims the same data,
    // the two claim 10008 bytes, far more than the whole archive holds.
    fixture::write_zip(dir / "z.zip", {{"a.xml", std::string(5000, 'a') + "<b/>", true}, {"b.xml", "<b/>"}});
    std::string bytes = testing_support::read_text(dir / "z.zip");
    // The central directory comes after the entry data, so the last signature belongs to the
    // second of the two records.
    const auto second = bytes.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(second, std::string::npos);
    // Local header offset of the second record (bytes 42..45) set to the first entry's.
    bytes.replace(second + 42, 4, std::string(4, '\0'));
    // Compressed and uncompressed sizes and CRC of the first record copied into the second.
    const auto first = bytes.find(std::string("PK\x01\x02", 4));
    // The 12 bytes from offset 16 are the CRC, the compressed size and the uncompressed size, four
    // bytes each. All replacements keep the length, so the positions found stay valid.
    bytes.replace(second + 16, 12, bytes.substr(first + 16, 12));
    try {
        // Opening alone has to fail; no entry is read here.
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
            // Only the start of the message is compared, because the repeated name follows it and
            // differs between the cases.
            EXPECT_NE(std::string(e.what()).find("z.zip 不是有效的 .docx 文件（条目名重复: "), std::string::npos)
                << e.what();
        }
    }
}

} // namespace
