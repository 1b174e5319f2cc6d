/*
 * Brings the program up: picks window or command-line mode, locks the data folder, makes the
 * working folders and hands control to a DocumentGenerator. The order matters, since a refused
 * copy has to leave before the folders and the generator are made. run_startup returns 1 for that
 * refusal and 0 once the generator's run ends.
 */
#include "app/startup.h"

#include "app/user_data.h"
#include "common/folder_lock.h"
#include "common/system_error_text.h"

#include <filesystem>
#include <iostream>

namespace app {

namespace fs = std::filesystem;

bool choose_use_gui(bool has_gui, const std::vector<std::string>& args) {
    bool use_gui = has_gui;
    // With a window, "--gui --cli" gives false and "--cli --gui" gives true; without one the
    // result stays false.
    for (const auto& arg : args) {
        if (arg == "--cli")
            use_gui = false;
        else if (arg == "--gui" && has_gui)
            use_gui = true;
    }
    return use_gui;
}

std::string already_running_text(const std::string& folder) {
    return "Quorvane 已在运行，正在使用数据文件夹: " + folder;
}

int run_startup(const std::vector<std::string>& args, DocumentGenerator::WindowRunner window_runner,
                RefusalNotice refusal_notice) {
    const bool has_gui = static_cast<bool>(window_runner);
    if (!has_gui)
        std::cout << "警告：未安装图形界面库 Qt 5 Widgets，程序将以命令行模式运行。如需图形界面，请在 Debian 上执行 "
                     "sudo apt-get install qtbase5-dev 后以 -DHAS_GUI=ON 重新构建"
                  << std::endl;
    const bool use_gui = choose_use_gui(has_gui, args);

    // Two copies on one data folder would overwrite each other's tables, so only one may use it. The lock comes
    // before anything is written, so a refused copy leaves every file as it was.
    const fs::path data_folder = locate_app_dir().folder;
    // Declared before the generator, so the lock object outlives it and stays in place for the
    // whole run.
    std::optional<fileutil::FolderLock> lock;
    try {
        fileutil::create_folders(data_folder, "数据文件夹");
        lock = fileutil::FolderLock::try_lock(data_folder);
    } catch (const fileutil::FileError& e) {
        // After this failure lock is empty, both outcome tests below are skipped, and the program
        // starts without a lock.
        std::cout << "警告: 无法锁定数据文件夹: " << e.what() << std::endl;
    }
    if (lock && lock->outcome() == fileutil::FolderLock::Outcome::HeldElsewhere) {
        const std::string text = already_running_text(data_folder.string());
        std::cout << text << std::endl;
        if (use_gui && refusal_notice)
            refusal_notice(text);
        return 1;
    }
    if (lock && lock->outcome() == fileutil::FolderLock::Outcome::Failed)
        std::cout << "警告: 无法锁定数据文件夹 '" << data_folder.string() << "': " << lock->reason()
                  << "，请勿同时运行多个 Quorvane" << std::endl;

    // These are relative names, so the folders are made in the working folder, not in data_folder.
    for (const char* folder : {"templates", "output"}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            continue;
        fs::create_directories(folder, ec);
        // If no error was set but the folder is still not there, EEXIST supplies the reason text.
        if (ec || !fs::is_directory(folder))
            std::cout << "警告: 无法创建文件夹 '" << folder
                      << "': " << (ec ? fileutil::error_reason(ec) : fileutil::error_reason(EEXIST)) << std::endl;
    }
    DocumentGenerator generator;
    // use_gui can be true only when has_gui is, so a window run has its runner set first.
    if (has_gui)
        generator.set_window_runner(std::move(window_runner));
    generator.run(use_gui);
    std::cout << std::flush;
    return 0;
}

} // namespace app
