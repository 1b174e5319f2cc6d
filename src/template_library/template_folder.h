#pragma once

#include <nlohmann/ordered_map.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace template_library {

// Template name (file name, ".docx" included) to full path, in directory-listing order.
using TemplateList = nlohmann::ordered_map<std::string, std::string>;

// What a scan of the template folder found; `error` is set when the folder could not be listed or created.
struct TemplateScan {
    TemplateList templates;
    std::optional<std::string> error;
};

// True when an entry belongs to the template list: its name ends in ".docx", case-sensitively.
bool is_template_name(const std::string& name);

// Lists the direct entries of the folder that are templates. When nothing is there the list is empty, and the folder
// is created unless `create_missing` is false (readers that must not write anything).
TemplateScan scan_template_folder(const std::string& folder, bool create_missing = true);

// The name under which `file_name` can be stored in `folder` without replacing anything: the name itself, or
// "{base}_{n}{ext}" with the smallest free n from 1.
std::string free_template_name(const std::filesystem::path& folder, const std::string& file_name);

// What deleting one template file gave. `error` says why it failed; a name with nothing at it is Missing, with
// no_such_file_or_directory as its error.
struct TemplateRemoval {
    enum Status { Removed, Missing, Failed } status = Removed;
    std::filesystem::path file;
    std::error_code error;
    bool removed() const { return status == Removed; }
    // "无法删除文件 {file}: {error}", for a single chosen template.
    std::string message() const;
    // The reason listed after the template's name in a batch: "文件不存在", or the error's reason in our words.
    std::string reason() const;
};

// Deletes the template `name` in `folder`: whatever stands at that name goes, file or not.
TemplateRemoval remove_template_file(const std::filesystem::path& folder, const std::string& name);

} // namespace template_library
