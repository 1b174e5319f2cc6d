#include "docx/zip_package.h"

#include "common/system_error_text.h"
#include "docx/errors.h"
#include "docx/zip_error_text.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace docx {
namespace {

// Level used for parts that are written anew: zlib's default, not libzip's (which is the slowest).
constexpr zip_uint32_t kDeflateLevel = 6;

std::string lower_ascii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string archive_error(zip* archive) {
    return zip_error_reason(zip_get_error(archive));
}

// Why an archive could not be opened. A file that starts like a zip archive but has no end record was cut short.
std::string open_error(const zip_error_t& error, const std::string& bytes) {
    if (zip_error_code_zip(&error) == ZIP_ER_NOZIP && bytes.rfind("PK\x03\x04", 0) == 0)
        return "zip 压缩包不完整，可能被截断或已损坏";
    return zip_error_reason(&error);
}

struct Discarder {
    void operator()(zip* archive) const { zip_discard(archive); }
};

} // namespace

void EntryBytes::Free::operator()(char* p) const {
    pugi::get_memory_deallocation_function()(p);
}

void ZipPackage::Closer::operator()(zip* archive) const {
    // Read-only: nothing to write back, so discarding is the whole close.
    zip_discard(archive);
}

ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;
ZipPackage::~ZipPackage() = default;

ZipPackage ZipPackage::open(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackageError("打开文件 " + path.string() + " 失败: " + fileutil::error_reason(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        throw PackageError("读取文件 " + path.string() + " 失败");
    return from_bytes(std::move(buffer).str(), path.string());
}

ZipPackage ZipPackage::from_bytes(std::string bytes, std::string label) {
    ZipPackage package;
    package.label_ = std::move(label);
    package.bytes_ = std::make_unique<std::string>(std::move(bytes));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(package.bytes_->data(), package.bytes_->size(), 0, &error);
    if (!source) {
        std::string message = zip_error_reason(&error);
        zip_error_fini(&error);
        throw PackageError("读取 " + package.label_ + " 失败: " + message);
    }
    // No ZIP_CHECKCONS: it refuses packages that word processors open (bytes after the end record, as some writers
    // leave them). What of it matters is checked below (repeated names, entries claiming more than the file) and
    // on read (data inside the file, size and CRC, limits).
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string message = open_error(error, *package.bytes_);
        zip_error_fini(&error);
        zip_source_free(source);
        throw PackageError(package.label_ + " 不是有效的 .docx 文件（无法作为 zip 打开: " + message + "）");
    }
    zip_error_fini(&error);
    package.archive_.reset(archive);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        throw PackageError("读取 " + package.label_ + " 的目录失败: " + archive_error(archive));
    package.names_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name)
            throw PackageError("读取 " + package.label_ + " 的条目名失败: " + archive_error(archive));
        package.names_.emplace_back(name);
    }
    package.check_entries();
    return package;
}

void ZipPackage::check_entries() const {
    // Part names compare case-insensitively, and libzip lets a repeated name through once it no longer checks the
    // whole archive: the second entry would be neither read nor checked, only copied.
    std::set<std::string> seen;
    for (const auto& name : names_)
        if (!seen.insert(lower_ascii(name)).second)
            throw PackageError(label_ + " 不是有效的 .docx 文件（条目名重复: " + name + "）");

    // Entries whose data overlap can inflate one stream many times over (a zip bomb that stays within every
    // per-entry ratio). Entries that do not overlap cannot hold more compressed bytes together than the file, so
    // with this bound everything inflated stays within the ratio limit of the file's size.
    const std::uint64_t file_size = bytes_->size();
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw PackageError("读取 " + label_ + " 的条目 " + names_[i] + " 失败: " + archive_error(archive_.get()));
        if ((st.valid & ZIP_STAT_COMP_SIZE) == 0)
            continue;
        if (st.comp_size > file_size - total)
            throw PackageError(label_ + " 不是有效的 .docx 文件（条目数据超出文件或相互重叠）");
        total += st.comp_size;
    }
}

std::int64_t ZipPackage::index_of(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return static_cast<std::int64_t>(i);
    const std::string wanted = lower_ascii(name);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (lower_ascii(names_[i]) == wanted)
            return static_cast<std::int64_t>(i);
    return -1;
}

