#include "sheets/legacy_encoding.h"

#include "common/windows_text.h"

#include <climits>
#include <vector>

#include <windows.h>

namespace sheets::detail {
namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936; // the ANSI code page of Simplified Chinese Windows

// GB18030 where the system has it (every Windows since Vista); else GBK, its two-byte part, which is what Excel and
// WPS write on Chinese Windows. Wine, for one, has only GBK.
UINT code_page() {
    return ::IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
}

// The UTF-16 of `bytes`, or false when they hold a sequence the code page does not map (or too much for one call).
bool to_wide(UINT page, std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty())
        return true;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length) == length;
}

// Where each character of well-formed GB18030 starts: one byte below 0x80, two bytes [81-FE][40-7E 80-FE], four
// bytes [81-FE][30-39][81-FE][30-39]. Stops at the first byte that starts no such sequence and returns its offset.
std::size_t character_starts(std::string_view bytes, std::vector<std::size_t>& starts) {
    auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        const std::size_t left = bytes.size() - i;
        std::size_t length = 0;
        if (b(0) < 0x80)
            length = 1;
        else if (in(b(0), 0x81, 0xFE) && left >= 2 && (in(b(1), 0x40, 0x7E) || in(b(1), 0x80, 0xFE)))
            length = 2;
        else if (in(b(0), 0x81, 0xFE) && left >= 4 && in(b(1), 0x30, 0x39) && in(b(2), 0x81, 0xFE) &&
                 in(b(3), 0x30, 0x39))
            length = 4;
        if (length == 0)
            break;
        starts.push_back(i);
        i += length;
    }
    return i;
}

} // namespace

LegacyDecoding decode_gb18030(std::string_view bytes) {
    LegacyDecoding result;
    const UINT page = code_page();
    if (!::IsValidCodePage(page)) {
        result.converter_missing = true;
        return result;
    }
    std::wstring wide;
    if (to_wide(page, bytes, wide)) {
        result.valid = true;
        result.text = winapi::utf8(wide);
        return result;
    }
    // The converter does not say where it stopped: the well-formed prefix is found by the byte patterns, and within
    // it the longest run of whole characters that converts, by halving.
    std::vector<std::size_t> starts;
    const std::size_t well_formed = character_starts(bytes, starts);
    starts.push_back(well_formed);
    if (to_wide(page, bytes.substr(0, well_formed), wide)) {
        result.bad_byte = well_formed;
        return result;
    }
    std::size_t good = 0, bad = starts.size() - 1; // the first `good` characters convert, the first `bad` do not
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        if (to_wide(page, bytes.substr(0, starts[middle]), wide))
            good = middle;
        else
            bad = middle;
    }
    result.bad_byte = starts[good];
    return result;
}

} // namespace sheets::detail
