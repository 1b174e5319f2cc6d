/*
 * Parses a spreadsheet format code once, in the NumberFormat constructor, and then renders doubles
 * with it in show(). The constructor reads the first section as date tokens; if it finds no date
 * part, it reads up to three sections as number layouts, and a number code it cannot handle stays
 * General. show() chooses between show_date(), show_section() and general_number() by the kind of
 * format and the value. Numbers pass through decimal_of(), so rounding works on 15 decimal digits
 * and not on the binary value; dates pass through date_parts(), which rounds the time before
 * splitting it.
 */
#include "sheets/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace sheets {
namespace {

using Type = NumberFormat::Token::Type;

// The digits of a positive value as Excel keeps them: 15 significant digits, value = 0.digits x 10^point.
struct Decimal {
    std::string digits;
    int point = 0;
};

// Lets printf round to 15 significant digits and reads them back: 2.675 prints as
// "2.67500000000000e+00", so the first digit is buffer[0], the other 14 start at buffer + 2, and
// exponent 0 becomes point 1. The value must be positive, since a minus sign would shift these
// positions.
Decimal decimal_of(double positive) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.14e", positive);
    Decimal d;
    d.digits.push_back(buffer[0]);
    d.digits.append(buffer + 2, 14);
    d.point = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
    return d;
}

// `positive` rounded half away from zero to `decimals` places, from its 15 significant digits (so 2.675 gives
// 2.68 as in Excel, not 2.67 as printf would): the integer digits (at least "0") and exactly `decimals` more.
std::pair<std::string, std::string> fixed_digits(double positive, int decimals) {
    std::string kept;
    if (positive > 0) {
        const Decimal d = decimal_of(positive);
        // How many of the digits stay. For 2.675 to two places it is 1 + 2 = 3: "267" stays and
        // the next digit, 5, rounds it up to "268". When it is negative, the value is below a
        // tenth of the last place, so nothing stays and the result is zero.
        const int keep = d.point + decimals;
        bool round_up = false;
        if (keep >= static_cast<int>(d.digits.size())) {
            kept = d.digits + std::string(static_cast<std::size_t>(keep) - d.digits.size(), '0');
        } else if (keep >= 0) {
            // With `keep` at 0 this is empty, yet the first digit still decides: 0.5 to no places
            // becomes "1" through the insertion below.
            kept = d.digits.substr(0, static_cast<std::size_t>(keep));
            round_up = d.digits[static_cast<std::size_t>(keep)] >= '5';
        }
        if (round_up) {
            // Carries through trailing nines; when they reach the front, a new leading 1 is
            // needed: 9.99 to one place keeps "99", which becomes "00" and then "100", split below
            // into 10 and 0.
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
                kept[static_cast<std::size_t>(i--)] = '0';
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[static_cast<std::size_t>(i)];
        }
    }
    const auto fraction_size = static_cast<std::size_t>(decimals);
    // Ensures one integer digit before the fraction: 0.05 to two places keeps "5", padded to "005"
    // and split into "0" and "05".
    if (kept.size() < fraction_size + 1)
        kept.insert(0, fraction_size + 1 - kept.size(), '0');
    std::string integer = kept.substr(0, kept.size() - fraction_size);
    const std::size_t first = integer.find_first_not_of('0');
    integer = first == std::string::npos ? "0" : integer.substr(first);
    return {integer, kept.substr(kept.size() - fraction_size)};
}

// Expects bare digits. A comma goes before a digit when the digits from it to the end are a
// multiple of three: "1234567" gives "1,234,567".
std::string with_thousands(const std::string& integer) {
    std::string out;
    const std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.push_back(',');
        out.push_back(integer[i]);
    }
    return out;
}

std::string two_digits(long v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02ld", v);
    return buffer;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool starts_with_ignoring_case(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && equals_ignoring_case(s.substr(at, prefix.size()), prefix);
}

// The sections of a format code (split at semicolons outside quotes, escapes and brackets).
std::vector<std::string> split_sections(std::string_view code) {
    std::vector<std::string> sections(1);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
        // Quotes, escapes and brackets are copied with their marks, since the readers of a section
        // interpret them later. An escaped character is taken together with its backslash, so an
        // escaped semicolon does not split.
        if (c == '\\' && i + 1 < code.size()) {
            sections.back().push_back(code[++i]);
        } else if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            const std::size_t end = code.find(close, i + 1);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end + 1;
            sections.back().append(code.substr(i + 1, stop - i - 1));
            i = stop - 1;
        }
    }
    return sections;
}

