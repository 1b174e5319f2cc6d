#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace fileutil {

// Moves the finished file `temporary` to `target`, or to the first free name after it ("{base}_{n}{ext}", see
// first_free_path) when `target` is taken, before or meanwhile; a file is never replaced. Returns the path written.
// Throws FileError.
std::filesystem::path publish_new_file(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Writes a new file named `name` in `folder`, or the first free name after it, without ever replacing a file:
// creates `folder` (called `folder_kind` in a message, e.g. "项目文件夹"), has `write(target, temporary)` fill a
// temporary file beside `target`, the first free path at that moment, then publishes it. A failure removes the
// temporary file. Returns the path written. Throws what `write` or the file system throws.
using WriteTemporary = std::function<void(const std::filesystem::path& target, const std::filesystem::path& temporary)>;
std::filesystem::path write_new_file(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& folder_kind, const WriteTemporary& write);

// A copy of the file `from`, with its permission bits and times, written as a new file by write_new_file. Returns
// the path written. Throws FileError.
std::filesystem::path copy_new_file(const std::filesystem::path& from, const std::filesystem::path& folder,
                                    const std::string& name, const std::string& folder_kind);

// Called with the path about to be published, after the temporary file is filled; tests set it to take that name
// meanwhile. Returns the hook it replaces; an empty hook (the default) does nothing.
using BeforePublish = std::function<void(const std::filesystem::path& target)>;
BeforePublish set_before_publish(BeforePublish hook);

} // namespace fileutil
