#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace generation {

// About 20 code points each side of the bytes [begin, end) of `text`, on one line.
std::string context_around(std::string_view text, std::size_t begin, std::size_t end);

} // namespace generation
