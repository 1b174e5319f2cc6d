#include "app/startup.h"

#include <filesystem>
#include <iostream>

#include "common/system_error_text.h"

namespace fs = std::filesystem;

bool choose_use_gui(bool has_gui, const std::vector<std::string>& args) {
    bool use_gui = has_gui;
    for (const auto& arg : args) {
        if (arg == "--cli")
            use_gui = false;
        else if (arg == "--gui" && has_gui)
            use_gui = true;
    }
    return use_gui;
}

int run_startup(const std::vector<std::string>& args, DocumentGenerator::WindowRunner window_runner) {
    const bool has_gui = static_cast<bool>(window_runner);
    if (!has_gui)
        std::cout << "警告：未安装图形界面库 Qt 5 Widgets，程序将以命令行模式运行。如需图形界面，请在 Debian 上执行 "
                     "sudo apt-get install qtbase5-dev 后以 -DHAS_GUI=ON 重新构建"
                  << std::endl;
    for (const char* folder : {"templates", "output"}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            continue;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder))
            std::cout << "警告: 无法创建文件夹 '" << folder
                      << "': " << (ec ? fileutil::error_reason(ec) : fileutil::error_reason(EEXIST)) << std::endl;
    }
    DocumentGenerator generator;
    if (has_gui)
        generator.set_window_runner(std::move(window_runner));
    generator.run(choose_use_gui(has_gui, args));
    std::cout << std::flush;
    return 0;
}
