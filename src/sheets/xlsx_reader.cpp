/*
 * Turns the bytes of an .xlsx, a zip package of XML parts, into rows of cell text. read_xlsx and
 * xlsx_sheet_names each build a Workbook, whose constructor follows the package relationships to
 * the workbook part and lists the sheets with the part that holds each one. Reading a sheet first
 * loads the shared strings and styles, which cells refer to by index, and then walks the rows,
 * turning each cell into text with cell_value. Element names are compared without their prefix,
 * since a producer may bind any prefix to the same namespace.
 */
#include "sheets/xlsx_reader.h"

#include "docx/errors.h"
#include "docx/xml_part.h"
#include "docx/zip_package.h"
#include "sheets/number_format.h"

#include <pugixml.hpp>
#include <unicode/utf8.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace sheets {
namespace {

// More cell slots than this (values and the empty cells before them in their rows) is refused: a few cells at the
// far corner of a sheet must not claim gigabytes.
constexpr std::size_t kMaxCellSlots = 20'000'000;
// Excel's own sheet limits: the last cell is XFD1048576. parse_reference also relies on them to
// stop before its running values can overflow.
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxRows = 1048576;

SheetError not_valid(const std::string& reason) {
    return SheetError("不是有效的 .xlsx 文件: " + reason);
}

// The name of an element without its namespace prefix.
std::string_view local_name(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Text and comment nodes are passed over. Without a match the result is a null node, on which
// pugixml calls give empty values, so callers chain lookups without checking each step.
pugi::xml_node child_named(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && local_name(n) == local)
            return n;
    return {};
}

// The attribute `local` of any prefix ("r:id" for "id" in the relationships namespace).
pugi::xml_attribute attribute_named(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute a : node.attributes()) {
        const char* name = a.name();
        const char* colon = std::strchr(name, ':');
        if ((colon ? colon + 1 : name) == local)
            return a;
    }
    return {};
}

// The spellings accepted as true; a missing attribute reads as "" and is false.
bool attribute_true(pugi::xml_node node, std::string_view local) {
    const std::string_view v = attribute_named(node, local).value();
    return v == "1" || v == "true" || v == "on";
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(const std::string& source_folder, std::string target) {
    // A leading slash means the package root; other targets start from the source folder.
    // "xl/worksheets/" with "../media/a.png" gives the parts xl and worksheets, ".." drops
    // worksheets, and the result is "xl/media/a.png". A ".." at the root is ignored.
    std::string path = target.size() && target[0] == '/' ? target.substr(1) : source_folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// Keeps the slash, so that a name can be appended directly: "xl/workbook.xml" gives "xl/", and a
// part at the root gives "".
std::string folder_of(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

struct Relationship {
    std::string id, type, target;
};

// Compares only the last segment of the type URI, because the transitional and strict forms of the
// standard use different URIs that end in the same word.
bool type_is(const std::string& type, std::string_view last) {
    const std::size_t slash = type.rfind('/');
    return slash != std::string::npos && std::string_view(type).substr(slash + 1) == last;
}

// Column and row (both from 0) of an A1 reference; nullopt when it is not one.
std::optional<std::pair<std::size_t, std::size_t>> parse_reference(std::string_view ref) {
    // The letters are read in base 26 with A = 1, the digits in base 10. For "AB12" the column
    // goes 1, then 1 * 26 + 2 = 28, and the row is 12, which gives (27, 11) counted from 0.
    std::size_t i = 0, column = 0, row = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        column = column * 26 + static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        if (column > kMaxColumns)
            return std::nullopt;
        ++i;
    }
    const std::size_t letters = i;
    while (i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i]))) {
        row = row * 10 + static_cast<std::size_t>(ref[i] - '0');
        if (row > kMaxRows)
            return std::nullopt;
        ++i;
    }
    // Both halves must be there and nothing may follow them, so "A", "12", "A1:B2" and "$A$1" are
    // refused; so is row 0, which would wrap around in row - 1.
    if (letters == 0 || i == letters || i != ref.size() || row == 0)
        return std::nullopt;
    return std::make_pair(column - 1, row - 1);
}

