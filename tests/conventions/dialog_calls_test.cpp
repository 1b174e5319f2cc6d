// Every message box and file chooser of the window goes through the dialog seam; this test reads the window's
// sources and fails on a direct call anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines (numbered from 1) that call a QMessageBox or QFileDialog static or make such a dialog themselves.
std::vector<int> direct_dialog_calls(const std::string& source) {
    // Built once, since compiling a regex is slow and this runs for each source file. The four
    // alternatives are message box statics, file chooser statics, heap creation and a named local.
    // The last needs a blank and a name right after the type, so "QMessageBox box(" matches and
    // "QMessageBox::StandardButton message(" does not.
    static const std::regex call(R"(\bQMessageBox\s*::\s*(warning|information|question|critical|about|aboutQt)\s*\()"
                                 R"(|\bQFileDialog\s*::\s*get\w+\s*\()"
                                 R"(|\bnew\s+(QMessageBox|QFileDialog)\b)"
                                 R"(|\b(QMessageBox|QFileDialog)\s+\w+\s*[({;])");
    std::vector<int> lines;
    std::istringstream in(source);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto comment = line.find("//");
        // The text from "//" on is cut off first, so a call that is only mentioned in a comment
        // does not count. A line is added once however many calls it holds.
        if (std::regex_search(comment == std::string::npos ? line : line.substr(0, comment), call))
            lines.push_back(number);
    }
    return lines;
}

TEST(DialogCalls, TheScannerFindsDirectCalls) {
    struct Case {
        const char* label;
        const char* source;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"warning box", "QMessageBox::warning(this, \"错误\", text);", {1}},
        {"question box on the second line", "int a;\nif (QMessageBox::question(this, t, q) == QMessageBox::Yes)", {2}},
        {"file chooser", "const auto files = QFileDialog::getOpenFileNames(this);", {1}},
        {"folder chooser", "QFileDialog::getExistingDirectory(this, caption)", {1}},
        {"a box made by hand", "QMessageBox box(QMessageBox::Warning, t, x);", {1}},
        {"a chooser made on the heap", "auto* d = new QFileDialog(this);", {1}},
        {"buttons and icons are no calls", "dialogs_.question(this, t, q, QMessageBox::No);", {}},
        {"the seam's own types are no calls", "QMessageBox::StandardButton message(QWidget* parent);", {}},
        {"a comment is no call", "// QMessageBox::warning(...) is not used here", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(direct_dialog_calls(c.source), c.lines);
    }
}

TEST(DialogCalls, OnlyTheDialogSeamShowsDialogs) {
    const fs::path gui = fs::path(QUORVANE_SOURCE_DIR) / "src" / "gui";
    // Stops the test here, because the directory iterator below would throw on a missing folder.
    ASSERT_TRUE(fs::is_directory(gui)) << gui;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(gui)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test, so dialog_seam files with whatever extension are
        // exempt.
        if (!entry.is_regular_file() || name.rfind("dialog_seam.", 0) == 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ++files;
        const std::vector<int> lines = direct_dialog_calls(text.str());
        // The message is evaluated only when the check fails, so front() is not reached for an
        // empty list.
        EXPECT_TRUE(lines.empty()) << entry.path().string() << " shows a dialog itself (line " << lines.front()
                                   << "); call it through DialogSeam";
    }
    // Without a minimum, a walk that found no sources would pass without having checked anything.
    EXPECT_GT(files, 10);
}

} // namespace
