#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sheets {

// The text of a delimited file as UTF-8: the encoding from a byte-order mark (UTF-8, UTF-16LE, UTF-16BE), else
// UTF-8 when the bytes are well-formed UTF-8, else GB18030 (which covers GBK and GB2312). Throws SheetError.
std::string decode_text_file(std::string_view bytes);

// Rows of delimited text (RFC 4180): quoted fields may hold delimiters, doubled quotes and line breaks; a line
// break inside a field becomes "\n". An empty line is an empty row; the line break after the last row ends it.
std::vector<std::vector<std::string>> parse_delimited(std::string_view text, char delimiter);

// Rows as CSV for Excel: UTF-8 with a byte-order mark, comma-separated, CRLF after every row; a field holding a
// comma, a quote or a line break is quoted, with its quotes doubled.
std::string csv_text(const std::vector<std::vector<std::string>>& rows);

} // namespace sheets
