#include "projects/project_store.h"

#include "common/file_util.h"
#include "common/unicode_text.h"

using nlohmann::ordered_json;

StoreLoad load_json_object_file(const std::filesystem::path& path) {
    StoreLoad result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        result.missing = !ec;
        if (ec)
            result.error = ec.message();
        return result;
    }
    std::string bytes;
    try {
        bytes = fileutil::read_file(path);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        result.error = "文件以字节顺序标记 (BOM) 开头，不是有效的 JSON";
        return result;
    }
    try {
        ordered_json parsed = ordered_json::parse(bytes);
        if (!parsed.is_object()) {
            result.not_object = true;
            return result;
        }
        result.value = std::move(parsed);
    } catch (const ordered_json::exception& e) {
        result.error = e.what();
    }
    return result;
}

std::string dump_store_json(const ordered_json& value, int indent) {
    return value.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<std::pair<std::string, std::string>> parse_variable_line(const std::string& line) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    std::string name = text::trim(std::string_view(line).substr(0, eq));
    if (name.empty())
        return std::nullopt;
    return std::make_pair(std::move(name), text::trim(std::string_view(line).substr(eq + 1)));
}
