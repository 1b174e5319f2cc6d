// The real program keeps its data safe: one copy per data folder, temporary files that never block a write and do
// not pile up, and failed writes on a full disk that say why and leave nothing behind.
#include "common/clock.h"
#include "common/file_util.h"
#include "support/program_binary.h"
#include "support/run_binary.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Seeing this prompt is how the tests know that the running program has finished startup or the
// last command and is waiting for input, so its files can be looked at without a race.
const std::string kPrompt = "请选择功能 (1-5): ";

// Every entry under `dir`: files with their content, folders marked as such.
std::map<std::string, std::string> entries_under(const fs::path& dir) {
    // The sorted map makes two snapshots comparable with ==, whatever order the directory iterator
    // uses. Folders get a marker instead of content, so even a new empty folder makes the
    // snapshots differ.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        entries[name] = entry.is_directory() ? std::string("<folder>") : read_text(entry.path());
    }
    return entries;
}

// The search resumes one byte after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Takes the time from the clock of the file system library, since last_write_time expects a time
// point of that clock. Call it after the content is written, because a later write sets the time
// to now again.
void age_file(const fs::path& path, std::chrono::minutes age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// C has no variables and takes the path that copies the template, while F has one and takes the
// path that fills it in. Their order matters as well: the menu inputs below pick C as project 1
// and F as project 2.
const char* kProjects = R"({"C": {"id": "C", "name": "复制", "description": "", "manager": "",)"
                        R"( "create_time": "2024-01-01 00:00:00", "variables": {}},)"
                        R"( "F": {"id": "F", "name": "填写", "description": "", "manager": "",)"
                        R"( "create_time": "2024-01-01 00:00:00", "variables": {"Page 1": "第一页"}}})";

fs::path template_source() {
    return fs::path(QUORVANE_TEST_DATA_DIR) / "nextpage-section-break.docx";
}

} // namespace

