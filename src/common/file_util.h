#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fileutil {

// The path named by UTF-8 text. Text inside the program is UTF-8 everywhere; it becomes a path only through here (on
// Windows a path made from narrow text would go through the ANSI code page and lose every other character).
std::filesystem::path path_from_utf8(const std::string& text);
// The UTF-8 text of a path.
std::string utf8_of(const std::filesystem::path& path);

// Raised when a file cannot be read or written; the message names the step in our words and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a path names, looked up without opening it (opening a named pipe would wait for a writer).
struct EntryInfo {
    enum class Kind { regular, folder, other } kind = Kind::other;
    std::uintmax_t size = 0; // of a regular file
};
// Fills `info` for `path`; returns the system's reason when the path cannot be looked up.
std::error_code look_up(const std::filesystem::path& path, EntryInfo& info);

// Reads a whole file; throws FileError.
std::string read_file(const std::filesystem::path& path);

// Creates `folder` with every missing folder above it; a folder that exists already is no error. `kind` names the
// folder in the message, e.g. "创建项目文件夹 {folder} 失败: 名称过长". Throws FileError.
void create_folders(const std::filesystem::path& folder, const std::string& kind = "文件夹");

// Replaces `path` with `content` through a temporary file in the same folder that is flushed and renamed over it,
// so a failed write leaves the previous file whole. Throws FileError.
void write_file_atomically(const std::filesystem::path& path, const std::string& content);

// Creates `path` with `content` through a temporary file in the same folder that is flushed and then linked to
// `path`, so that nothing that stands at `path` is ever replaced (the error says the name is taken) and a failed
// write leaves nothing there. Throws FileError.
void write_new_file_atomically(const std::filesystem::path& path, const std::string& content);

// Gives the finished file `from` the name `to` unless anything stands at `to`, which is never replaced: in one step
// where the system can (move_without_replacing), on file systems without hard links a rename after a check. Returns
// no error when done, std::errc::file_exists when the name is taken, `from` then staying where it is. Never throws.
std::error_code move_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to);

// A fresh name, free at the moment of the call, for a temporary file beside `target`: hidden and plainly ours
// (".quorvane-{pid}-{n}-{target name}.tmp", the target name shortened so the whole stays within file-name limits),
// unique per call and per process. Our own leftovers older than an hour in that folder are removed first.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// True for a name that temporary_sibling gives, or that the zip library derives from one for its own temporary.
bool is_temporary_name(const std::string& file_name);

// Removes the files in `folder` that is_temporary_name recognises and that were last changed more than an hour
// before `now`; a fresher one may belong to a copy of the program that is still writing. Never throws.
void remove_stale_temporaries(const std::filesystem::path& folder, std::filesystem::file_time_type now);

// Copies a file's content, then its permission bits and access and modification times, through a temporary file,
// so `to` appears only whole. Throws FileError.
void copy_file_with_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file `from` the name `to` in the same folder unless that name is taken, in one step, so no file is ever
// replaced. Returns no error when done, std::errc::file_exists when the name is taken, and another error when the
// file system cannot do it this way (the caller may then check and rename).
std::error_code move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates a new folder that only this user can enter, under `parent`, named `prefix` and six random characters.
// Returns it, or an empty path with the reason in `error`.
std::filesystem::path create_private_folder(const std::filesystem::path& parent, const std::string& prefix,
                                            std::string& error);

// `text` with each "\n" turned into the platform's native text line ending ("\r\n" on Windows).
std::string with_native_line_ends(const std::string& text);

} // namespace fileutil
