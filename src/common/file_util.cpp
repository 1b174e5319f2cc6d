#include "common/file_util.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

std::string describe(const std::error_code& ec) {
    return ec.message();
}

} // namespace

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError("无法打开文件 " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw FileError("读取文件 " + path.string() + " 时出错");
    return buffer.str();
}

fs::path temporary_sibling(const fs::path& target) {
    fs::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

void write_file_atomically(const fs::path& path, const std::string& content) {
    const fs::path tmp = temporary_sibling(path);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw FileError("无法创建临时文件 " + tmp.string());
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        out.close();
        if (out.fail()) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            throw FileError("写入文件 " + tmp.string() + " 时出错（磁盘可能已满）");
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw FileError("替换文件 " + path.string() + " 失败: " + describe(ec));
    }
}

void copy_file_with_times(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0)
        throw FileError("无法读取文件 " + from.string() +
                        " 的属性: " + std::error_code(errno, std::generic_category()).message());
    if (!S_ISREG(st.st_mode))
        throw FileError(from.string() + " 不是普通文件");
    const fs::path tmp = temporary_sibling(to);
    if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(tmp, ec);
        throw FileError("复制文件 " + from.string() + " 失败: " + describe(ec));
    }
    auto fail = [&](const std::string& what, int err) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw FileError(what + ": " + std::error_code(err, std::generic_category()).message());
    };
    if (::chmod(tmp.c_str(), st.st_mode & 07777) != 0)
        fail("设置文件权限失败 " + to.string(), errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, tmp.c_str(), times, 0) != 0)
        fail("设置文件时间失败 " + to.string(), errno);
    fs::rename(tmp, to, ec);
    if (ec)
        fail("保存文件 " + to.string() + " 失败", ec.value());
}

Clock system_clock() {
    return [] { return std::time(nullptr); };
}

std::string format_local_time(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

} // namespace fileutil