TEST(SingleCopy, SecondCopyOnOneFolderIsRefusedWritesNothingAndAKilledCopyFreesTheFolder) {
    TempDir dir;
    // The later copies start in this second folder while the program file lies in `dir`. The
    // refusal must still name `dir`, which shows that the data folder follows the program and not
    // the working folder.
    TempDir elsewhere;
    const fs::path binary = install_binary(dir.path());
    RunningProgram first(binary, dir.path(), {"--cli"});
    // The snapshot below may only be taken after the prompt; earlier, the first copy could still
    // be creating its own files and the comparison would fail for the wrong reason.
    ASSERT_NE(first.read_until(kPrompt).find("===== Quorvane ====="), std::string::npos);
    const auto before = entries_under(dir.path());

    const std::string refusal = "Quorvane 已在运行，正在使用数据文件夹: " + dir.path().string() + "\n";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> env;
    };
    // Both ways of starting must give the same refusal. The window case names the display
    // variables so that it runs without a screen, and the refusal has to come before a screen is
    // needed.
    const Case cases[] = {
        {"console", {"--cli"}, {}},
        {"window asked for, no display", {"--gui"}, {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // If this copy got as far as the menu, the input would add project P2 and then quit with
        // 5. An unchanged snapshot therefore shows that it stopped before acting on input, not
        // merely that it had nothing to do.
        const RunResult second = run_program(binary, elsewhere.path(), c.args, "3\nP2\n二\n\n\n\n5\n", c.env);
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_EQ(second.output, startup_preamble() + refusal);
        EXPECT_EQ(entries_under(dir.path()), before);
        // Not even the working folders are made.
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    }

    // The refused copies must not have disturbed the one that is running: it still takes commands
    // and saves to its projects file.
    first.send("3\nP1\n项目一\n\n\n\n");
    EXPECT_NE(first.read_until(kPrompt).find("项目 '项目一' 添加成功"), std::string::npos);
    EXPECT_NE(read_text(dir / "projects.json").find("\"P1\""), std::string::npos);

    // SIGKILL cannot be caught, so the program gets no chance to tidy up and the folder has to
    // become free without its help. Waiting for the process to end keeps the next start from
    // racing with it.
    const int status = first.kill_and_wait(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Listing P1 shows two things at once: the folder was free again, and the project saved before
    // the kill can still be read.
    const RunResult next = run_program(binary, elsewhere.path(), {"--cli"}, "4\n\n5\n");
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_NE(next.output.find("1. ID: P1, 名称: 项目一"), std::string::npos) << next.output;
}

TEST(Temporaries, LeftoversOfTheSameSecondBlockNothingAndOnlyOurOldOnesAreRemoved) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    // Both folders are set inside `dir`, so one recursive walk at the end sees every place the run
    // writes to.
    write_text(dir / "config.json", "{\"save_path\": \"" + (dir / "out").string() + "\", \"template_dir\": \"" +
                                        (dir / "templates").string() + "\"}");
    write_text(dir / "projects.json", kProjects);
    fs::create_directories(dir / "templates");
    fs::copy_file(template_source(), dir / "templates" / "t.docx");

    // Leftovers a killed run may have left under the names of this and the next seconds: the old ".docx.tmp" beside
    // the output, and hidden ones of another process that may still be running.
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> kept;
    for (const char* project : {"复制", "填写"}) {
        const fs::path folder = dir / "out" / project;
        // Output names carry the second in which they are made, which the test cannot know
        // beforehand. It therefore occupies a window of 32 seconds, from one before `now` to 30
        // after, with two names per second and project, or 128 files. A run that takes longer than
        // the window would no longer meet them.
        for (std::time_t t = now - 1; t <= now + 30; ++t) {
            const std::string output = "t_" + timeutil::format_local_time(t, "%Y%m%d_%H%M%S") + ".docx";
            kept.push_back(folder / (output + ".tmp"));
            kept.push_back(folder / (".quorvane-1-1-" + output + ".tmp"));
        }
    }
    // The project folders under "out" do not exist yet at this point, so write_text has to create
    // the parents of each path as well.
    for (const fs::path& p : kept)
        write_text(p, "leftover");
    // Old ones of ours in every folder the run writes into; a fresh one and files that are not ours stay.
    std::vector<fs::path> stale;
    for (const fs::path& folder :
         {dir.path(), dir / "templates", dir / "out" / utf8_path("复制"), dir / "out" / utf8_path("填写")}) {
        // Two shapes of our temporary names must be recognised: one that ends in ".tmp" and one
        // with a further suffix after it.
        stale.push_back(folder / ".quorvane-999999-3-t_20200101_000000.docx.tmp");
        stale.push_back(folder / ".quorvane-999999-4-t_20200101_000000.docx.tmp.Ab12Cd");
        // Each of these survives for a different reason. The first has our name but is only
        // seconds old; the other two are made old below, so only their foreign names keep them
        // from being removed.
        for (const char* name : {".quorvane-999998-1-projects.json.tmp", "notes.tmp", "old.docx.tmp"}) {
            kept.push_back(folder / name);
            write_text(folder / name, "not stale or not ours");
        }
        age_file(folder / "notes.tmp", std::chrono::minutes(600));
        age_file(folder / "old.docx.tmp", std::chrono::minutes(600));
    }
    // The age is set after the content, because writing would make the file fresh again. At 61
    // minutes these count as old, while the leftovers written moments ago do not.
    for (const fs::path& p : stale) {
        write_text(p, "stale");
        age_file(p, std::chrono::minutes(61));
    }

    // Choice 4 takes a project number and then a template number, so the input generates twice for
    // project 1 and twice for project 2. After that, 2 adds a template, 3 adds project N and 5
    // quits. The repeats can fall into the same second, which makes them compete for one name.
    const std::string input =
        "4\n1\n1\n4\n1\n1\n4\n2\n1\n4\n2\n1\n2\n" + template_source().string() + "\n3\nN\n新\n\n\n\n5\n";
    const RunResult run = run_program(binary, dir.path(), {"--cli"}, input);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The two success texts never match each other, since 成功 is followed by a bracket in one and
    // by ！ in the other. The second one appears more often than there are documents: six times for
    // these four generations.
    EXPECT_EQ(count(run.output, "文档生成成功（无变量替换）！保存路径: "), 2u) << run.output;
    EXPECT_EQ(count(run.output, "文档生成成功！保存路径: "), 2u + 4u) << run.output;
    EXPECT_EQ(count(run.output, "失败"), 0u) << run.output;
    EXPECT_NE(run.output.find("模板 'nextpage-section-break.docx' 添加成功"), std::string::npos);
    EXPECT_NE(run.output.find("项目 '新' 添加成功"), std::string::npos);

    std::smatch m;
    std::set<std::string> outputs;
    // The path must be taken from `m` before `rest` changes, because the match points into that
    // string. The dot does not match a newline, so each capture ends with its line.
    for (std::string rest = run.output; std::regex_search(rest, m, std::regex("保存路径: (.*)\n")); rest = m.suffix())
        outputs.insert(m[1]);
    // Paths are printed more than once and the set drops the repeats. Four different paths for
    // four generations mean that no document replaced an earlier one.
    EXPECT_EQ(outputs.size(), 4u);
    // A .docx file is a ZIP archive and begins with the bytes "PK", so a leftover text or an empty
    // file under an output name would fail here.
    for (const std::string& output : outputs)
        EXPECT_EQ(read_text(output).substr(0, 2), "PK") << output;
    for (const fs::path& p : stale)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept)
        EXPECT_TRUE(fs::exists(p)) << p;
    // The run left no temporary of its own.
    const std::set<fs::path> ours_kept(kept.begin(), kept.end());
    // Walks the whole folder instead of checking expected names, so a temporary under an
    // unforeseen name is found too, as long as is_temporary_name knows its shape.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (fileutil::is_temporary_name(entry.path().filename().string())) {
            EXPECT_EQ(ours_kept.count(entry.path()), 1u) << entry.path();
        }
}

