/*
 * Chooses between the window and the text menu, and loops over the menu's choices. The menu is
 * also the fallback when the window throws, and the end of input leaves it through an exception
 * caught in `run`.
 */
#include "app/console_input.h"
#include "app/document_generator.h"

#include <ostream>

namespace app {

int DocumentGenerator::run(std::optional<bool> use_gui) {
    // An explicit true still needs an installed runner, because calling an empty std::function
    // throws.
    if (use_gui.value_or(has_gui()) && window_runner_) {
        try {
            return window_runner_(*this);
        } catch (const std::exception& e) {
            out() << "启动图形界面失败: " << e.what() << std::endl;
            out() << "切换到命令行模式..." << std::endl;
        }
    }
    try {
        run_console_menu();
    } catch (const InputClosed&) {
        // The user closed standard input: leave quietly, as with the exit choice, writing nothing more.
        out() << std::flush;
    }
    return 0;
}

void DocumentGenerator::run_console_menu() {
    for (;;) {
        out() << "\n===== Quorvane =====" << std::endl;
        out() << "1. 设置文档保存路径" << std::endl;
        out() << "2. 添加Word文档模板" << std::endl;
        out() << "3. 添加项目信息" << std::endl;
        out() << "4. 批量处理文档" << std::endl;
        out() << "5. 退出系统" << std::endl;
        out() << "========================\n" << std::endl;
        out() << "请选择功能 (1-5): " << std::flush;
        // The line is compared as a whole, so "12" or an empty line gets the invalid-choice
        // message and the menu is shown again.
        const std::string choice = read_line();
        if (choice == "1")
            set_save_path();
        else if (choice == "2")
            add_word_template();
        else if (choice == "3")
            add_project_info();
        else if (choice == "4")
            batch_process_documents();
        else if (choice == "5") {
            out() << "感谢使用Quorvane，再见！" << std::endl;
            return;
        } else
            out() << "无效的选择，请重新输入" << std::endl;
    }
}

} // namespace app
