/*
 * Builds the input files for the sheet tests and gives short access to what was read.
 * write_workbook assembles a small workbook package from raw XML pieces, make_workbooks has a
 * Python script with openpyxl produce others, and encode turns UTF-8 text into the bytes of
 * another character set. texts and cell_at reduce a sheet that was read to values that are easy to
 * compare. Encoding has two implementations behind the same two functions, one on Windows code
 * pages and one on iconv.
 */
#include "sheet_fixture.h"

#include "docx/docx_fixture.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include "common/windows_text.h"

#include <windows.h>
#else
#include <iconv.h>
#endif

namespace fs = std::filesystem;

namespace sheet_fixture {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the r:id attributes and as the prefix of each relationship type;
// the relationship files themselves use the package namespace below.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// Joins its arguments into XML without escaping, so they must already be valid inside an
// attribute.
std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target + "\"/>";
}

} // namespace

// Rows keep their own lengths, and a row without cells gives an empty vector, so a comparison also
// notices missing or extra cells.
std::vector<std::vector<std::string>> texts(const sheets::Sheet& sheet) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : sheet.rows) {
        out.emplace_back();
        for (const auto& cell : row)
            out.back().push_back(cell.text);
    }
    return out;
}

// Takes a reference of capital letters followed by a row number counted from 1: "B3" gives column
// 2 and row 3, so rows[2][1], and "AA1" gives 1 * 26 + 1 = column 27. A position outside the sheet
// or beyond the end of a short row gives a default cell; a reference without digits makes stoul
// throw.
sheets::Cell cell_at(const sheets::Sheet& sheet, const std::string& reference) {
    std::size_t i = 0, column = 0, row = 0;
    while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i])))
        column = column * 26 + static_cast<std::size_t>(reference[i++] - 'A' + 1);
    row = std::stoul(reference.substr(i));
    if (row - 1 >= sheet.rows.size() || column - 1 >= sheet.rows[row - 1].size())
        return {};
    return sheet.rows[row - 1][column - 1];
}

