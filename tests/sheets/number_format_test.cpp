/*
 * Checks how numeric cell values become the text a spreadsheet user would see. general_number
 * covers values without a special format, and NumberFormat takes a format code and turns a value
 * into a cell with text and a note. Dates are day counts with the time of day as the fraction, so
 * one number can be shown either way depending on the code. A date code that cannot be rendered
 * gives an ISO date and a note that says so.
 */
#include "sheets/number_format.h"

#include <gtest/gtest.h>

namespace {

using sheets::CellNote;
using sheets::NumberFormat;

// The value is rounded to fifteen significant digits and then stripped of trailing zeros: 0.1 +
// 0.2 is stored as 0.30000000000000004 and shows as 0.3. In 123456789012345678 the digits after
// the fifteenth are rounded to zeros, giving 123456789012346000.
TEST(NumberFormat, GeneralShowsFifteenSignificantDigitsWithoutTrailingZeros) {
    struct Case {
        const char* label;
        double value;
        const char* shown;
    } cases[] = {
        {"zero", 0, "0"},
        {"integer", 42, "42"},
        {"no trailing .0", 3.0, "3"},
        {"binary noise rounded away", 0.1 + 0.2, "0.3"},
        {"negative", -12.5, "-12.5"},
        {"eleven-digit phone number", 13800138000.0, "13800138000"},
        {"fifteen digits kept", 123456789012345.0, "123456789012345"},
        {"eighteen digits: the last three are lost", 123456789012345678.0, "123456789012346000"},
        {"small fraction", 0.000123, "0.000123"},
        {"very large uses an exponent", 1.5e21, "1.5E+21"},
        {"very small uses an exponent", 1.25e-10, "1.25E-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sheets::general_number(c.value), c.shown);
    }
}

// Serial 1 is 1900-01-01 and 46082 is 2026-03-01. Serial 60 is 1900-02-29, a day the calendar
// lacks but Excel counts, so later serials depend on it being kept.
TEST(NumberFormat, ShowsNumbersAndDatesAsExcelDoes) {
    struct Case {
        const char* label;
        std::string code;
        // For dates the fraction is the share of a day: 0.5625 is 13.5 hours, shown as 13:30, and
        // 1.5 days under [h] are 36 hours. Rounding of seconds carries over, so 12:00:59.6 becomes
        // 12:01:00, not 12:00:60.
        double value;
        // Rounding works on the decimal digits: 2.675 is stored slightly below that value, yet
        // must show as 2.68. A separate negative section supplies its own minus sign, so -5 gives
        // ¥-5.00 with one sign only.
        const char* shown;
        // Stays none even where a plain number is shown instead, as for -1 in a date format. The
        // other value goes with the ISO fallback, which adds the time when there is a fraction:
        // 46082.25 gives 2026-03-01 06:00:00.
        CellNote note = CellNote::none;
        // With the 1904 system the same day has a serial 1462 lower, hence 46082 - 1462 for
        // 2026-03-01.
        bool date1904 = false;
    } cases[] = {
        {"General", "General", 1234.5, "1234.5"},
        {"Text format shows the number", "@", 7, "7"},
        {"0 rounds half away from zero", "0", 2.5, "3"},
        {"0 negative", "0", -2.5, "-3"},
        {"0 negative rounding to zero has no sign", "0", -0.4, "0"},
        {"0.00 from the decimal digits", "0.00", 2.675, "2.68"},
        {"#,##0", "#,##0", 1234567.4, "1,234,567"},
        {"#,##0.00 negative", "#,##0.00", -1234567.891, "-1,234,567.89"},
        {"#,##0 below a thousand", "#,##0", 999, "999"},
        {"0%", "0%", 0.256, "26%"},
        {"0.00%", "0.00%", 0.12345, "12.35%"},
        {"built-in code of id 4", sheets::builtin_format_code(4), 1000, "1,000.00"},
        {"optional decimals", "0.0#", 1.5, "1.5"},
        {"currency and a negative section", "\"¥\"#,##0.00;\"¥\"-#,##0.00", -5, "¥-5.00"},
        {"exponent falls back to General", "0.00E+00", 1234, "1234"},
        {"built-in 14: year/month/day", sheets::builtin_format_code(14), 46082, "2026/3/1"},
        {"built-in 22: date and time", sheets::builtin_format_code(22), 46082.5, "2026/3/1 12:00"},
        {"built-in 20: h:mm", sheets::builtin_format_code(20), 0.35416666666666669, "8:30"},
        {"built-in 21: seconds rounded", sheets::builtin_format_code(21), 0.5 + 59.6 / 86400, "12:01:00"},
        {"built-in 18: AM/PM", sheets::builtin_format_code(18), 0.75, "6:00 PM"},
        {"built-in 15: month abbreviation", sheets::builtin_format_code(15), 46082, "1-Mar-26"},
        {"built-in 31: Chinese date", sheets::builtin_format_code(31), 46082, "2026年3月1日"},
        {"built-in 27: Chinese year and month", sheets::builtin_format_code(27), 46082, "2026年3月"},
        {"built-in 28: Chinese month and day", sheets::builtin_format_code(28), 46082, "3月1日"},
        {"built-in 32: Chinese hours and minutes", sheets::builtin_format_code(32), 0.5625, "13时30分"},
        {"built-in 55: 上午/下午", sheets::builtin_format_code(55), 0.5625, "下午1时30分"},
        {"built-in 58", sheets::builtin_format_code(58), 46082, "3月1日"},
        {"custom quoted 年月日", "yyyy\"年\"m\"月\"d\"日\"", 46082, "2026年3月1日"},
        {"custom unquoted 年月日", "yyyy年m月d日", 46082, "2026年3月1日"},
        {"custom iso", "yyyy-mm-dd", 46082, "2026-03-01"},
        {"custom with locale tag", "[$-804]yyyy/mm/dd;@", 46082, "2026/03/01"},
        {"mm after hh is minutes", "hh:mm", 0.5 + 5.0 / 1440, "12:05"},
        {"mm before ss is minutes", "mm:ss", 90.0 / 86400, "01:30"},
        {"elapsed hours", "[h]:mm:ss", 1.5, "36:00:00"},
        {"fraction of a second", "mm:ss.0", 1.26 / 86400, "00:01.3"},
        {"Chinese weekday", "yyyy/m/d aaaa", 46082, "2026/3/1 星期日"},
        {"English weekday and month", "dddd, mmmm d", 46082, "Sunday, March 1"},
        {"two-digit year", "yy/m/d", 46082, "26/3/1"},
        {"1904 date system", "yyyy-mm-dd", 46082 - 1462, "2026-03-01", CellNote::none, true},
        {"1900-02-29 exists in Excel", "yyyy-mm-dd", 60, "1900-02-29"},
        {"first day of 1900", "yyyy-mm-dd", 1, "1900-01-01"},
        {"system long date is not rendered", "[$-F800]dddd, mmmm dd, yyyy", 46082, "2026-03-01",
         CellNote::unknown_date_format},
        {"era year is not rendered", "ggge\"年\"m\"月\"d\"日\"", 46082, "2026-03-01", CellNote::unknown_date_format},
        {"Chinese numerals are not rendered", "[DBNum1]yyyy\"年\"m\"月\"", 46082.25, "2026-03-01 06:00:00",
         CellNote::unknown_date_format},
        {"negative value in a date format", "yyyy-mm-dd", -1, "-1"},
    };
    for (const auto& c : cases) {
        // The format code is added to the trace because the labels alone do not always give it.
        SCOPED_TRACE(std::string(c.label) + " [" + c.code + "]");
        const sheets::Cell cell = NumberFormat(c.code).show(c.value, c.date1904);
        EXPECT_EQ(cell.text, c.shown);
        EXPECT_EQ(cell.note, c.note);
    }
}

TEST(NumberFormat, KnowsWhichFormatsAreDates) {
    EXPECT_TRUE(NumberFormat(sheets::builtin_format_code(14)).is_date());
    EXPECT_TRUE(NumberFormat(sheets::builtin_format_code(36)).is_date());
    // Elapsed time counts as a date format too, although it has no calendar part.
    EXPECT_TRUE(NumberFormat("[h]:mm").is_date());
    EXPECT_FALSE(NumberFormat("General").is_date());
    // The d in [Red] is part of a colour name and must not be taken for a day; likewise the
    // letters of the quoted "days" below.
    EXPECT_FALSE(NumberFormat("#,##0.00_);[Red](#,##0.00)").is_date());
    EXPECT_FALSE(NumberFormat("0.00\"days\"").is_date());
}

// Indexes start at 0 and the letters have no zero digit, so after Z (25) comes AA (26), and after
// ZZ (701) comes AAA (702). 16383 is the last column of an Excel sheet.
TEST(ColumnName, CountsLikeExcel) {
    EXPECT_EQ(sheets::column_name(0), "A");
    EXPECT_EQ(sheets::column_name(25), "Z");
    EXPECT_EQ(sheets::column_name(26), "AA");
    EXPECT_EQ(sheets::column_name(701), "ZZ");
    EXPECT_EQ(sheets::column_name(702), "AAA");
    EXPECT_EQ(sheets::column_name(16383), "XFD");
}

} // namespace
