// The real window on a virtual X server (Xvfb), with Qt's real message boxes in Chinese: templates dropped on the
// template list, PDF copies after a single run, and the progress bar during a batch.
#include "docx/docx_fixture.h"
#include "gui/generate_tab.h"
#include "gui/import_preview_dialog.h"
#include "gui/main_window.h"
#include "gui/project_tab.h"
#include "gui/qt_translation.h"
#include "gui/template_tab.h"
#include "gui/variable_editor.h"
#include "gui_fixture.h"
#include "virtual_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_text;

namespace {

// One real message box as it was shown.
struct SeenBox {
    QString title;
    QString text;
    // Labels as displayed, translated and with mnemonics such as "(&N)", in the order the box
    // returns its buttons.
    QStringList buttons;
};

// Answers each message box that opens, as a user would, by clicking one of its buttons: "否" for the questions
// that offer to open a folder, "是" for other questions, "确定" for the rest.
class BoxAnswerer {
public:
    // Polls instead of waiting for a signal: a modal box run from a click handler has its own
    // event loop, which still delivers these timeouts, so the click returns once answer() has
    // closed the box. The timer needs a QApplication, which main() creates before the fixtures.
    BoxAnswerer() {
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    // In order of appearance, so tests address boxes by index. An entry is added before its box is
    // clicked, so the count alone does not tell that the box has closed.
    std::vector<SeenBox> seen;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer keeps ticking while one box stays open; last_ stops that box from being
        // recorded and clicked twice. A box not yet visible is left for a later tick.
        if (!box || box == last_ || !box->isVisible())
            return;
        last_ = box;
        SeenBox shown{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        seen.push_back(shown);
        QAbstractButton* choice = box->button(QMessageBox::Ok);
        // A Yes button takes precedence over the Ok picked above, and the title then decides: "完成"
        // with Yes and No gets No, "错误" with the same buttons would get Yes. With neither Ok nor
        // Yes, choice stays null and the box gets Enter.
        if (box->button(QMessageBox::Yes))
            choice = box->button(shown.title == "完成" || shown.title == "成功" ? QMessageBox::No : QMessageBox::Yes);
        if (choice)
            QTest::mouseClick(choice, Qt::LeftButton);
        else // a box with buttons of its own: Enter, as a user in a hurry would
            QTest::keyClick(box, Qt::Key_Return);
    }

    QTimer timer_;
    // Becomes null when the box is destroyed, so a later box allocated at the same address is not
    // taken for one already answered.
    QPointer<QMessageBox> last_;
};

// The real dialogs, except that the file choosers answer with a fixed path.
class FixedFileDialogs : public QtDialogSeam {
public:
    // Both choosers return this path at once, with no dialog opened. Message boxes stay those of
    // QtDialogSeam, so BoxAnswerer still sees them.
    explicit FixedFileDialogs(QString path) : path_(std::move(path)) {}
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return path_; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return path_; }

private:
    QString path_;
};

// Prepends a folder to PATH for the lifetime of the object.
class PathPrefix {
public:
    // Changes the environment of this process, which programs started later inherit. The folder
    // goes in front, so its files win over installed ones of the same name.
    explicit PathPrefix(const fs::path& folder) {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        ::setenv("PATH", (folder.string() + ":" + old_).c_str(), 1);
    }
    ~PathPrefix() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

} // namespace

// Every test gets a fresh object, so the window is unset and boxes.seen is empty at the start.
// Members are destroyed in reverse order: first the answerer, then the window, then what GuiTest
// holds.
class WindowXvfbTest : public GuiTest {
protected:
    // The window as the program opens it, with the real dialogs (or the ones given).
    MainWindow& open_window(std::shared_ptr<DialogSeam> seam = nullptr) {
        window = std::make_unique<MainWindow>(make_generator(), std::move(seam));
        window->setWindowTitle("Quorvane");
        window->resize(900, 700);
        window->show();
        // Clicks and position checks need a window that is really on the screen. This is EXPECT
        // because ASSERT works only in functions returning void; after a timeout the test is
        // marked failed but goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // Templates holding placeholders and projects with values for them.
    void write_documents(int project_count, std::initializer_list<const char*> template_names) {
        for (const char* name : template_names)
            fixture::write_zip(template_dir / name,
                               fixture::word_package(fixture::paragraph(std::string(name) + " 甲方：{甲方}")));
        std::vector<ProjectRow> rows;
        for (int i = 1; i <= project_count; ++i) {
            // Numbering starts at 1: a count of 4 gives p1 to p4, named 项目1 to 项目4, with {甲方} set
            // to 公司1 to 公司4. Distinct values keep the projects apart in the output.
            ProjectRow row{"p" + std::to_string(i), "项目" + std::to_string(i)};
            row.variables["{甲方}"] = "公司" + std::to_string(i);
            rows.push_back(row);
        }
        write_projects(rows);
    }

    std::unique_ptr<MainWindow> window;
    BoxAnswerer boxes;
};

TEST_F(WindowXvfbTest, DroppedFilesReachTheTemplateFolder) {
    MainWindow& main = open_window();
    main.tabs()->setCurrentWidget(main.template_tab());
    write_text(dir / "in" / testing_support::utf8_path("合同.docx"), "docx bytes");
    write_text(dir / "in" / testing_support::utf8_path("说明.txt"), "text");
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString((dir / "in" / testing_support::utf8_path("合同.docx")).string())),
         QUrl::fromLocalFile(QString::fromStdString((dir / "in" / testing_support::utf8_path("说明.txt")).string()))});
    // Item views take drag and drop on their viewport, so the events go there and not to the list
    // widget itself.
    QWidget* target = main.template_tab()->template_list()->viewport();
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A real drop follows only an accepted drag, so a refusal here ends the test before the drop
    // is sent.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Two boxes are due, one for the refused .txt and one for the added .docx. The second
    // condition matters because the second box is recorded while still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen.size() == 2 && !QApplication::activeModalWidget(); }, 10000));

    EXPECT_EQ(boxes.seen[0].title, "错误");
    EXPECT_EQ(boxes.seen[0].text, "只能添加 .docx 文件:\n说明.txt");
    EXPECT_EQ(boxes.seen[0].buttons, QStringList({"确定"}));
    EXPECT_EQ(boxes.seen[1].title, "添加结果");
    EXPECT_EQ(boxes.seen[1].text, "成功添加 1 个模板");
    EXPECT_EQ(read_text(template_dir / testing_support::utf8_path("合同.docx")), "docx bytes");
    EXPECT_FALSE(fs::exists(template_dir / testing_support::utf8_path("说明.txt")));
    EXPECT_EQ(item_texts(main.template_tab()->template_list()), QStringList({"合同.docx"}));
}

