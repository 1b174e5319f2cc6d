/*
 * Keeps the project table in projects.json through a JsonStore: load wraps the stored value in a
 * ProjectTable, and save turns exceptions into a SaveOutcome.
 */
#include "projects/project_store.h"

#include "common/file_util.h"
#include "common/system_error_text.h"

#include <ostream>

namespace projects {

namespace fs = std::filesystem;

ProjectStore::ProjectStore(const std::string& app_dir, std::ostream& out, timeutil::Clock clock, bool read_only)
    : file_(fileutil::path_from_utf8(app_dir) / "projects.json", 2,
            {"警告: 项目文件格式不正确，返回空项目列表", "警告: 项目文件读取错误: "}, app_dir, out, std::move(clock),
            read_only),
      out_(&out) {}

ProjectTable ProjectStore::load() {
    return ProjectTable(std::move(file_.load().value));
}

SaveOutcome ProjectStore::save(const ProjectTable& table) {
    try {
        file_.save(table.json());
        return {};
    } catch (const std::exception& e) {
        // ProjectStore::change restores the earlier table only when it gets an outcome back, so a
        // write error has to be returned, not thrown.
        SaveOutcome failed{SaveOutcome::WriteFailed, "保存项目时出错: " + fileutil::describe_error(e)};
        *out_ << failed.message << std::endl;
        return failed;
    }
}

} // namespace projects
