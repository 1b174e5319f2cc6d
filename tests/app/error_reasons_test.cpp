// Every write path says which step failed, in Chinese, and why, for the common causes of a failed write. Causes that
// need a full or read-only file system or an unprivileged user are made real in a child process: a small tmpfs in a
// private mount namespace, or the user "nobody".
#include "core_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_text;
using testing_support::utf8_path;

namespace {

// The state of the system in which a write is tried. None changes nothing, for causes that the
// test folder alone can bring about.
enum class Condition { None, FullDisk, ReadOnly, Unprivileged };

// Runs `act` in a child process under `condition` over `mount_point`; returns its message, or "<skip: why>".
std::string run_in_child(Condition condition, const fs::path& mount_point, const std::function<std::string()>& act) {
    int channel[2];
    if (pipe(channel) != 0)
        return "<pipe failed>";
    // Mounts and a changed user cannot simply be undone in the test process. In a child they end
    // with it, and the only thing that comes back is the text in the pipe.
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        // Never returns, so the code after a failed step can rely on that step having worked. It
        // leaves through _exit, which runs no exit handlers and does not flush output buffers
        // inherited from the parent a second time.
        auto reply = [&](const std::string& text) {
            (void)!write(channel[1], text.data(), text.size());
            _exit(0);
        };
        if (condition == Condition::FullDisk || condition == Condition::ReadOnly) {
            // The order matters: first a mount namespace of its own, then all mounts made private,
            // and only then the tmpfs. Without the middle step the new mount could spread to the
            // rest of the system.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
                reply("<skip: no private mount namespace>");
            // Whatever the cases need on this file system is made now, because nothing can be
            // added once it is full or read-only.
            fs::create_directories(mount_point / "templates");
            fs::create_directories(mount_point / "output");
            write_text(mount_point / "projects.json", "{}");
            if (condition == Condition::FullDisk) {
                // Fill every block of the small file system.
                FILE* filler = fopen((mount_point / "filler").c_str(), "w");
                const std::string block(4096, 'x');
                // Flushing after each block makes the error appear at once; otherwise the data
                // would wait in the buffer and the loop would not notice the full disk in time. At
                // most 16 blocks of 4096 bytes fit into 64k, so it ends quickly.
                while (filler && fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
                }
                if (filler)
                    fclose(filler);
            } else if (mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                reply("<skip: cannot make the file system read-only>");
            }
        }
        // The group has to change first, since a process that has given up root may no longer
        // change its group.
        if (condition == Condition::Unprivileged && (setgid(65534) != 0 || setuid(65534) != 0))
            reply("<skip: cannot become an unprivileged user>");
        reply(act());
    }
    // The parent must close its own writing end. While it stays open, read never reports the end
    // of the data and the loop below would hang.
    close(channel[1]);
    std::string text;
    char buffer[4096];
    // Reads until the end before waiting for the child, since a long message may arrive in parts
    // and a full pipe would block the writer. A child that dies without replying gives an empty
    // text, which the test does not accept as a skip.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

// File systems commonly limit a name to 255 bytes, not characters. This character takes 3 bytes in
// UTF-8, so 98 of them make 294 bytes.
std::string long_name() {
    std::string name;
    for (int i = 0; i < 98; ++i)
        name += "项";
    return name;
}

// A core object over `app_dir` with a template, a project without variables and one with a variable.
std::string with_core(const fs::path& app_dir, const fs::path& save_dir, const fs::path& template_dir,
                      const std::string& project_name, const std::function<Result(app::DocumentGenerator&)>& act) {
    std::istringstream in;
    std::ostringstream out;
    app::DocumentGenerator core(app_dir.string(), in, out, [] { return CoreFixture::kNow; });
    // The settings are changed in memory only, so preparing the core writes nothing that could
    // fail before the step under test. Templates are loaded after the folder is set, so that the
    // list comes from that folder.
    core.config["save_path"] = save_dir.string();
    core.config["template_dir"] = template_dir.string();
    core.templates = core.load_templates();
    core.projects["C"] = ordered_json{{"id", "C"}, {"name", project_name}, {"variables", ordered_json::object()}};
    core.projects["F"] = ordered_json{{"id", "F"}, {"name", project_name}, {"variables", {{"{{x}}", "值"}}}};
    const Result result = act(core);
    // A success is wrapped in a marker that matches none of the expected messages, so a write that
    // should have failed cannot pass unnoticed.
    return result.first ? "<succeeded: " + result.second + ">" : result.second;
}

} // namespace