std::optional<double> parse_number(std::string_view text) {
    // from_chars accepts neither leading blanks nor a plus sign, so they are removed first. It
    // ignores the locale, so the decimal point is a dot on every machine.
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text: "12abc" is no number, although from_chars reads 12
    // from it.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each rich-text run; phonetic runs (<rPh>)
// are reading aids, not part of the text.
std::string string_item_text(pugi::xml_node item) {
    std::string text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        const std::string_view name = local_name(n);
        if (name == "t") {
            text += n.child_value();
        } else if (name == "r") {
            const pugi::xml_node t = child_named(n, "t");
            text += t.child_value();
        }
    }
    // Escapes are decoded after the runs are joined: for runs "Ab" and "c" the decoder sees "Abc".
    return decode_excel_escapes(std::move(text));
}

// A serial date from the ISO text of a cell of type "d".
std::optional<double> serial_of_iso(std::string_view iso, bool date1904) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0;
    double ss = 0;
    const std::string text(iso);
    // A date without a time matches three fields and leaves the time at midnight. The copy in
    // `text` supplies the terminating zero that sscanf needs and a string_view does not promise.
    const int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss);
    if (n < 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    // Days since 1970-01-01 (proleptic Gregorian).
    const int yy = y - (m <= 2);
    // Years are counted from March, which puts the leap day at the end, and grouped in eras of 400
    // years or 146097 days. The -399 rounds negative years down. For 2026-03-01: era 5, yoe 26,
    // doy 0, doe 26 * 365 + 6 = 9496, so days = 730485 + 9496 - 719468 = 20513.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    // The constants are the serials of 1970-01-01 in the two date systems; 20513 days become 46082
    // in the 1900 system.
    double serial = date1904 ? days + 24107.0 : days + 25569.0;
    // The 1900 system counts a 29 February 1900 that never existed as serial 60. 1900-03-01 is
    // therefore 61, and earlier dates move down by one: 1900-02-28 comes out as 60 and becomes 59.
    if (!date1904 && serial < 61)
        serial -= 1;
    return serial + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// An opened workbook. After construction the package is open and there is at least one sheet
// entry; shared strings and styles wait for the first read, so listing the names does not parse
// them.
class Workbook {
public:
    Workbook(const std::filesystem::path& file, std::string bytes);

    struct SheetEntry {
        std::string name;
        std::string part; // empty for a sheet that is not a worksheet (a chart sheet)
        bool visible = true;
    };
    const std::vector<SheetEntry>& sheets() const { return sheets_; }
    Sheet read(const SheetEntry& entry);

private:
    docx::XmlPart load(const std::string& part) const;
    std::vector<Relationship> relationships(const std::string& part) const;
    void load_shared_strings();
    void load_styles();
    // Needs load_shared_strings and load_styles to have run; `ref` serves only the error message.
    Cell cell_value(pugi::xml_node c, std::string_view ref) const;

    std::string label_;
    // Optional because the package is opened in the constructor's body, where its exceptions can
    // be translated.
    std::optional<docx::ZipPackage> package_;
    std::string workbook_part_;
    std::vector<SheetEntry> sheets_;
    bool date1904_ = false;
    std::string shared_strings_part_, styles_part_;
    std::vector<std::string> shared_strings_;
    // Styles with the same number format id share one parsed format.
    std::vector<std::shared_ptr<NumberFormat>> styles_; // by cell style index
    // Used for a style index that the table does not have, which includes a workbook without
    // styles.
    std::shared_ptr<NumberFormat> general_ = std::make_shared<NumberFormat>();
};

// Reads under the entry name that find_entry returned, not under `part`. Both docx exceptions
// become SheetError here, so callers need not know them.
docx::XmlPart Workbook::load(const std::string& part) const {
    const auto name = package_->find_entry(part);
    if (!name)
        throw not_valid("缺少部件 " + part);
    try {
        return docx::XmlPart(*name, package_->read(*name));
    } catch (const docx::FormatError& e) {
        throw not_valid(e.what());
    } catch (const docx::PackageError& e) {
        throw SheetError(e.what());
    }
}

std::vector<Relationship> Workbook::relationships(const std::string& part) const {
    const std::string folder = folder_of(part);
    // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels"; the empty part
    // name gives "_rels/.rels", those of the package itself.
    const std::string rels = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    std::vector<Relationship> out;
    // A part without a relationships part has no relationships, which is no error.
    if (!package_->find_entry(rels))
        return out;
    const docx::XmlPart xml = load(rels);
    if (local_name(xml.root()) != "Relationships")
        throw not_valid("部件 " + rels + " 的根元素不是 Relationships");
    for (pugi::xml_node r = xml.root().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || local_name(r) != "Relationship")
            continue;
        // An external target is an address outside the package and must not be resolved as a part
        // name.
        if (std::string_view(r.attribute("TargetMode").value()) == "External")
            continue;
        out.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                       resolve_target(folder, r.attribute("Target").value())});
    }
    return out;
}

