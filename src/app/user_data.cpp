/*
 * Works out where a user's settings and projects live and fills that folder on first use.
 * prepare_user_data_folder creates it and copies in the shipped projects.json and config.json
 * where they are missing. The settings are not copied as they stand: relative paths in them are
 * made to start from a given base, and the result is saved through config_store.
 */
#include "app/user_data.h"

#include "common/file_util.h"
#include "common/system_error_text.h"
#include "projects/project_store.h"

#include <ostream>
#include <utility>

namespace app {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

fs::path user_data_folder(const char* xdg_data_home, const std::string& home) {
    // A relative value such as "data" is passed over like an unset one; "/data" gives
    // "/data/quorvane".
    if (xdg_data_home && *xdg_data_home && fs::path(xdg_data_home).is_absolute())
        return fs::path(xdg_data_home) / "quorvane";
    return fs::path(home) / ".local" / "share" / "quorvane";
}

jsonstore::JsonStore config_store(const fs::path& folder, std::ostream& out, timeutil::Clock clock, bool read_only) {
    return jsonstore::JsonStore(folder / "config.json", 4,
                                {"警告: 配置文件读取错误: 顶层不是 JSON 对象", "警告: 配置文件读取错误: "}, {}, out,
                                std::move(clock), read_only);
}

fs::path prepare_user_data_folder(const fs::path& shipped, const fs::path& user_dir, const fs::path& cwd,
                                  std::ostream& out) {
    std::error_code ec;
    fs::create_directories(user_dir, ec);
    // What counts is whether the folder is there now; ec only supplies the reason for the warning.
    if (!fs::is_directory(user_dir)) {
        out << "警告: 无法创建用户数据文件夹 '" << user_dir.string() << "': " << fileutil::error_reason(ec)
            << std::endl;
        return user_dir;
    }
    try {
        // A file the user already has is left alone, so a later call does not undo their changes.
        if (!fs::exists(user_dir / "projects.json") && fs::exists(shipped / "projects.json"))
            fileutil::write_file_atomically(user_dir / "projects.json", fileutil::read_file(shipped / "projects.json"));
        if (!fs::exists(user_dir / "config.json") && fs::exists(shipped / "config.json")) {
            jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(shipped / "config.json");
            ordered_json config = loaded.value;
            // Missing, non-string and absolute values stay as they are; "output" with the base
            // "/home/u" becomes "/home/u/output".
            auto resolve = [&](const char* key, const fs::path& base) {
                auto it = config.find(key);
                if (it != config.end() && it->is_string() && fs::path(it->get<std::string>()).is_relative())
                    *it = (base / it->get<std::string>()).string();
            };
            resolve("save_path", cwd);
            resolve("template_dir", user_dir);
            config_store(user_dir, out, timeutil::system_clock()).save(config);
        }
    } catch (const std::exception& e) {
        // A failure is only a warning: the folder is still returned, without the files not yet
        // copied.
        out << "警告: 无法准备用户数据文件夹 '" << user_dir.string() << "': " << e.what() << std::endl;
    }
    return user_dir;
}

} // namespace app
