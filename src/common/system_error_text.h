#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace fileutil {

// Why a system call failed, in the user's words: Chinese for the common causes (name too long, disk full, no
// permission, read-only file system, not a folder, already exists, no such file or folder, ...), the system's own
// description for the rare rest.
std::string error_reason(int errnum);
// The same for an error code of the generic or system category; other categories give their own message.
std::string error_reason(const std::error_code& code);

// "{step} 失败: {reason}": the step in our words and the reason of the system error `errnum` (or `code`).
std::string step_failed(const std::string& step, int errnum);
std::string step_failed(const std::string& step, const std::error_code& code);

// The text of an exception for a user-facing message. A std::filesystem::filesystem_error becomes its path and
// reason without the English wrapper of what(); anything else is what().
std::string describe_error(const std::exception& error);

} // namespace fileutil