Workbook::Workbook(const std::filesystem::path& file, std::string bytes) : label_(file.filename().string()) {
    try {
        package_.emplace(docx::ZipPackage::from_bytes(std::move(bytes), label_));
    } catch (const docx::PackageError&) {
        throw not_valid("无法作为 zip 压缩包打开（文件已损坏，或并非 Excel 工作簿）");
    }
    // Checked separately because relationships("") would return an empty list for a missing part,
    // and the error would then blame the wrong thing.
    if (!package_->find_entry("_rels/.rels"))
        throw not_valid("缺少包关系部件 _rels/.rels");
    for (const Relationship& r : relationships(""))
        if (type_is(r.type, "officeDocument")) {
            workbook_part_ = r.target;
            break;
        }
    if (workbook_part_.empty())
        throw not_valid("包关系中没有工作簿");
    // pugixml nodes are handles into their document, so `workbook` has to stay alive while `list`
    // and its children are in use.
    const docx::XmlPart workbook = load(workbook_part_);
    if (local_name(workbook.root()) != "workbook")
        throw not_valid("主部件 " + workbook_part_ + " 不是 Excel 工作簿（根元素不是 workbook）");
    date1904_ = attribute_true(child_named(workbook.root(), "workbookPr"), "date1904");

    const std::vector<Relationship> rels = relationships(workbook_part_);
    for (const Relationship& r : rels) {
        if (type_is(r.type, "sharedStrings"))
            shared_strings_part_ = r.target;
        else if (type_is(r.type, "styles"))
            styles_part_ = r.target;
    }
    const pugi::xml_node list = child_named(workbook.root(), "sheets");
    for (pugi::xml_node s = list.first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || local_name(s) != "sheet")
            continue;
        SheetEntry entry;
        entry.name = s.attribute("name").value();
        const std::string state = s.attribute("state").value();
        entry.visible = state != "hidden" && state != "veryHidden";
        // The relationship id carries a prefix, usually "r:id", and is found under any prefix. The
        // sheet's own sheetId does not match, since the whole local name is compared.
        const std::string id = attribute_named(s, "id").value();
        // For a chart sheet the id matches but the type does not, so `part` stays empty. The entry
        // is still kept and can be named in error messages.
        for (const Relationship& r : rels)
            if (r.id == id && type_is(r.type, "worksheet"))
                entry.part = r.target;
        sheets_.push_back(entry);
    }
    if (sheets_.empty())
        throw not_valid("工作簿中没有工作表");
}

// Does nothing once the table is filled: a second pass would append every string again. Empty
// items are stored too, because cells refer to a string by its position.
void Workbook::load_shared_strings() {
    if (shared_strings_part_.empty() || !shared_strings_.empty())
        return;
    const docx::XmlPart sst = load(shared_strings_part_);
    for (pugi::xml_node si = sst.root().first_child(); si; si = si.next_sibling())
        if (si.type() == pugi::node_element && local_name(si) == "si")
            shared_strings_.push_back(string_item_text(si));
}

void Workbook::load_styles() {
    if (styles_part_.empty() || !styles_.empty())
        return;
    const docx::XmlPart styles = load(styles_part_);
    std::map<int, std::string> custom;
    for (pugi::xml_node f : child_named(styles.root(), "numFmts").children())
        if (local_name(f) == "numFmt")
            custom[f.attribute("numFmtId").as_int(-1)] = f.attribute("formatCode").value();
    // One parsed format per id: three xf entries with the ids 0, 14 and 14 give three pointers in
    // styles_ but two formats. The order of styles_ must stay that of the xf elements, since a
    // cell's `s` is an index into it.
    std::map<int, std::shared_ptr<NumberFormat>> by_id;
    for (pugi::xml_node xf : child_named(styles.root(), "cellXfs").children()) {
        if (local_name(xf) != "xf")
            continue;
        const int id = xf.attribute("numFmtId").as_int(0);
        auto& format = by_id[id];
        if (!format) {
            // A code defined in the workbook wins over the built-in one for the same id.
            const auto found = custom.find(id);
            format = std::make_shared<NumberFormat>(found != custom.end() ? found->second : builtin_format_code(id));
        }
        styles_.push_back(format);
    }
}

