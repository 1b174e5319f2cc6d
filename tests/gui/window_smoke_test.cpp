// The real program in window mode: under a virtual X server it opens its window, and closing that window ends it
// with status 0 and nothing written; with no display at all it falls back to the console menu.
#include "docx/docx_fixture.h"
#include "support/program_binary.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "virtual_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::install_binary;
using testing_support::menu_text;
using testing_support::read_text;
using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

bool still_running(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

// Starts the program in `dir` on the given display, standard output and error going to files in `io`.
pid_t start_window_program(const fs::path& binary, const fs::path& dir, const std::string& display,
                           const fs::path& io) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(dir.c_str()) != 0)
        _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Every regular file under `dir` with its content.
std::map<std::string, std::string> files_under(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = read_text(entry.path());
    return files;
}

} // namespace

TEST(WindowSmoke, ClosingTheWindowExitsWithZeroAndWritesNothing) {
    TempDir dir;
    TempDir io;
    const fs::path binary = install_binary(dir.path());
    write_text(dir / "projects.json", R"({"p1": {"id": "p1", "name": "项目一", "description": "", "manager": "",)"
                                      R"( "create_time": "2024-01-01 00:00:00", "variables": {}}})");
    const auto before = files_under(dir.path());

    VirtualDisplay display;
    WindowWatcher watcher(display.name());
    const pid_t pid = start_window_program(binary, dir.path(), display.name(), io.path());
    const xcb_window_t window = watcher.wait_for_window("Quorvane", 60, still_running, pid);
    ASSERT_NE(window, 0u) << "no window; stdout:\n"
                          << read_text(io / "stdout") << "\nstderr:\n"
                          << read_text(io / "stderr");
    // Buttons shrink to their labels, so the widest tab fits the 900x700 the window asks for.
    const auto [width, height] = watcher.size_of(window);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 700);

    watcher.request_close(window);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(io / "stdout"), "");
    EXPECT_EQ(files_under(dir.path()), before);
    EXPECT_TRUE(fs::is_directory(dir / "templates"));
    EXPECT_TRUE(fs::is_directory(dir / "output"));
}

TEST(WindowSmoke, TemplateCheckOpensItsReportAndWritesNothing) {
    TempDir dir;
    TempDir io;
    const fs::path binary = install_binary(dir.path());
    write_text(dir / "projects.json", R"({"p1": {"id": "p1", "name": "项目一", "description": "", "manager": "",)"
                                      R"( "create_time": "2024-01-01 00:00:00", "variables": {"{甲方}": "某公司"}}})");
    fs::create_directories(dir / "templates");
    fixture::write_zip(dir / "templates" / testing_support::utf8_path("合同.docx"),
                       fixture::word_package(fixture::paragraph("甲方: {甲方}")));
    const auto before = files_under(dir.path());

    VirtualDisplay display;
    WindowWatcher watcher(display.name());
    const pid_t pid = start_window_program(binary, dir.path(), display.name(), io.path());
    const xcb_window_t window = watcher.wait_for_window("Quorvane", 60, still_running, pid);
    ASSERT_NE(window, 0u) << read_text(io / "stderr");
    // The generation tab and its first project where the window lays them out at 900x700 (see
    // docs/screenshots/generate_tab_batch.png); then the check button, searched down its column from where it sits
    // today, so that a row added above it later still finds it. Clicks below the button land in the log.
    watcher.click(window, 304, 54);
    usleep(700 * 1000);
    watcher.click(window, 140, 119);
    xcb_window_t report = 0;
    for (int y = 363; y < 480 && report == 0; y += 14) {
        usleep(300 * 1000);
        watcher.click(window, 284, y);
        report = watcher.wait_for_window("模板检查 - 合同.docx", y == 363 ? 20 : 1, still_running, pid);
    }
    EXPECT_NE(report, 0u) << "no report dialog; stderr:\n" << read_text(io / "stderr");
    if (report != 0)
        watcher.request_close(report);
    usleep(500 * 1000);
    watcher.request_close(window);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(io / "stdout"), "");
    EXPECT_EQ(files_under(dir.path()), before);
}

TEST(WindowSmoke, WithoutAnyDisplayTheConsoleMenuTakesOver) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    const auto result =
        run_program(binary, dir.path(), {}, "5\n", {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "启动图形界面失败: 没有可连接的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY）\n"
                             "切换到命令行模式...\n" +
                                 menu_text() + "感谢使用Quorvane，再见！\n");
}

TEST(WindowSmoke, UnreachableDisplayFallsBackInsteadOfAborting) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    // A display number no server listens on: nothing at its socket.
    const std::string display = ":" + std::to_string(60000 + getpid() % 5000);
    const auto result = run_program(binary, dir.path(), {"--gui"}, "5\n",
                                    {"-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM", "DISPLAY=" + display});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "启动图形界面失败: 无法连接到图形显示 '" + display + "'\n切换到命令行模式...\n" +
                                 menu_text() + "感谢使用Quorvane，再见！\n");
}

TEST(WindowSmoke, SecondCopyOnOneFolderShowsAWarningAndEndsWithStatusOne) {
    TempDir dir;
    TempDir io_first;
    TempDir io_second;
    TempDir elsewhere;
    const fs::path binary = install_binary(dir.path());
    VirtualDisplay display;
    WindowWatcher watcher(display.name());
    const pid_t first = start_window_program(binary, dir.path(), display.name(), io_first.path());
    const xcb_window_t window = watcher.wait_for_window("Quorvane", 60, still_running, first);
    ASSERT_NE(window, 0u) << read_text(io_first / "stdout") << read_text(io_first / "stderr");
    const auto before = files_under(dir.path());

    const pid_t second = start_window_program(binary, elsewhere.path(), display.name(), io_second.path());
    const xcb_window_t box = watcher.wait_for_window("警告", 60, still_running, second);
    ASSERT_NE(box, 0u) << read_text(io_second / "stdout") << read_text(io_second / "stderr");
    EXPECT_TRUE(still_running(second));
    watcher.request_close(box);
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_text(io_second / "stdout"), "Quorvane 已在运行，正在使用数据文件夹: " + dir.path().string() + "\n");
    EXPECT_EQ(files_under(dir.path()), before);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The first copy is unaffected and still closes normally.
    EXPECT_TRUE(still_running(first));
    watcher.request_close(window);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
