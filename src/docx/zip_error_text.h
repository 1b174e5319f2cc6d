#pragma once

#include <string>

struct zip_error;

namespace docx {

// Why a libzip call failed, in the user's words: the reason of the system error when the system reported one (a
// full disk, no permission), else a Chinese text for libzip's own error code. Never libzip's English.
std::string zip_error_reason(const zip_error* error);

// The same for a libzip error code (ZIP_ER_*) without a system error.
std::string zip_error_reason(int zip_code);

} // namespace docx