TEST(FullDisk, WritesSayTheDiskIsFullLeaveNothingAndWorkOnceThereIsSpace) {
    // Mounting needs root and a mount namespace of its own. Running `true` through unshare tries
    // this out first, so a machine that forbids it skips the test instead of failing it.
    if (geteuid() != 0 || std::system("unshare -m --propagation private true 2>/dev/null") != 0)
        GTEST_SKIP() << "no private mount namespace here; FileSizeLimit tests cover failed writes instead";
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    // Only the templates and the output go onto the small disk. Settings, projects, input and the
    // captured output stay outside it, so they can still be written when it is full.
    const fs::path disk = dir / "disk";
    write_text(dir / "config.json", "{\"save_path\": \"" + (disk / "out").string() + "\", \"template_dir\": \"" +
                                        (disk / "templates").string() + "\"}");
    write_text(dir / "projects.json", kProjects);
    fs::create_directories(disk);
    // Add a template, generate by copy, generate by fill.
    write_text(dir / "input", "2\n" + template_source().string() + "\n4\n1\n1\n4\n2\n1\n5\n");
    // The small file system lives only as long as the namespace, so one script does both runs and lists its files.
    const std::string script = R"(
        set -e
        cd "$1"
        mount -t tmpfs -o size=64k tmpfs disk
        mkdir disk/out disk/templates
        cp "$2" disk/templates/t.docx
        dd if=/dev/zero of=disk/filler bs=4k 2>/dev/null || true
        ./quorvane --cli < input > full.out 2>&1 || true
        (cd disk && find . -type f | LC_ALL=C sort) > full.files
        rm disk/filler
        ./quorvane --cli < input > freed.out 2>&1 || true
        (cd disk && find . -type f | LC_ALL=C sort) > freed.files
    )";
    // With set -e a failed mount or copy ends the script and fails the assertion below. dd is
    // meant to stop with an error once the disk is full, and the exit codes of the program are not
    // judged here, so those lines end in "|| true". The template is copied before the filler,
    // which would leave it no room.
    write_text(dir / "script.sh", script);
    const std::string command = "unshare -m --propagation private bash '" + (dir / "script.sh").string() + "' '" +
                                dir.path().string() + "' '" + template_source().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::string full = read_text(dir / "full.out");
    struct Case {
        const char* label;
        std::string start;
    };
    // The last start stops at the slash after the project folder, because the file name that
    // follows depends on the time of the run.
    const Case cases[] = {
        {"template add", "添加模板失败: 复制文件 " + template_source().string() + " 到文件夹 " +
                             (disk / "templates").string() + " 失败: "},
        {"generation by copy", "复制模板文件失败: 复制文件 " + (disk / "templates" / "t.docx").string() + " 到文件夹 " +
                                   (disk / "out" / utf8_path("复制")).string() + " 失败: "},
        {"generation by fill", "生成文档失败: 写入文件 " + (disk / "out" / utf8_path("填写")).string() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t at = full.find(c.start);
        ASSERT_NE(at, std::string::npos) << full;
        // Cuts out the one line that holds the message, so that the reason is checked at the end
        // of that line and cannot be borrowed from another message.
        const std::string line = full.substr(at, full.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.size() - std::string(" 失败: 磁盘空间不足").size()), " 失败: 磁盘空间不足") << line;
    }
    // "Success" is the system text for error number 0; finding it would mean that the real error
    // number was lost before the message was built.
    EXPECT_EQ(full.find("Success"), std::string::npos) << full;
    EXPECT_EQ(full.find("filesystem error"), std::string::npos) << full;
    // The listing holds files only, so folders that were made before the write failed do not
    // count, but a partial document or temporary would.
    EXPECT_EQ(read_text(dir / "full.files"), "./filler\n./templates/t.docx\n");

    const std::string freed = read_text(dir / "freed.out");
    EXPECT_NE(freed.find("模板 'nextpage-section-break.docx' 添加成功"), std::string::npos) << freed;
    EXPECT_NE(freed.find("文档生成成功（无变量替换）！保存路径: "), std::string::npos) << freed;
    EXPECT_EQ(count(freed, "文档生成成功！保存路径: "), 3u) << freed;
    EXPECT_EQ(freed.find("失败"), std::string::npos) << freed;
    // regex_match has to cover the whole listing, so one extra file, such as a temporary, fails
    // the check just as a missing document does.
    const std::string files = read_text(dir / "freed.files");
    // Sorted by bytes: 填 (E5 A1 AB) before 复 (E5 A4 8D).
    // Template number 1 is whichever the folder listing gives first.
    EXPECT_TRUE(std::regex_match(files, std::regex("\\./out/填写/(t|nextpage-section-break)_\\d{8}_\\d{6}\\.docx\n"
                                                   "\\./out/复制/(t|nextpage-section-break)_\\d{8}_\\d{6}\\.docx\n"
                                                   "\\./templates/nextpage-section-break\\.docx\n"
                                                   "\\./templates/t\\.docx\n")))
        << files;
}
