/*
 * Supplies the fixed console text that tests match against the program's output; a build flag
 * decides whether the preamble is a warning or empty.
 */
#include "support/run_binary.h"

namespace testing_support {

std::string startup_preamble() {
#ifdef QUORVANE_TEST_HAS_GUI
    return "";
#else
    return "警告：未安装图形界面库 Qt 5 Widgets，程序将以命令行模式运行。如需图形界面，请在 Debian 上执行 "
           "sudo apt-get install qtbase5-dev 后以 -DHAS_GUI=ON 重新构建\n";
#endif
}

std::string menu_text() {
    return "\n===== Quorvane =====\n1. 设置文档保存路径\n2. 添加Word文档模板\n3. 添加项目信息\n4. 批量处理文档\n"
           "5. 退出系统\n========================\n\n请选择功能 (1-5): ";
}

} // namespace testing_support