// The script keeps the previous argument in p, so the argument after --outdir becomes o. It then
// writes a PDF named after each .docx argument into that folder: "--outdir /x 合同.docx" yields
// /x/合同.pdf.
TEST_F(WindowXvfbTest, PdfOptionMakesACopyBesideTheDocument) {
    // A stand-in converter first on the PATH: this test is about the window, the core tests run LibreOffice itself.
    write_text(dir / "bin" / "soffice",
               "#!/bin/sh\nfor a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
               "for a in \"$@\"; do case \"$a\" in *.docx) b=$(basename \"$a\" .docx);"
               " printf '%%PDF-1.4\\nstand-in\\n%%%%EOF\\n' > \"$o/$b.pdf\";; esac; done\n");
    // Without the execute permission the script could not be run from the PATH.
    fs::permissions(dir / "bin" / "soffice", fs::perms::owner_all);
    // Must precede open_window, so that any search for the converter from then on meets the script
    // first.
    const PathPrefix path(dir / "bin");
    write_documents(1, {"合同.docx"});
    MainWindow& main = open_window();
    main.tabs()->setCurrentWidget(main.generate_tab());
    GenerateTab* tab = main.generate_tab();
    ASSERT_TRUE(tab->pdf_check()->isEnabled());
    // Clicks near the left edge, on the indicator: a check box wider than its label ignores clicks
    // in the empty space beside it, where its centre may lie.
    QTest::mouseClick(tab->pdf_check(), Qt::LeftButton, Qt::NoModifier, QPoint(5, tab->pdf_check()->height() / 2));
    ASSERT_TRUE(tab->pdf_check()->isChecked());
    tab->project_list()->item(0)->setSelected(true);
    // The log and the boxes are read right after this line without waiting, so the test relies on
    // the click handler finishing generation, export and message box before it returns.
    QTest::mouseClick(tab->generate_single_button(), Qt::LeftButton);

    const QStringList lines = tab->log_text()->toPlainText().split('\n');
    // ASSERT, because indexes up to 5 are read below.
    ASSERT_EQ(lines.size(), 6) << tab->log_text()->toPlainText().toStdString();
    const QString made = lines[1].mid(QString("✓ 文档生成成功: ").size());
    QString pdf = made;
    // Anchored at the end, so a ".docx" elsewhere in the path stays as it is.
    pdf.replace(QRegularExpression("\\.docx$"), ".pdf");
    EXPECT_EQ(lines[3], "开始导出 PDF，共 1 个文档...");
    EXPECT_EQ(lines[4], "✓ PDF: " + pdf);
    EXPECT_EQ(lines[5], "PDF 导出完成！成功: 1, 失败: 0");
    // The script's printf turns each "%%" into "%", hence "%%%%EOF" there and "%%EOF" here.
    EXPECT_EQ(read_text(pdf.toStdString()), "%PDF-1.4\nstand-in\n%%EOF\n");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "成功");
    QStringList buttons = boxes.seen[0].buttons;
    // The order of the buttons depends on the platform's layout, so only the set of labels is
    // compared.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"否(&N)", "是(&Y)"}));
}

