#include "projects/project_store.h"

#include "common/file_util.h"
#include "common/system_error_text.h"
#include "common/unicode_text.h"

using nlohmann::ordered_json;

StoreLoad load_json_object_file(const std::filesystem::path& path) {
    StoreLoad result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        result.missing = !ec;
        if (ec)
            result.error = fileutil::error_reason(ec);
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

ordered_json make_project_record(const std::string& id, const std::string& name, const std::string& description,
                                 const std::string& manager, const std::string& create_time, ordered_json variables) {
    ordered_json record = ordered_json::object();
    record["id"] = id;
    record["name"] = name;
    record["description"] = description;
    record["manager"] = manager;
    record["create_time"] = create_time;
    record["variables"] = variables.is_object() ? std::move(variables) : ordered_json::object();
    return record;
}

std::string record_text(const ordered_json& record, const char* key) {
    if (!record.is_object())
        return {};
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    return dump_store_json(*it, -1);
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
