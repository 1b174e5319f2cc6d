/*
 * Gives tests throwaway folders and the file helpers to fill and inspect them. Reading and writing
 * are binary, so content compares byte for byte on every system, and failures throw instead of
 * passing as empty content.
 */
#include "support/temp_dir.h"

#include "common/file_util.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
    std::string error;
    path_ = fileutil::create_private_folder(fs::temp_directory_path(), "quorvane-test-", error);
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder: " + error);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which would end the test
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_text(const fs::path& path, const std::string& content) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    // An empty file makes this insertion set the fail bit of `s`, yet the string returned is still
    // the right, empty one.
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (name == ".quorvane.lock")
            continue; // the data-folder lock's own file on Windows, which stays there; no one's data
        // Links are tested first because is_directory follows them and would record a link to a
        // folder as "<dir>".
        if (entry.is_symlink())
            entries[name] = "<link>" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<dir>";
        else
            entries[name] = read_text(entry.path());
    }
    return entries;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string native_text(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (const char c : text) {
        // "a\nb" becomes "a\r\nb"; text that already holds "\r\n" would get a second "\r".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

} // namespace testing_support