TEST_F(WindowXvfbTest, ProgressBarShowsDuringALongBatch) {
    write_documents(4, {"合同.docx", "报告.docx", "申请.docx"});
    MainWindow& main = open_window();
    main.tabs()->setCurrentWidget(main.generate_tab());
    GenerateTab* tab = main.generate_tab();
    // Taken in window coordinates before the batch starts, to be compared with the position in the
    // middle of it.
    const QPoint log_at = tab->log_text()->mapTo(&main, QPoint(0, 0));
    int made = 0;
    QPoint log_meanwhile;
    bool bar_visible = false;
    int bar_value = -1;
    QImage bar_picture;
    tab->set_generate_function([&](const std::string& id, const std::string& template_name) {
        // The queued call runs when the batch next processes events, after the sixth document is
        // finished, so the bar reads 6. A direct call would look before that document was made.
        // The captured locals stay valid because the click below does not return until the batch
        // is over.
        if (++made == 6)
            QMetaObject::invokeMethod(
                tab,
                [&] {
                    bar_visible = tab->batch_progress()->isVisible() && tab->cancel_button()->isVisible();
                    bar_value = tab->batch_progress()->value();
                    log_meanwhile = tab->log_text()->mapTo(&main, QPoint(0, 0));
                    bar_picture = tab->batch_progress()->grab().toImage();
                },
                Qt::QueuedConnection);
        return generator->generate_document_outcome(id, template_name, std::nullopt, false);
    });
    QTest::mouseClick(tab->batch_generate_button(), Qt::LeftButton);

    // Four projects times three templates.
    EXPECT_EQ(made, 12);
    EXPECT_TRUE(bar_visible);
    EXPECT_EQ(bar_value, 6);
    // The bar shares the check box's row: the log below does not move.
    EXPECT_EQ(log_meanwhile, log_at);
    EXPECT_FALSE(bar_picture.isNull());
    EXPECT_FALSE(tab->batch_progress()->isVisible());
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[2].title, "完成");
    EXPECT_EQ(tab->log_text()->toPlainText().split('\n').last(), "批量生成完成！成功: 12, 失败: 0");
}

