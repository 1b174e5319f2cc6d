#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` is UTF-8 text, on every system.
    std::filesystem::path operator/(const std::string& name) const { return path_ / std::filesystem::u8path(name); }

private:
    std::filesystem::path path_;
};

// The path named by UTF-8 text. On Windows a path made from a narrow string does not read it as UTF-8 (MinGW's
// library takes it byte by byte), so every name that may hold Chinese goes through here, as the program's own paths
// go through fileutil::path_from_utf8.
inline std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::u8path(text);
}

// `text` as the program writes text files on this system: line ends "\r\n" on Windows, "\n" elsewhere.
std::string native_text(const std::string& text);

// Writes `content` to `path`, creating missing folders.
void write_text(const std::filesystem::path& path, const std::string& content);
// Reads a whole file as bytes.
std::string read_text(const std::filesystem::path& path);
// Every entry under `folder` by relative path ("/" between folder names on every system): a file's bytes, "<dir>" for a
// folder, "<link>" and its target for a symbolic link; the data-folder lock's own file on Windows is left out. Two
// snapshots compare equal when nothing was written, renamed, created or removed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);
// The names of the entries directly in `folder`, hidden ones included, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

} // namespace testing_support
