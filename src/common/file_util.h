#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fileutil {

// Raised when a file cannot be read or written; the message names the step in our words and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// Gives the finished file `from` the name `to` unless anything stands at `to`, which is never replaced: a hard link
// and the removal of the name `from`, or on file systems without hard links a rename after a check. Returns 0, or
// the errno of the failure (EEXIST when the name is taken), `from` then staying where it is. Never throws.
int move_to_new_name(const std::filesystem::path& from, const std::filesystem::path& to);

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

} // namespace fileutil