// Chooses by the cell's type attribute. Strings, errors and booleans return early; what is left is
// a number or an ISO date and goes through the cell's number format.
Cell Workbook::cell_value(pugi::xml_node c, std::string_view ref) const {
    const std::string_view type = c.attribute("t").value();
    pugi::xml_node v = child_named(c, "v");
    const bool has_formula = static_cast<bool>(child_named(c, "f"));
    if (type == "inlineStr")
        return {string_item_text(child_named(c, "is")), CellNote::none};
    if (type == "s") {
        const auto index = parse_number(v.child_value());
        // The range is checked on the double before the cast, as converting a negative or too
        // large value to size_t is undefined. A missing <v> gives no number and is refused too.
        if (!index || *index < 0 || *index >= static_cast<double>(shared_strings_.size()))
            throw not_valid("单元格 " + std::string(ref) + " 引用的共享字符串不存在");
        return {shared_strings_[static_cast<std::size_t>(*index)], CellNote::none};
    }
    if (type == "str") {
        // Here only a missing <v> means that no value was cached; an empty <v> is a formula whose
        // result is the empty string.
        if (has_formula && !v)
            return {"", CellNote::formula_without_value};
        return {decode_excel_escapes(v.child_value()), CellNote::none};
    }
    if (type == "e") {
        if (has_formula && !v)
            return {"", CellNote::formula_without_value};
        return {v.child_value(), CellNote::error_value};
    }
    const std::string_view text = v.child_value();
    if (!v || text.empty())
        return {"", has_formula ? CellNote::formula_without_value : CellNote::none};
    if (type == "b")
        return {text == "1" || text == "true" ? "TRUE" : "FALSE", CellNote::none};

    // A cell without `s` uses style 0, the first entry.
    const std::size_t style = c.attribute("s").as_uint(0);
    const NumberFormat& format = style < styles_.size() ? *styles_[style] : *general_;
    std::optional<double> number;
    if (type == "d") {
        number = serial_of_iso(text, date1904_);
        // Text that is no date, or below no number, is shown as it stands instead of failing the
        // whole sheet.
        if (!number)
            return {std::string(text), CellNote::none};
    } else {
        number = parse_number(text);
        if (!number)
            return {std::string(text), CellNote::none};
    }
    Cell cell = format.show(*number, date1904_);
    // 1e15 is the smallest number with 16 digits: 999999999999999 passes and 1234567890123456 is
    // marked, in either sign. Dates are left out, and a note already set by the format is kept.
    if (cell.note == CellNote::none && !format.is_date() && std::fabs(*number) >= 1e15)
        cell.note = CellNote::long_number;
    return cell;
}

Sheet Workbook::read(const SheetEntry& entry) {
    if (entry.part.empty())
        throw SheetError("工作表“" + entry.name + "”不是数据表（可能是图表），无法读取");
    load_shared_strings();
    load_styles();
    const docx::XmlPart xml = load(entry.part);
    if (local_name(xml.root()) != "worksheet")
        throw not_valid("工作表部件 " + entry.part + " 的根元素不是 worksheet");

    Sheet sheet;
    sheet.name = entry.name;
    // `slots` counts the cells allocated in all rows. `next_row` and `next_column` give the
    // position of a row or cell without an `r` attribute: right after the one before it.
    std::size_t slots = 0;
    std::size_t next_row = 0;
    for (pugi::xml_node row : child_named(xml.root(), "sheetData").children()) {
        if (local_name(row) != "row")
            continue;
        std::size_t row_index = next_row;
        if (const pugi::xml_attribute r = row.attribute("r")) {
            const unsigned long long number = r.as_ullong(0);
            // Row numbers start at 1, so 0 also stands for an attribute that holds no number. The
            // check comes before number - 1, which would wrap around.
            if (number == 0 || number > kMaxRows)
                throw not_valid("工作表 " + entry.name + " 中的行号 " + r.value() + " 无效");
            row_index = static_cast<std::size_t>(number - 1);
        }
        next_row = row_index + 1;
        std::size_t next_column = 0;
        for (pugi::xml_node c : row.children()) {
            if (local_name(c) != "c")
                continue;
            std::size_t column = next_column;
            std::string ref;
            if (const pugi::xml_attribute r = c.attribute("r")) {
                ref = r.value();
                const auto at = parse_reference(ref);
                if (!at)
                    throw not_valid("工作表 " + entry.name + " 中的单元格引用 " + ref + " 无效");
                // Only the column is taken from the reference; the row is the one of the enclosing
                // <row>.
                column = at->first;
            } else {
                ref = column_name(column) + std::to_string(row_index + 1);
            }
            next_column = column + 1;
            Cell cell = cell_value(c, ref);
            // Cells that only carry a style do not make the sheet any longer or wider.
            if (cell.text.empty() && cell.note == CellNote::none)
                continue;
            // Rows left out of the file become empty rows, so rows[r] stays Excel's row r + 1.
            if (sheet.rows.size() <= row_index)
                sheet.rows.resize(row_index + 1);
            auto& cells = sheet.rows[row_index];
            if (cells.size() <= column) {
                // Counts the gap as well: in a row that holds only A, a cell in D adds 3 + 1 - 1 =
                // 3 slots, for B, C and D. The limit is tested before the resize, so the memory is
                // never claimed.
                slots += column + 1 - cells.size();
                if (slots > kMaxCellSlots)
                    throw SheetError("工作表 " + entry.name + " 过大（超过 " + std::to_string(kMaxCellSlots) +
                                     " 个单元格），无法导入");
                cells.resize(column + 1);
            }
            // When a reference occurs twice, the later cell with content replaces the earlier one.
            cells[column] = std::move(cell);
        }
    }
    return sheet;
}

} // namespace