// The parts have unusual names, such as xl/book.xml and xl/tables/s1.xml, so a reader finds them
// only by following the relationships: from _rels/.rels to the workbook, and from there through
// xl/_rels/book.xml.rels to sheets, strings and styles. Names and contents from the Workbook are
// inserted as they are and must already be valid XML.
void write_workbook(const fs::path& path, const Workbook& workbook) {
    std::vector<fixture::Entry> entries;
    entries.push_back({"[Content_Types].xml",
                       kDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
    entries.push_back({"_rels/.rels", kDeclaration + "<Relationships xmlns=\"" + kPackageRel + "\">" +
                                          relationship("rId1", "officeDocument", "xl/book.xml") +
                                          "</Relationships>"});
    std::string sheets_xml, rels;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const auto& s = workbook.sheets[i];
        // This number ties a sheet together: the second sheet has sheetId 2, the relationship id
        // rIdS2 and the part xl/tables/s2.xml. The id in the workbook and the one in the
        // relationships must match, or the sheet cannot be found.
        const std::string n = std::to_string(i + 1);
        sheets_xml += "<sheet name=\"" + s.name + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"" +
                      (s.state.empty() ? "" : " state=\"" + s.state + "\"") + "/>";
        rels += relationship("rIdS" + n, "worksheet", "tables/s" + n + ".xml");
        entries.push_back({"xl/tables/s" + n + ".xml", kDeclaration + "<worksheet xmlns=\"" + kMain +
                                                           "\"><sheetData>" + s.sheet_data +
                                                           "</sheetData></worksheet>"});
    }
    // Without shared strings both the part and its relationship are left out. The target starts
    // with a slash, so it is resolved from the root of the package and not from xl/.
    if (!workbook.shared_strings.empty()) {
        rels += relationship("rIdT", "sharedStrings", "/xl/text/strings.xml");
        entries.push_back({"xl/text/strings.xml",
                           kDeclaration + "<sst xmlns=\"" + kMain + "\">" + workbook.shared_strings + "</sst>"});
    }
    if (!workbook.styles.empty()) {
        // The target is relative to xl/ and has to be normalised: look/../looks.xml leads to
        // xl/looks.xml.
        rels += relationship("rIdY", "styles", "look/../looks.xml");
        entries.push_back({"xl/looks.xml",
                           kDeclaration + "<styleSheet xmlns=\"" + kMain + "\">" + workbook.styles + "</styleSheet>"});
    }
    // Comes after the loop because it needs the collected sheet elements; the relationships below
    // also wait for the strings and styles entries.
    entries.push_back({"xl/book.xml", kDeclaration + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
                                          (workbook.date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>" +
                                          sheets_xml + "</sheets></workbook>"});
    entries.push_back(
        {"xl/_rels/book.xml.rels", kDeclaration + "<Relationships xmlns=\"" + kPackageRel + "\">" + rels +
                                       "</Relationships>"});
    fixture::write_zip(path, entries);
}

// The interpreter that has openpyxl: Debian's own first (python3-openpyxl installs there, whatever other python3
// comes first on the PATH), else the first python3 on the PATH; empty when neither has it.
const std::string& python_with_openpyxl() {
    // A static initialiser runs on the first call only, so the interpreters are started once per
    // process and later calls reuse the answer.
    static const std::string found = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"})
            if (std::system(("'" + std::string(candidate) + "' -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0)
                return std::string(candidate);
        return std::string();
    }();
    return found;
}

bool have_openpyxl() {
    return !python_with_openpyxl().empty();
}

bool make_workbooks(const fs::path& out) {
    // The script gets the output directory as its only argument. That directory must exist
    // beforehand, because the shell opens python.log in it before Python starts; the log then
    // holds both normal output and errors.
    const std::string command = "'" + python_with_openpyxl() + "' '" + std::string(QUORVANE_SHEET_WORKBOOK_SCRIPT) +
                                "' '" + out.string() + "' >'" + (out / "python.log").string() + "' 2>&1";
    // The check comes first, so a command with an empty interpreter name is never run; the caller
    // gets false, as it does when the script fails.
    return have_openpyxl() && std::system(command.c_str()) == 0;
}

#ifdef _WIN32
namespace {
// GB2312 shares code page 936 with GBK. 0 stands for a name not in the list, which encode turns
// into an exception.
UINT code_page_of(const std::string& name) {
    return name == "GB18030" ? 54936 : name == "GBK" || name == "GB2312" ? 936 : 0;
}
} // namespace

bool can_encode(const char* charset) {
    const std::string name = charset;
    return name == "UTF-16LE" || name == "UTF-16BE" || ::IsValidCodePage(code_page_of(name));
}

// Windows has no iconv: UTF-16 is the system's own wide text, the others are code pages.
std::string encode(const std::string& utf8, const char* charset) {
    const std::string name = charset;
    const std::wstring wide = winapi::wide(utf8);
    if (name == "UTF-16LE" || name == "UTF-16BE") {
        std::string out;
        // wchar_t has 16 bits on Windows, so each unit is already a UTF-16 unit and a character
        // beyond the first plane arrives as two of them. "A" becomes 41 00 in little-endian order
        // and 00 41 in big-endian. No byte order mark is added; a caller that wants one puts it in
        // front.
        for (const wchar_t unit : wide) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>((unit >> 8) & 0xFF);
            out += name == "UTF-16LE" ? std::string{low, high} : std::string{high, low};
        }
        return out;
    }
    const UINT code_page = code_page_of(name);
    if (code_page == 0)
        throw std::runtime_error("no code page for " + name);
    const int size = static_cast<int>(wide.size());
    // The first call has no buffer and only returns the length needed; the second fills a string
    // of that size and must report the same length. Empty text gives length 0 and so ends in the
    // exception.
    const int length = ::WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length <= 0 ||
        ::WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), length, nullptr, nullptr) != length)
        throw std::runtime_error("encoding to " + name);
    return out;
}
#else
// Opens a converter only to learn whether iconv knows the character set, and closes it again at
// once. iconv_open reports failure as -1 cast to its handle type, not as null.
bool can_encode(const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

std::string encode(const std::string& utf8, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open ") + charset);
    // Four output bytes for each input byte plus 16 spare leave ample room, so one iconv call can
    // convert everything: an ASCII byte, for one, takes two bytes in UTF-16.
    std::string out(utf8.size() * 4 + 16, '\0');
    // iconv takes a non-const pointer to its input although it only reads the text.
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* at = out.data();
    std::size_t out_left = out.size();
    const std::size_t done = iconv(cd, &in, &in_left, &at, &out_left);
    // Closed before the result is examined, so the converter is released on the throwing path too.
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv to ") + charset);
    // out_left is the part of the buffer left unused. For "a,b" the buffer has 3 * 4 + 16 = 28
    // bytes; UTF-16LE fills 6, 22 remain, and the string is cut to 6.
    out.resize(out.size() - out_left);
    return out;
}
#endif

} // namespace sheet_fixture
