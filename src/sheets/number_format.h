#pragma once

#include "sheets/sheet_data.h"

#include <string>
#include <string_view>
#include <vector>

namespace sheets {

// The format code Excel gives a built-in number format id in a Chinese (zh-CN) installation; "General" for ids
// without a fixed code.
std::string builtin_format_code(int id);

// A number as the General format shows it: up to 15 significant digits, no trailing zeros or decimal point, an
// exponent ("1.5E+21") only for very large or very small values.
std::string general_number(double value);

// A cell number format: parsed once from its code, then applied to every cell of that style.
class NumberFormat {
public:
    NumberFormat() = default;
    explicit NumberFormat(std::string_view code);

    // True when the format shows a date or a time.
    bool is_date() const { return kind_ == Kind::date; }
    // `value` as Excel shows it in this format; `date1904` is the workbook's date system.
    Cell show(double value, bool date1904) const;

    // One piece of a parsed format code.
    struct Token {
        enum class Type {
            literal, year2, year4, month, month2, month_abbr, month_name, month_letter, day, day2, weekday_abbr,
            weekday_name, cn_weekday_abbr, cn_weekday_name, hour, hour2, minute, minute2, second, second2,
            fraction, am_pm, elapsed_hours, elapsed_minutes, elapsed_seconds, digits
        };
        Type type = Type::literal;
        std::string text; // literal text; the AM/PM pair ("AM/PM", "A/P", "上午/下午")
        int width = 0;    // digits of a fraction or an elapsed unit
    };

private:
    enum class Kind { general, number, date };
    // The decimal layout of one numeric section.
    struct NumberSection {
        std::string prefix, suffix;
        int integer_zeros = 0;
        int decimals = 0;          // places always shown ("0.00")
        int optional_decimals = 0; // places shown when not zero ("0.0#")
        bool thousands = false;
        bool percent = false;
        bool general = false;
    };

    Cell show_date(double value, bool date1904) const;
    std::string show_section(const NumberSection& section, double value) const;

    Kind kind_ = Kind::general;
    bool unknown_date_ = false;
    std::vector<Token> tokens_;
    std::vector<NumberSection> sections_;
};

} // namespace sheets
