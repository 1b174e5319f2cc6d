#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sheets::detail {

// Text in GB18030 (which contains GBK and GB2312) as UTF-8. Each platform's legacy_encoding_*.cpp does it with the
// system's own converter.
struct LegacyDecoding {
    bool converter_missing = false; // the system cannot convert GB18030 at all
    bool valid = false;
    std::size_t bad_byte = 0; // when not valid: the offset of the first sequence that is not GB18030
    std::string text;
};
LegacyDecoding decode_gb18030(std::string_view bytes);

} // namespace sheets::detail
