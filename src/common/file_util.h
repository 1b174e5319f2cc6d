#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace fileutil {

// Raised when a file cannot be read or written; the message names the action and the path.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file; throws FileError.
std::string read_file(const std::filesystem::path& path);

// Replaces `path` with `content` through a temporary file in the same folder that is flushed and renamed over it,
// so a failed write leaves the previous file whole. Throws FileError.
void write_file_atomically(const std::filesystem::path& path, const std::string& content);

// The temporary file beside `target` through which it is replaced ("{target}.tmp"); a stale one is overwritten.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Copies a file's content, then its permission bits and access and modification times. Throws FileError.
void copy_file_with_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Source of the current time; tests replace it.
using Clock = std::function<std::time_t()>;
Clock system_clock();

// Local time formatted with strftime.
std::string format_local_time(std::time_t t, const char* format);

} // namespace fileutil
