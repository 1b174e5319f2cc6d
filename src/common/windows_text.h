#pragma once

// Text and error codes at the Windows API boundary (built on Windows only).

#include <string>
#include <system_error>

namespace winapi {

// UTF-16 for the wide Windows calls, and back; invalid sequences become U+FFFD.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);
std::string utf8(const wchar_t* wide, std::size_t length);

// A Windows error (GetLastError) as an error code: the generic category for the causes our messages name (not found,
// no permission, disk full, name taken, ...), so error_reason words them like on Linux; the system category else.
std::error_code error_code_of(unsigned long windows_error);
std::error_code last_error();

// The value of an environment variable as UTF-8; empty when unset.
std::string environment(const wchar_t* name);

} // namespace winapi
