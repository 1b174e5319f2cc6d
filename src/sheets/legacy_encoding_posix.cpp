/*
 * Converts GB18030 to UTF-8 with the system's iconv, growing the output buffer as needed and
 * reporting bad input by its offset.
 */
#include "sheets/legacy_encoding.h"

#include <cerrno>
#include <memory>
#include <type_traits>

#include <iconv.h>

namespace sheets::detail {
namespace {

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

} // namespace

LegacyDecoding decode_gb18030(std::string_view bytes) {
    LegacyDecoding result;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.converter_missing = true;
        return result;
    }
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> guard(cd);
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* at = out.data();
    std::size_t out_left = out.size();
    while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &at, &out_left) != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            // resize() may move the buffer, so the write position is kept as an offset; `in` and
            // `in_left` already stand where iconv stopped.
            const std::size_t used = static_cast<std::size_t>(at - out.data());
            out.resize(out.size() * 2);
            at = out.data() + used;
            out_left = out.size() - used;
            continue;
        }
        // iconv leaves `in` at the start of the sequence it rejected, also when the input ends
        // inside one.
        result.bad_byte = bytes.size() - in_left;
        return result;
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    result.valid = true;
    result.text = std::move(out);
    return result;
}

} // namespace sheets::detail
