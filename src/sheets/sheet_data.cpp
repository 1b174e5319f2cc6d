/*
 * Turns a column index into letters, counting without a zero digit: 27 gives "AB".
 */
#include "sheets/sheet_data.h"

namespace sheets {

std::string column_name(std::size_t index) {
    std::string name;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

} // namespace sheets