TEST_F(WindowXvfbTest, SavingOneProjectsVariablesKeepsTheOthersValues) {
    // Both projects hold {甲方} with different values, which is what brings up the question about
    // syncing.
    write_projects({{"p1", "项目一", ordered_json({{"{甲方}", "甲公司"}})},
                    {"p2", "项目二", ordered_json({{"{甲方}", "乙公司"}})}});
    MainWindow& main = open_window();
    main.tabs()->setCurrentWidget(main.project_tab());
    ProjectTab* tab = main.project_tab();
    QListWidget* list = tab->project_list();
    // visualItemRect gives viewport coordinates, so the click goes to the viewport. Selecting the
    // project fills the variable table read next.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QTableWidget* table = tab->variable_editor()->variable_table();
    ASSERT_EQ(table->rowCount(), 1);
    // Column 1 holds the value; the name in column 0 stays unchanged.
    table->item(0, 1)->setText("甲公司（新）");
    QTest::mouseClick(tab->variable_editor()->findChild<QPushButton*>("save_button"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen.size() == 2 && !QApplication::activeModalWidget(); }, 10000));

    EXPECT_EQ(boxes.seen[0].title, "同步变量");
    EXPECT_EQ(boxes.seen[0].text, "保存后，以下变量将同步到其他项目，并覆盖或删除这些项目中不同的值：\n{甲方}: 1 个项目");
    // None of these is a standard Yes or Ok button, so BoxAnswerer presses Enter. The next box and
    // the saved file show that this chose 仅保存本项目.
    EXPECT_EQ(boxes.seen[0].buttons, QStringList({"仅保存本项目", "同步到所有项目", "取消"}));
    EXPECT_EQ(boxes.seen[1].title, "成功");
    EXPECT_EQ(boxes.seen[1].text, "变量已保存（仅本项目）");
    const ordered_json file = read_projects_file();
    EXPECT_EQ(file["p1"]["variables"]["{甲方}"], "甲公司（新）");
    EXPECT_EQ(file["p2"]["variables"]["{甲方}"], "乙公司");
}

TEST_F(WindowXvfbTest, ImportPreviewThenImport) {
    write_projects({{"p1", "项目一", ordered_json({{"金额", "1"}})}});
    write_text(dir / "in.csv", "项目编号,项目名称,金额\np1,,2\np2,项目二,3\n");
    MainWindow& main = open_window(std::make_shared<FixedFileDialogs>(QString::fromStdString((dir / "in.csv").string())));
    main.tabs()->setCurrentWidget(main.project_tab());
    ProjectTab* tab = main.project_tab();
    QString summary;
    QTimer preview_answer;
    preview_answer.setInterval(30);
    // The preview is not a QMessageBox, so BoxAnswerer passes over it and this second timer has to
    // answer it. A non-empty summary doubles as the sign that it has been answered.
    QObject::connect(&preview_answer, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<ImportPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible() || !summary.isEmpty())
            return;
        summary = preview->summary_label()->text();
        QTest::mouseClick(preview->yes_button(), Qt::LeftButton);
    });
    // Has to run before the import button is clicked, since that click opens the modal preview and
    // waits for it.
    preview_answer.start();
    QTest::mouseClick(tab->import_sheet_button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen.size() == 1 && !QApplication::activeModalWidget(); }, 10000));

    // p1 goes from 1 to 2, the one changed value; the 3 of the new p2 is not counted as a change.
    EXPECT_EQ(summary, "将新增 1 个项目，更新 1 个项目（1 个变量值有变化），0 行被跳过");
    EXPECT_EQ(boxes.seen[0].text, "导入完成：新增 1 个项目，更新 1 个项目");
    const ordered_json file = read_projects_file();
    EXPECT_EQ(file["p1"]["variables"]["金额"], "2");
    EXPECT_EQ(file["p2"]["variables"]["金额"], "3");
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"项目一", "项目二"}));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no display.
    std::unique_ptr<VirtualDisplay> display;
    // InitGoogleTest has to come first, because it sets this flag from the command line.
    if (::testing::GTEST_FLAG(list_tests)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        // Declared before the QApplication and therefore destroyed after it, so the server
        // outlives the connection to it.
        display = std::make_unique<VirtualDisplay>();
        qputenv("DISPLAY", display->name().c_str());
        qunsetenv("WAYLAND_DISPLAY");
        // Qt picks its platform while QApplication is constructed, so the variables must be set by
        // then. Naming xcb keeps it on the virtual X server.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    // The tests compare button labels such as "确定" and "是(&Y)", which Qt shows in Chinese only
    // with this translation loaded.
    load_qt_chinese_translation(app);
    return RUN_ALL_TESTS();
}