// Decodes the _xHHHH_ form in which Excel stores UTF-16 units such as control characters:
// "_x000D_" is a carriage return. A literal underscore is escaped as _x005F_, so "_x005F_x000D_"
// gives the text "_x000D_": decoded output is not scanned again.
std::string decode_excel_escapes(std::string text) {
    const std::size_t first = text.find("_x");
    if (first == std::string::npos)
        return text;
    auto hex_at = [&](std::size_t at) -> int {
        // An escape is exactly seven characters long. The length test comes first, so the indexing
        // after it stays inside the text.
        if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
            return -1;
        int value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char h = text[i];
            const int digit = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                              : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                              : (h >= 'A' && h <= 'F')                    ? h - 'A' + 10
                                                                          : -1;
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    std::string out = text.substr(0, first);
    for (std::size_t i = first; i < text.size();) {
        int unit = hex_at(i);
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        i += 7;
        UChar32 c = unit;
        // Characters above U+FFFF arrive as two escapes: _xD83D__xDE00_ becomes U+1F600. A lead
        // without its trail becomes U+FFFD, and `i` does not move past what follows, so that is
        // decoded on its own.
        if (U16_IS_LEAD(unit)) {
            const int trail = hex_at(i);
            if (trail >= 0 && U16_IS_TRAIL(trail)) {
                c = U16_GET_SUPPLEMENTARY(unit, trail);
                i += 7;
            } else {
                c = 0xFFFD;
            }
        } else if (U16_IS_TRAIL(unit)) {
            c = 0xFFFD;
        }
        // U+0000 is dropped, so no zero byte gets into the text.
        if (c == 0)
            continue;
        char buffer[4];
        int length = 0;
        // The macro does no checking of its own; lone surrogates have been replaced above, so `c`
        // is a valid code point and fits in four bytes.
        U8_APPEND_UNSAFE(buffer, length, c);
        out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

Sheet read_xlsx(const std::filesystem::path& file, std::string bytes, const std::string& sheet_name) {
    Workbook workbook(file, std::move(bytes));
    const auto& sheets = workbook.sheets();
    if (sheet_name.empty()) {
        for (const auto& s : sheets)
            if (s.visible && !s.part.empty())
                return workbook.read(s);
        // With every worksheet hidden, the first hidden one is read instead of failing.
        for (const auto& s : sheets)
            if (!s.part.empty())
                return workbook.read(s);
        throw not_valid("工作簿中没有数据表");
    }
    // A sheet asked for by name may be hidden. A chart sheet is found as well, and read then
    // refuses it with its own message.
    for (const auto& s : sheets)
        if (s.name == sheet_name)
            return workbook.read(s);
    std::string names;
    for (const auto& s : sheets)
        names += (names.empty() ? "" : "、") + s.name;
    throw SheetError("工作簿中没有名为“" + sheet_name + "”的工作表（现有工作表: " + names + "）");
}

// Hidden worksheets are listed, since read_xlsx can read them by name; chart sheets are left out.
std::vector<std::string> xlsx_sheet_names(const std::filesystem::path& file, std::string bytes) {
    Workbook workbook(file, std::move(bytes));
    std::vector<std::string> names;
    for (const auto& s : workbook.sheets())
        if (!s.part.empty())
            names.push_back(s.name);
    return names;
}

} // namespace sheets