// The currency text of a bracketed locale tag ("[$¥-804]" gives "¥", "[$-804]" nothing).
std::string currency_of(std::string_view bracket) {
    if (bracket.empty() || bracket[0] != '$')
        return "";
    const std::size_t dash = bracket.find('-');
    return std::string(bracket.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
}

// Codes that stand for literal text in sections of every kind: "quoted text", \x (x itself), _x (a space as wide as x)
// and *x (x repeated to fill the cell, left out here). When one starts at `at`, passes its text to `literal` and
// returns the position after it; otherwise returns `at`.
template <class Literal> std::size_t literal_code(std::string_view s, std::size_t at, Literal&& literal) {
    const char c = s[at];
    if (c == '"') {
        const std::size_t end = s.find('"', at + 1);
        // Without a closing quote the text runs to the end and the position returned is s.size() +
        // 1, so callers must compare it with <, as their loops do.
        const std::size_t stop = end == std::string_view::npos ? s.size() : end;
        literal(s.substr(at + 1, stop - at - 1));
        return stop + 1;
    }
    if (at + 1 < s.size()) {
        if (c == '\\') {
            literal(s.substr(at + 1, 1));
            return at + 2;
        }
        if (c == '_') {
            literal(" ");
            return at + 2;
        }
        if (c == '*')
            return at + 2;
    }
    return at;
}

// Date and time tokens of one section; `unknown` is set for a part this reader does not render (eras, Chinese
// numerals, the system's long date, digit placeholders and the like).
std::vector<NumberFormat::Token> date_tokens(std::string_view s, bool& unknown) {
    std::vector<NumberFormat::Token> tokens;
    // Adjacent literals are merged into one token. Plain characters arrive one byte at a time, so
    // the merging also puts multi-byte UTF-8 characters back together.
    auto literal = [&](std::string_view text) {
        if (!tokens.empty() && tokens.back().type == Type::literal)
            tokens.back().text.append(text);
        else
            tokens.push_back({Type::literal, std::string(text), 0});
    };
    auto add = [&](Type type, int width = 0) { tokens.push_back({type, {}, width}); };
    auto run_of = [&](std::size_t at) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(s[at])));
        std::size_t n = 0;
        while (at + n < s.size() && std::tolower(static_cast<unsigned char>(s[at + n])) == lower)
            ++n;
        return n;
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Literals come first so that letters in quotes or after a backslash are not taken for
        // date codes: the d in a quoted "day" stays text.
        if (const std::size_t next = literal_code(s, i, literal); next != i) {
            i = next;
        } else if (c == '[') {
            const std::size_t end = s.find(']', i);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            const std::string_view inside = s.substr(i + 1, stop - i - 1);
            const std::size_t n = inside.size();
            // An elapsed part must repeat one letter, as in [h] or [mm], and the count becomes the
            // least width. Colours and conditions such as [Red] or [>=100] match no branch here
            // and leave no token.
            const bool all_same = n > 0 && std::all_of(inside.begin(), inside.end(), [&](char x) {
                                      return std::tolower(static_cast<unsigned char>(x)) ==
                                             std::tolower(static_cast<unsigned char>(inside[0]));
                                  });
            const char first = n ? static_cast<char>(std::tolower(static_cast<unsigned char>(inside[0]))) : 0;
            if (all_same && first == 'h')
                add(Type::elapsed_hours, static_cast<int>(n));
            else if (all_same && first == 'm')
                add(Type::elapsed_minutes, static_cast<int>(n));
            else if (all_same && first == 's')
                add(Type::elapsed_seconds, static_cast<int>(n));
            else if (!inside.empty() && inside[0] == '$') {
                // [$-F800] and [$-F400] stand for the system's own long date and time formats.
                if (starts_with_ignoring_case(inside, 0, "$-F"))
                    unknown = true;
                literal(currency_of(inside));
            } else if (starts_with_ignoring_case(inside, 0, "DBNum") || starts_with_ignoring_case(inside, 0, "NatNum"))
                unknown = true;
            i = stop + 1;
        } else if (lower == 'y') {
            const std::size_t n = run_of(i);
            add(n <= 2 ? Type::year2 : Type::year4);
            i += n;
        } else if (lower == 'm') {
            const std::size_t n = run_of(i);
            // Longer runs are clamped to the last entry, which keeps the index inside the table.
            // Whether m means minutes is decided after the loop, once the tokens on both sides are
            // known.
            static const Type months[] = {Type::month, Type::month2, Type::month_abbr, Type::month_name,
                                          Type::month_letter};
            add(months[std::min<std::size_t>(n, 5) - 1]);
            i += n;
        } else if (lower == 'd') {
            const std::size_t n = run_of(i);
            static const Type days[] = {Type::day, Type::day2, Type::weekday_abbr, Type::weekday_name};
            add(days[std::min<std::size_t>(n, 4) - 1]);
            i += n;
        } else if (lower == 'h') {
            const std::size_t n = run_of(i);
            add(n == 1 ? Type::hour : Type::hour2);
            i += n;
        } else if (lower == 's') {
            const std::size_t n = run_of(i);
            add(n == 1 ? Type::second : Type::second2);
            i += n;
        } else if (starts_with_ignoring_case(s, i, "AM/PM")) {
            // Tested before the single letter a, which would otherwise take this A as a weekday
            // run and mark the format unknown. The text tells show_date() which pair to write.
            tokens.push_back({Type::am_pm, "AM/PM", 0});
            i += 5;
        } else if (starts_with_ignoring_case(s, i, "A/P")) {
            tokens.push_back({Type::am_pm, "A/P", 0});
            i += 3;
        } else if (s.substr(i, 13) == "上午/下午") {
            tokens.push_back({Type::am_pm, "上午/下午", 0});
            i += 13;
        } else if (lower == 'a') {
            const std::size_t n = run_of(i);
            if (n == 3)
                add(Type::cn_weekday_abbr);
            else if (n >= 4)
                add(Type::cn_weekday_name);
            else
                unknown = true;
            i += n;
        } else if (c == '.' && i + 1 < s.size() && s[i + 1] == '0' && !tokens.empty() &&
                   (tokens.back().type == Type::second || tokens.back().type == Type::second2 ||
                    tokens.back().type == Type::elapsed_seconds)) {
            // Reached only for a point directly after seconds, as in ss.00, so these zeros are
            // fractions of a second and not digit placeholders. A run longer than three is
            // consumed whole but shown with three digits.
            std::size_t n = 0;
            while (i + 1 + n < s.size() && s[i + 1 + n] == '0')
                ++n;
            add(Type::fraction, static_cast<int>(std::min<std::size_t>(n, 3)));
            i += 1 + n;
        } else if (lower == 'e' || lower == 'g' || lower == 'b' || c == '0' || c == '#' || c == '?' || c == '@') {
            // Era years, Buddhist years, digit placeholders, text: not a date this reader renders.
            unknown = true;
            // This token does not make the section a date: "0.00" yields only digits and literals,
            // so the constructor goes on to read it as a number.
            add(Type::digits);
            ++i;
        } else {
            literal(s.substr(i, 1));
            ++i;
        }
    }
    // "m" and "mm" are minutes right after an hour or right before a second.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type != Type::month && tokens[i].type != Type::month2)
            continue;
        // Literals between the parts are skipped: in "h:mm" the m follows an hour, in "mm:ss" it
        // precedes seconds, and in "yyyy-mm-dd" neither holds, so it stays a month.
        auto previous = i;
        while (previous > 0 && tokens[previous - 1].type == Type::literal)
            --previous;
        auto next = i + 1;
        while (next < tokens.size() && tokens[next].type == Type::literal)
            ++next;
        const bool after_hour = previous > 0 && (tokens[previous - 1].type == Type::hour ||
                                                 tokens[previous - 1].type == Type::hour2 ||
                                                 tokens[previous - 1].type == Type::elapsed_hours);
        const bool before_second = next < tokens.size() && (tokens[next].type == Type::second ||
                                                            tokens[next].type == Type::second2 ||
                                                            tokens[next].type == Type::elapsed_seconds);
        if (after_hour || before_second)
            tokens[i].type = tokens[i].type == Type::month ? Type::minute : Type::minute2;
    }
    return tokens;
}