TEST(ErrorReasons, EachFailedWriteNamesItsStepAndTheRealReasonInChinese) {
    testing_support::TempDir dir;
    const fs::path data = QUORVANE_TEST_DATA_DIR;
    const fs::path source = data / "nextpage-section-break.docx";
    const fs::path mounted = dir / "mounted";
    fs::create_directories(mounted);
    fs::create_directories(dir / "templates");
    fs::copy_file(source, dir / "templates" / "t.docx");
    write_text(dir / "file", "a file, not a folder");
    fs::create_directories(dir / "out");
    // An ordinary file under the name of a project, so that creating the folder of that project
    // fails.
    write_text(dir / "out" / utf8_path("占用"), "a file where the project folder goes");
    // The unprivileged user may pass through the test folder but write nowhere in it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);

    // C has no variables and reaches the copying path, F has one and reaches the filling path;
    // their messages begin differently, which is how the cases tell them apart.
    auto copy = [](app::DocumentGenerator& core) { return core.generate_document("C", "t.docx", std::nullopt, false); };
    auto fill = [](app::DocumentGenerator& core) { return core.generate_document("F", "t.docx", std::nullopt, false); };
    auto add = [&](app::DocumentGenerator& core) { return core.add_word_template(source.string(), false); };
    // This action and the next write into the application folder, so their cases pass the mounted
    // folder itself as that folder.
    auto save = [](app::DocumentGenerator& core) {
        return core.add_project_info("N", "新项目", "", "", ordered_json::object(), false);
    };
    auto configure = [&](app::DocumentGenerator& core) { return core.set_save_path(dir.path().string(), false); };

    struct Case {
        const char* label;
        Condition condition;
        std::function<std::string()> act;
        std::string message_start; // the prefix and the step in our words
        std::string reason;
    };
    // Lies outside the mounted file system, so templates can still be read while the target of the
    // write is full or read-only.
    const fs::path tpl = dir / "templates";
    const Case cases[] = {
        {"ENAMETOOLONG: project folder name too long", Condition::None,
         [&] { return with_core(dir / "app1", dir / "out", tpl, long_name(), copy); },
         "复制模板文件失败: 创建项目文件夹 " + (dir / "out" / long_name()).string(), "名称过长"},
        {"ENOSPC: template folder on a full disk", Condition::FullDisk,
         [&] { return with_core(dir / "app2", mounted / "output", mounted / "templates", "p", add); },
         "添加模板失败: 复制文件 " + source.string() + " 到文件夹 " + (mounted / "templates").string(), "磁盘空间不足"},
        {"ENOSPC: filled document on a full disk", Condition::FullDisk,
         [&] { return with_core(dir / "app3", mounted / "output", tpl, "p", fill); },
         "生成文档失败: 写入文件 " + (mounted / "output" / "p").string() + "/", "磁盘空间不足"},
        {"EACCES: save folder not writable", Condition::Unprivileged,
         [&] { return with_core(dir / "app4", dir / "out", tpl, "新", fill); },
         "生成文档失败: 创建项目文件夹 " + (dir / "out" / utf8_path("新")).string(), "没有权限"},
        {"EACCES: template folder not writable", Condition::Unprivileged,
         [&] { return with_core(dir / "app5", dir / "out", tpl, "p", add); },
         "添加模板失败: 复制文件 " + source.string() + " 到文件夹 " + tpl.string(), "没有权限"},
        {"EROFS: projects file on a read-only file system", Condition::ReadOnly,
         [&] { return with_core(mounted, dir / "out", tpl, "p", save); },
         "保存项目时出错: 写入文件 " + (mounted / "projects.json").string(), "只读文件系统"},
        {"EROFS: settings file on a read-only file system", Condition::ReadOnly,
         [&] { return with_core(mounted, dir / "out", tpl, "p", configure); },
         "保存配置失败: 写入文件 " + (mounted / "config.json").string(), "只读文件系统"},
        {"ENOTDIR: save folder is a file", Condition::None,
         [&] { return with_core(dir / "app6", dir / "file", tpl, "p", copy); },
         "复制模板文件失败: 创建项目文件夹 " + (dir / "file" / "p").string(), "路径中有一项不是文件夹"},
        {"EEXIST: a file where the project folder goes", Condition::None,
         [&] { return with_core(dir / "app7", dir / "out", tpl, "占用", fill); },
         "生成文档失败: 创建项目文件夹 " + (dir / "out" / utf8_path("占用")).string(), "同名文件或文件夹已存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // `mounted` is an ordinary empty folder for the parent all the time; what a child mounts
        // over it is visible to that child alone.
        const std::string message = run_in_child(c.condition, mounted, c.act);
        // A condition that cannot be set up here drops just its own case, and the remaining ones
        // still run.
        if (message.rfind("<skip", 0) == 0) {
            std::cout << c.label << ": " << message << std::endl;
            continue;
        }
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
        const std::string ending = " 失败: " + c.reason;
        // Must stop the test when it fails: with a shorter message the subtraction below would
        // wrap around and substr would throw.
        ASSERT_GE(message.size(), ending.size()) << message;
        EXPECT_EQ(message.substr(message.size() - ending.size()), ending) << message;
        // Pieces of the English system texts for these errors. The Chinese reason has to replace
        // them, not stand beside them.
        for (const char* english : {"filesystem error", "Success", "No space", "denied", "Read-only", "too long",
                                    "Not a directory", "File exists"})
            EXPECT_EQ(message.find(english), std::string::npos) << message;
    }
}