std::optional<std::string> ZipPackage::find_entry(const std::string& name) const {
    const std::int64_t index = index_of(name);
    if (index < 0)
        return std::nullopt;
    return names_[static_cast<std::size_t>(index)];
}

EntryBytes ZipPackage::read(const std::string& name, const InflateLimits& limits) const {
    const std::int64_t index = index_of(name);
    if (index < 0)
        throw PackageError(label_ + " 中缺少部件 " + name);
    const auto where = "读取 " + label_ + " 中的部件 " + name + " 失败: ";

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw PackageError(where + archive_error(archive_.get()));
    if ((st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_SIZE) == 0)
        throw PackageError(where + "大小未知");
    if (st.size > limits.max_size)
        throw PackageError(where + "解压后大小 " + std::to_string(st.size) + " 字节超过上限 " +
                           std::to_string(limits.max_size) + " 字节");
    if (st.size > st.comp_size * limits.max_ratio)
        throw PackageError(where + "压缩比超过 " + std::to_string(limits.max_ratio) + ":1，疑似压缩炸弹");

    EntryBytes bytes;
    bytes.size = static_cast<std::size_t>(st.size);
    bytes.data.reset(static_cast<char*>(pugi::get_memory_allocation_function()(bytes.size + 1)));
    if (!bytes.data)
        throw PackageError(where + "内存不足");

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0), &zip_fclose);
    if (!file)
        throw PackageError(where + archive_error(archive_.get()));
    std::size_t done = 0;
    // Reads one byte past the declared size: a stream that goes on longer than its header says is refused, and the
    // read that meets the end lets libzip check the CRC.
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data.get() + done, bytes.size + 1 - done);
        if (n < 0)
            throw PackageError(where + zip_error_reason(zip_file_get_error(file.get())));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        if (done > bytes.size)
            throw PackageError(where + "实际数据长于声明的大小");
    }
    if (done != bytes.size)
        throw PackageError(where + "数据不完整");
    return bytes;
}

void ZipPackage::save(const std::filesystem::path& path, const std::map<std::string, std::string>& replacements) const {
    const auto where = "写入文件 " + path.string() + " 失败: ";
    int code = 0;
    std::unique_ptr<zip, Discarder> out(zip_open(path.u8string().c_str(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!out) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = zip_error_reason(&error);
        zip_error_fini(&error);
        throw PackageError(where + message);
    }

    for (std::size_t i = 0; i < names_.size(); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw_name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!raw_name || zip_stat_index(archive_.get(), index, 0, &st) != 0)
            throw PackageError(where + "读取条目 " + names_[i] + ": " + archive_error(archive_.get()));

        const auto replacement = replacements.find(names_[i]);
        zip_source_t* source = nullptr;
        if (replacement != replacements.end())
            source = zip_source_buffer(out.get(), replacement->second.data(), replacement->second.size(), 0);
        else
            // Whole entry from offset 0: libzip hands over the compressed bytes, which are stored as they are.
            source = zip_source_zip(out.get(), archive_.get(), index, 0, 0, -1);
        if (!source)
            throw PackageError(where + "准备条目 " + names_[i] + ": " + archive_error(out.get()));
        const zip_int64_t added = zip_file_add(out.get(), raw_name, source, ZIP_FL_ENC_GUESS);
        if (added < 0) {
            zip_source_free(source);
            throw PackageError(where + "添加条目 " + names_[i] + ": " + archive_error(out.get()));
        }
        const auto new_index = static_cast<zip_uint64_t>(added);
        int status = 0;
        if (replacement != replacements.end())
            status = zip_set_file_compression(out.get(), new_index, ZIP_CM_DEFLATE, kDeflateLevel);
        else if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE)
            // Without this libzip would deflate a stored entry instead of copying it.
            status = zip_set_file_compression(out.get(), new_index, ZIP_CM_STORE, 0);
        if (status == 0 && (st.valid & ZIP_STAT_MTIME))
            status = zip_file_set_mtime(out.get(), new_index, st.mtime, 0);
        if (status != 0)
            throw PackageError(where + "设置条目 " + names_[i] + ": " + archive_error(out.get()));
    }

    if (zip_close(out.get()) != 0)
        throw PackageError(where + archive_error(out.get())); // the deleter discards: no partial file is left
    out.release();
}

} // namespace docx