bool is_date_token(Type t) {
    return t != Type::literal && t != Type::digits;
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(long z, long& y, long& m, long& d) {
    // Moves day 0 to the 1st of March of year 0. With years that begin in March the leap day comes
    // last, so the month lengths need no leap test.
    z += 719468;
    // A Gregorian cycle is 400 years of 146097 days. Subtracting 146096 first makes the division
    // round down for negative z too, which keeps `doe` in 0 to 146096.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For 1970-01-01, z is 719468, era 4, doe
    // 135080, yoe 369, doy 306 and mp 10, which gives the 1st of January; the last step turns 1969
    // into 1970.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// Indexed by month - 1. Abbreviations are cut from these names by bytes, so the names must stay
// ASCII with at least three letters.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kCnWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// The parts of a date serial number, time rounded to `fraction_digits` places of a second.
struct DateParts {
    long year = 0, month = 0, day = 0, weekday = 0;
    long long whole_days = 0;
    long hour = 0, minute = 0, second = 0, fraction = 0;
};

// Serial numbers Excel can show as a date: 0 (its "1900-01-00") up to 9999-12-31.
constexpr double kLastSerial1900 = 2958465.0;
// The 1904 system counts 1904-01-01 as day 0, so the same last day has a number 1462 lower.
constexpr double kLastSerial1904 = 2957003.0;

DateParts date_parts(double serial, bool date1904, int fraction_digits) {
    long long scale = 1;
    for (int i = 0; i < fraction_digits; ++i)
        scale *= 10;
    const double days_floor = std::floor(serial);
    auto whole = static_cast<long long>(days_floor);
    // The time is rounded once, in the smallest unit shown, and then split by integer division, so
    // no field can show 60 seconds. With scale 1, 0.999999 of a day is 86399.91 and rounds to
    // 86400, a full day that moves to the date; with scale 10 it rounds to 863999 and stays at
    // 23:59:59.9.
    long long units = std::llround((serial - days_floor) * 86400.0 * static_cast<double>(scale));
    if (units >= 86400 * scale) {
        units -= 86400 * scale;
        ++whole;
    }
    DateParts p;
    p.whole_days = whole;
    p.fraction = static_cast<long>(units % scale);
    const long long seconds = units / scale;
    p.hour = static_cast<long>(seconds / 3600);
    p.minute = static_cast<long>(seconds / 60 % 60);
    p.second = static_cast<long>(seconds % 60);

    long days_since_epoch = 0;
    if (date1904) {
        days_since_epoch = static_cast<long>(whole) - 24107;
    } else if (whole == 60) {
        // The 29th of February 1900 that Excel counts (as Lotus 1-2-3 did) though it never was.
        p.year = 1900, p.month = 2, p.day = 29, p.weekday = 3;
        return p;
    } else if (whole == 0) {
        p.year = 1900, p.month = 1, p.day = 0, p.weekday = 6;
        return p;
    } else {
        // Days before the invented one need an offset one smaller: 59 gives -25509, which is
        // 1900-02-28, and 61 gives -25508, the day after.
        days_since_epoch = static_cast<long>(whole) - (whole < 60 ? 25568 : 25569);
    }
    civil_from_days(days_since_epoch, p.year, p.month, p.day);
    // The remainder of a negative count can be as low as -6; adding 11, which is 4 for Thursday
    // plus 7, keeps the sum positive before the second remainder.
    p.weekday = ((days_since_epoch % 7) + 11) % 7; // 1970-01-01 was a Thursday
    return p;
}

// The time appears only when it is not midnight, and fractions of a second are left out.
std::string iso_date(const DateParts& p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04ld-%02ld-%02ld", p.year, p.month, p.day);
    std::string out = buffer;
    if (p.hour || p.minute || p.second) {
        std::snprintf(buffer, sizeof buffer, " %02ld:%02ld:%02ld", p.hour, p.minute, p.second);
        out += buffer;
    }
    return out;
}

// Code of the built-in formats that a workbook may use without declaring them.
const std::map<int, const char*>& builtin_codes() {
    // Built on the first call and shared afterwards. In entry 13 the escaped question mark is a
    // plain one; it keeps the characters from forming a trigraph, which older C++ standards turn
    // into a backslash.
    static const std::map<int, const char*> codes = {
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/??"},
        {14, "yyyy/m/d"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "yyyy/m/d h:mm"},
        {27, "yyyy\"年\"m\"月\""},
        {28, "m\"月\"d\"日\""},
        {29, "m\"月\"d\"日\""},
        {30, "m-d-yy"},
        {31, "yyyy\"年\"m\"月\"d\"日\""},
        {32, "h\"时\"mm\"分\""},
        {33, "h\"时\"mm\"分\"ss\"秒\""},
        {34, "上午/下午h\"时\"mm\"分\""},
        {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {36, "yyyy\"年\"m\"月\""},
        {37, "#,##0 ;(#,##0)"},
        {38, "#,##0 ;[Red](#,##0)"},
        {39, "#,##0.00;(#,##0.00)"},
        {40, "#,##0.00;[Red](#,##0.00)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mm:ss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
        {50, "yyyy\"年\"m\"月\""},
        {51, "m\"月\"d\"日\""},
        {52, "yyyy\"年\"m\"月\""},
        {53, "m\"月\"d\"日\""},
        {54, "m\"月\"d\"日\""},
        {55, "上午/下午h\"时\"mm\"分\""},
        {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
        {57, "yyyy\"年\"m\"月\""},
        {58, "m\"月\"d\"日\""},
    };
    return codes;
}

} // namespace

std::string builtin_format_code(int id) {
    const auto& codes = builtin_codes();
    const auto found = codes.find(id);
    return found == codes.end() ? "General" : found->second;
}

std::string general_number(double value) {
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : "#NUM!";
    const double magnitude = std::fabs(value);
    Decimal d = decimal_of(magnitude);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    std::string out = value < 0 ? "-" : "";
    // Outside this range one digit stands before the point: 1.5e21 has digits "15" and point 22,
    // so it becomes 1.5E+21.
    if (magnitude >= 1e21 || magnitude < 1e-9) {
        const int exponent = d.point - 1;
        out += d.digits.substr(0, 1);
        if (d.digits.size() > 1)
            out += "." + d.digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += two_digits(std::abs(exponent));
        return out;
    }
    const auto length = static_cast<int>(d.digits.size());
    // `point` says where the decimal point falls: 0.05 has digits "5" and point -1, so one zero
    // goes between the point and the 5; 1200 has "12" and 4, so two zeros follow; 1234.5 has
    // "12345" and 4, so the digits are split after the fourth.
    if (d.point <= 0)
        out += "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
    else if (d.point >= length)
        out += d.digits + std::string(static_cast<std::size_t>(d.point - length), '0');
    else
        out += d.digits.substr(0, static_cast<std::size_t>(d.point)) + "." +
               d.digits.substr(static_cast<std::size_t>(d.point));
    return out;
}

NumberFormat::NumberFormat(std::string_view code) {
    if (code.empty() || equals_ignoring_case(code, "General") || code == "@")
        return;
    const std::vector<std::string> sections = split_sections(code);
    bool unknown = false;
    // The date reading comes first and looks at the first section only. Its tokens and the unknown
    // flag are dropped when none of them is a date part.
    std::vector<Token> tokens = date_tokens(sections[0], unknown);
    if (std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return is_date_token(t.type); })) {
        kind_ = Kind::date;
        unknown_date_ = unknown;
        tokens_ = std::move(tokens);
        return;
    }

    // The sections serve positive, negative and zero values in that order; a fourth, for text, is
    // not read because show() receives only numbers.
    for (std::size_t n = 0; n < sections.size() && n < 3; ++n) {
        const std::string& s = sections[n];
        NumberSection section;
        bool digits_seen = false, after_point = false, supported = true;
        // Text before the first digit code is prefix, text after it suffix, which is why a leading
        // point and General must set `digits_seen` too.
        auto literal = [&](std::string_view text) { (digits_seen ? section.suffix : section.prefix).append(text); };
        for (std::size_t i = 0; i < s.size() && supported;) {
            const char c = s[i];
            if (const std::size_t next = literal_code(s, i, literal); next != i) {
                i = next;
            } else if (c == '[') {
                const std::size_t end = s.find(']', i);
                const std::size_t stop = end == std::string::npos ? s.size() : end;
                literal(currency_of(std::string_view(s).substr(i + 1, stop - i - 1)));
                i = stop + 1;
            } else if (c == '0' || c == '#' || c == '?') {
                if (digits_seen && !section.suffix.empty())
                    supported = false; // text between digits (phone-number layouts): not rendered here
                digits_seen = true;
                if (after_point) {
                    // Zeros after the point demand digits, # and ? allow them: "0.0##" gives one
                    // decimal and two optional ones. Before the point only zeros count, as the
                    // least integer width.
                    if (c == '0' && section.optional_decimals == 0)
                        ++section.decimals;
                    else
                        ++section.optional_decimals;
                } else if (c == '0') {
                    ++section.integer_zeros;
                }
                ++i;
            } else if (c == '.' && !after_point && (digits_seen || (i + 1 < s.size() && s[i + 1] == '0'))) {
                after_point = true;
                digits_seen = true;
                ++i;
            } else if (c == ',' && digits_seen && !after_point) {
                section.thousands = true;
                ++i;
            } else if (c == '%') {
                section.percent = true;
                literal("%");
                ++i;
            } else if (starts_with_ignoring_case(s, i, "General")) {
                section.general = true;
                digits_seen = true;
                i += 7;
            } else if (c == 'E' || c == 'e' || c == '/' || c == '@') {
                supported = false;
            } else {
                literal(std::string_view(s).substr(i, 1));
                ++i;
            }
        }
        // One unsupported section gives up the whole code, even when earlier ones were stored:
        // kind_ is set only after the loop, and show() checks it before using sections_.
        if (!supported)
            return; // General
        sections_.push_back(section);
    }
    kind_ = Kind::number;
}

// `value` must not be negative: show() passes a magnitude and deals with the sign, and
// fixed_digits() treats a negative number as zero.
std::string NumberFormat::show_section(const NumberSection& section, double value) const {
    if (section.general)
        return section.prefix + general_number(value) + section.suffix;
    const int required = section.decimals;
    const int places = required + section.optional_decimals;
    // Rounds to the most places the section allows, then trims: under "0.0##" 1.5 comes back with
    // "500", cut to the one required digit. A percentage may carry binary noise (0.07 * 100 is
    // slightly above 7), which the rounding to 15 digits removes.
    auto [integer, fraction] = fixed_digits(section.percent ? value * 100 : value, places);
    while (static_cast<int>(fraction.size()) > required && fraction.back() == '0')
        fraction.pop_back();
    if (integer == "0" && section.integer_zeros == 0)
        integer.clear();
    else if (static_cast<int>(integer.size()) < section.integer_zeros)
        integer.insert(0, static_cast<std::size_t>(section.integer_zeros) - integer.size(), '0');
    // Grouping comes after the zero padding, so that 5 under "0,000" becomes 0,005.
    if (section.thousands)
        integer = with_thousands(integer);
    std::string number = integer;
    // When optional decimals have all been trimmed, the point goes too: 3 under "0.##" gives 3.
    if (places > 0 && (required > 0 || !fraction.empty()))
        number += "." + fraction;
    return section.prefix + number + section.suffix;
}

Cell NumberFormat::show(double value, bool date1904) const {
    if (!std::isfinite(value))
        return {"#NUM!", CellNote::error_value};
    if (kind_ == Kind::date) {
        const double last = date1904 ? kLastSerial1904 : kLastSerial1900;
        // The upper bound admits times on the last day. A number outside the calendar is shown as
        // in General, with no note.
        if (value >= 0 && value < last + 1)
            return show_date(value, date1904);
        return {general_number(value), CellNote::none};
    }
    if (kind_ == Kind::general || sections_.empty())
        return {general_number(value), CellNote::none};
    // The negative section brings its own sign, so it receives the magnitude: -5 under
    // "0.00;(0.00)" becomes (5.00).
    if (value < 0 && sections_.size() >= 2)
        return {show_section(sections_[1], -value), CellNote::none};
    if (value == 0 && sections_.size() >= 3)
        return {show_section(sections_[2], 0), CellNote::none};
    std::string shown = show_section(sections_[0], std::fabs(value));
    // No minus sign before a value that rounds to zero.
    if (value < 0 && shown.find_first_of("123456789") != std::string::npos)
        shown.insert(0, "-");
    return {shown, CellNote::none};
}

Cell NumberFormat::show_date(double value, bool date1904) const {
    int fraction_digits = 0;
    bool twelve_hour = false;
    // A first pass is needed because a later token can change an earlier one: AM/PM after the hour
    // switches it to the 12-hour clock, and the widest fraction sets how finely the time is
    // rounded.
    for (const Token& t : tokens_) {
        if (t.type == Type::fraction)
            fraction_digits = std::max(fraction_digits, t.width);
        if (t.type == Type::am_pm)
            twelve_hour = true;
    }
    const DateParts p = date_parts(value, date1904, fraction_digits);
    if (unknown_date_)
        return {iso_date(p), CellNote::unknown_date_format};

    std::string out;
    char buffer[32];
    for (const Token& t : tokens_) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1; the am_pm case reads p.hour, which
        // stays on 24 hours.
        const long hour = twelve_hour ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        switch (t.type) {
        case Type::literal: out += t.text; break;
        case Type::year2: out += two_digits(p.year % 100); break;
        case Type::year4: out += std::to_string(p.year); break;
        case Type::month: out += std::to_string(p.month); break;
        case Type::month2: out += two_digits(p.month); break;
        case Type::month_abbr: out += std::string(kMonthNames[p.month - 1]).substr(0, 3); break;
        case Type::month_name: out += kMonthNames[p.month - 1]; break;
        case Type::month_letter: out += kMonthNames[p.month - 1][0]; break;
        case Type::day: out += std::to_string(p.day); break;
        case Type::day2: out += two_digits(p.day); break;
        case Type::weekday_abbr: out += std::string(kWeekdayNames[p.weekday]).substr(0, 3); break;
        case Type::weekday_name: out += kWeekdayNames[p.weekday]; break;
        case Type::cn_weekday_abbr: out += kCnWeekdays[p.weekday]; break;
        case Type::cn_weekday_name: out += std::string("星期") + kCnWeekdays[p.weekday]; break;
        case Type::hour: out += std::to_string(hour); break;
        case Type::hour2: out += two_digits(hour); break;
        case Type::minute: out += std::to_string(p.minute); break;
        case Type::minute2: out += two_digits(p.minute); break;
        case Type::second: out += std::to_string(p.second); break;
        case Type::second2: out += two_digits(p.second); break;
        case Type::fraction:
            // Padding comes before cutting: with three digits a fraction of 50 is "050", so a
            // token of width 1 shows .0. The point is written here because date_tokens() consumed
            // it with the zeros.
            std::snprintf(buffer, sizeof buffer, "%0*ld", fraction_digits, p.fraction);
            out += "." + std::string(buffer).substr(0, static_cast<std::size_t>(t.width));
            break;
        case Type::am_pm:
            if (t.text == "上午/下午")
                out += p.hour < 12 ? "上午" : "下午";
            else if (t.text == "A/P")
                out += p.hour < 12 ? "A" : "P";
            else
                out += p.hour < 12 ? "AM" : "PM";
            break;
        case Type::elapsed_hours:
        case Type::elapsed_minutes:
        case Type::elapsed_seconds: {
            // Counts from serial 0, not from midnight, and minutes and seconds build on the hours:
            // 1.5 gives 1 * 24 + 12 = 36 for [h] and 36 * 60 = 2160 for [m]. The width is a
            // minimum, so [hh] writes 5 hours as 05.
            long long total = p.whole_days * 24 + p.hour;
            if (t.type != Type::elapsed_hours)
                total = total * 60 + p.minute;
            if (t.type == Type::elapsed_seconds)
                total = total * 60 + p.second;
            std::snprintf(buffer, sizeof buffer, "%0*lld", t.width, total);
            out += buffer;
            break;
        }
        case Type::digits: break;
        }
    }
    return {out, CellNote::none};
}

} // namespace sheets
