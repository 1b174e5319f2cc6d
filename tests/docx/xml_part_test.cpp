/*
 * Checks which bytes are accepted as an XML part and which entries of a package count as XML. The
 * first test sends each input through both check_xml_part and the XmlPart constructor, which must
 * agree on the verdict and on the error text. The second builds a package with its own content
 * types and compares the names that Document reports.
 */
#include "docx/xml_part.h"

#include "docx/document.h"
#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts a string into the buffer type that the part functions take. The memory comes from pugixml's
// own allocation function, as pugixml requires of any buffer it is to take over and free. One byte
// more than the text is allocated, and size does not count it.
docx::EntryBytes bytes_of(const std::string& text) {
    docx::EntryBytes bytes;
    bytes.size = text.size();
    bytes.data.reset(static_cast<char*>(pugi::get_memory_allocation_function()(text.size() + 1)));
    std::memcpy(bytes.data.get(), text.data(), text.size());
    return bytes;
}

TEST(XmlPartCheck, RefusesWhatDoesNotParseOrIsNotUtf8) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: two bytes of byte order mark and four characters of two bytes make 10.
    const std::string utf16_bom("\xFF\xFE<\0a\0/\0>\0", 10);
    struct Case {
        const char* label;
        std::string xml;
        // A fragment of the expected message. Positions are byte offsets from 0: in "<a>ab\x80"
        // the bad byte follows five others, hence 5. A cut or overlong sequence is reported at its
        // first byte.
        const char* message; // nullptr: accepted
    } cases[] = {
        {"Chinese, Cyrillic and a four-byte character", "<a>汉字 Жж \xF0\x9F\x98\x80</a>", nullptr},
        {"byte order mark", "\xEF\xBB\xBF<a/>", nullptr},
        {"UTF-16 with byte order mark", utf16_bom, nullptr},
        {"Latin-1 by declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", nullptr},
        {"stray continuation byte in text", "<a>ab\x80</a>", "不是有效的 UTF-8 字节，位置 5"},
        {"invalid byte in an attribute", "<a b=\"\xFF\"/>", "不是有效的 UTF-8 字节，位置 6"},
        {"overlong form", "<a>\xC0\xAF</a>", "位置 3"},
        {"surrogate", "<a>\xED\xA0\x80</a>", "位置 3"},
        {"past U+10FFFF", "<a>\xF4\x90\x80\x80</a>", "位置 3"},
        {"sequence cut by the end of the part", "<a/>\xE6\xB1", "位置 4"},
        {"sequence cut by markup", "<a>\xE6\xB1</a>", "位置 3"},
        {"tab, line feed and carriage return", "<a>\t\r\n</a>\r\n", nullptr},
        {"control character in text", "<a>bell \x07</a>", "不允许的控制字符，位置 8"},
        {"control character among plain text",
         "<a>1234567890\x01"
         "234567890</a>",
         "不允许的控制字符，位置 13"},
        {"U+FFFF", "<a>\xEF\xBF\xBF</a>", "不允许的字符 U+FFFE 或 U+FFFF，位置 3"},
        {"U+FFFD is allowed", "<a>\xEF\xBF\xBD</a>", nullptr},
        {"unclosed element", "<a><b></a>", "XML 格式错误（"},
        {"no root element", "<?xml version=\"1.0\"?>", "解析部件 x.xml 失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Runs both entry points on the same input; each call gets a newly made buffer because it
        // is passed on as a temporary.
        for (const bool whole_part : {false, true}) {
            try {
                if (whole_part)
                    docx::XmlPart("x.xml", bytes_of(c.xml));
                else
                    docx::check_xml_part("x.xml", bytes_of(c.xml));
                // Reached only when nothing was thrown, so it fails for a case that expects a
                // message.
                EXPECT_EQ(c.message, nullptr);
            } catch (const docx::FormatError& e) {
                ASSERT_NE(c.message, nullptr) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
                // rfind with position 0 tests for a prefix: the message has to open with the
                // part's name, whatever the reason is.
                EXPECT_EQ(std::string(e.what()).rfind("解析部件 x.xml 失败: ", 0), 0u) << e.what();
            }
        }
    }
}

TEST(XmlPartCheck, XmlPartsAreKnownByContentTypeOrExtension) {
    testing_support::TempDir dir;
    auto entries = fixture::word_package(fixture::paragraph("x"));
    // The replaced content types cover the ways to match: an extension declared as SVG for an .svg
    // file, and an override whose name differs in case and whose type carries a charset parameter.
    // No default is declared for xml, so theme1.XML can only be recognized by its extension.
    fixture::entry_named(entries, "[Content_Types].xml").content =
        fixture::kDeclaration +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
        "relationships+xml\"/><Default Extension=\"SVG\" ContentType=\"image/svg+xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-"
        "officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/customXml/ITEM1.DAT\" ContentType=\"application/xml; charset=utf-8\"/>"
        "</Types>";
    entries.push_back({"word/media/image1.png", "png"});
    entries.push_back({"word/media/image2.svg", "<svg/>"});
    entries.push_back({"customXml/item1.dat", "<data/>"});
    // Has neither an override nor a default for .dat, so it must not be listed.
    entries.push_back({"customXml/item2.dat", "not xml"});
    // A name ending in a slash is a directory entry, which is no part.
    entries.push_back({"word/theme/", ""});
    entries.push_back({"word/theme/theme1.XML", "<theme/>"});
    fixture::write_zip(dir / "t.docx", entries);
    auto doc = docx::Document::open(dir / "t.docx");
    std::vector<std::string> expected;
    // Built in the order of the entries, so the comparison also requires the names in archive
    // order.
    for (const auto& e : entries)
        if (e.name != "word/media/image1.png" && e.name != "customXml/item2.dat" && e.name != "word/theme/")
            expected.push_back(e.name);
    EXPECT_EQ(doc.xml_part_names(), expected);
}

} // namespace
