// How the window looks and behaves as a desktop program: long user texts never resize it, every control reads at its
// minimum size, it shows the program's icon, Qt's own texts are Chinese, and Tab moves through the project form.

#include "gui/fitted_label.h"
#include "gui/generate_tab.h"
#include "gui/main_window.h"
#include "gui/project_dialog.h"
#include "gui/project_tab.h"
#include "gui/qt_translation.h"
#include "gui/save_path_tab.h"
#include "gui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::write_text;

namespace {

// Called after each change of size, page or text, before anything is measured. The number of
// passes is fixed, so a widget that keeps posting events cannot hang the test.
void settle() {
    // Layout requests travel up one level per pass.
    for (int pass = 0; pass < 5; ++pass)
        QApplication::processEvents();
}

} // namespace

// Tests that measure use open_window, because a window that has not been shown does not have its
// final layout yet.
class WindowLookTest : public GuiTest {
protected:
    // The window as the program opens it: 900x700, shown.
    std::unique_ptr<MainWindow> open_window() {
        auto window = std::make_unique<MainWindow>(make_generator(), dialogs);
        window->resize(900, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return window;
    }
};

TEST_F(WindowLookTest, LongTextsLeaveTheWindowAtItsSize) {
    // 78 characters, as a project name pasted from a contract title.
    const std::string long_name = "华东区域城市更新与基础设施综合改造工程二期项目（含地下管网、道路照明及景观绿化）"
                                  "施工总承包及全过程咨询服务合同管理项目部第三标段Phase-II-Extension";
    // A word without a place to break, so wrapping lines cannot keep it within the width.
    const std::string long_word = std::string(200, 'x');
    // show brings the long text into the window, and shown_in names the widget that carries it.
    // That widget must be visible at the end, or an unchanged size would prove nothing.
    struct Case {
        const char* label;
        std::function<void(MainWindow&)> show;
        std::function<QWidget*(MainWindow&)> shown_in;
    } cases[] = {
        {"project name, description and manager shown on the project tab",
         [&](MainWindow& window) {
             window.tabs()->setCurrentWidget(window.project_tab());
             window.project_tab()->on_project_selected(window.project_tab()->project_list()->item(0));
         },
         [](MainWindow& window) -> QWidget* { return window.project_tab()->project_name_label(); }},
        {"save folder of one long word",
         [&](MainWindow& window) {
             ordered_json config = ordered_json::object();
             config["save_path"] = (dir / long_word).string();
             config["template_dir"] = template_dir.string();
             // The folder reaches the window through the configuration file, which is read again
             // on the refresh.
             write_text(app_dir / "config.json", config.dump(4));
             window.refresh_all();
         },
         [](MainWindow& window) -> QWidget* { return window.save_path_tab()->path_label(); }},
        {"template name in the generation tab",
         [&](MainWindow& window) {
             // Only the file's name matters in this case, so its content need not be a Word
             // document.
             write_text(template_dir / (std::string(150, 't') + ".docx"), "x");
             window.refresh_all();
             window.tabs()->setCurrentWidget(window.generate_tab());
         },
         [](MainWindow& window) -> QWidget* { return window.generate_tab()->template_combo(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectRow row{"p1", long_name};
        // The long texts serve as a variable too, so the variable table is put under the same
        // strain.
        row.variables[long_name] = long_word;
        write_projects({row});
        auto window = open_window();
        const QSize before = window->size();
        // The minimum is compared as well as the size: a text that raised it would stop the user
        // from making the window smaller again, even if the window did not grow at once.
        const QSize minimum_before = window->minimumSize();
        c.show(*window);
        settle();
        EXPECT_EQ(window->size(), before);
        EXPECT_EQ(window->minimumSize(), minimum_before);
        EXPECT_TRUE(c.shown_in(*window)->isVisible());
    }
}

// Checks the texts that the window may have to show shortened: text() must still give all 100
// characters, and the tooltip must offer them to the user.
TEST_F(WindowLookTest, UserTextsCarryTheWholeTextAsTooltip) {
    const std::string name = std::string(100, 'n');
    write_projects({{"p1", name}});
    auto window = open_window();
    ProjectTab* tab = window->project_tab();
    tab->on_project_selected(tab->project_list()->item(0));
    EXPECT_EQ(tab->project_name_label()->text().toStdString(), name);
    EXPECT_EQ(tab->project_name_label()->toolTip().toStdString(), name);
    EXPECT_EQ(tab->project_desc_label()->toolTip().toStdString(), "描述 " + name);
    EXPECT_EQ(tab->project_list()->item(0)->toolTip().toStdString(), name);
    EXPECT_EQ(window->generate_tab()->project_list()->item(0)->toolTip().toStdString(), name);
    EXPECT_EQ(window->save_path_tab()->path_label()->toolTip().toStdString(), save_dir.string());
    // Clearing must take the tooltip along, or hovering over the empty label would still show the
    // previous project's name.
    tab->clear_project_info();
    EXPECT_EQ(tab->project_name_label()->toolTip(), "");
}

TEST_F(WindowLookTest, EveryControlReadsAtTheMinimumSize) {
    write_projects({{"p1", "项目一"}});
    write_templates({"a.docx"});
    auto window = open_window();
    const QSize minimum = window->minimumSize();
    // The minimum follows from the controls and the font; under the display's own fonts it is below 900x700 (the
    // window smoke test opens the real program at that size).
    EXPECT_GT(minimum.width(), 0);
    EXPECT_GT(minimum.height(), 0);
    // Everything below is measured at the smallest size the window allows, where the controls are
    // most cramped.
    window->resize(minimum);
    settle();
    EXPECT_EQ(window->size(), minimum);
    // Widgets on a page that is not current are invisible and skipped by the loops below, so each
    // page has to be brought to the front in turn.
    for (int index = 0; index < window->tabs()->count(); ++index) {
        window->tabs()->setCurrentIndex(index);
        settle();
        SCOPED_TRACE(window->tabs()->tabText(index).toStdString());
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            SCOPED_TRACE(button->text().toStdString());
            // The text as shown: a mnemonic's "&" is drawn as an underline, "&&" as one "&".
            QString shown = button->text();
            // The doubled "&&" is parked on a character that no label uses, so that removing the
            // single "&" leaves it alone. "A && B(&C)" becomes "A & B(C)", which is the text whose
            // width counts.
            shown.replace("&&", QChar(0x1)).remove('&').replace(QChar(0x1), "&");
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(shown));
            EXPECT_GE(button->height(), button->fontMetrics().height());
        }
        // Lists, tables and text fields must leave room for three lines of text. Table headers and
        // the popup list of a combo box are scroll areas as well, but not ones this rule is meant
        // for.
        for (QAbstractScrollArea* view : window->findChildren<QAbstractScrollArea*>()) {
            if (!view->isVisible() || qobject_cast<QHeaderView*>(view) ||
                qobject_cast<QComboBox*>(view->parentWidget()))
                continue;
            SCOPED_TRACE(std::string(view->metaObject()->className()) + " " + view->objectName().toStdString());
            EXPECT_GE(view->viewport()->height(), 3 * view->fontMetrics().lineSpacing());
        }
        // The width is compared with the label's own minimum and not with the length of its text,
        // since a label that wraps may be narrower than its text on one line. A FittedLabel is
        // exempt from both checks.
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || qobject_cast<FittedLabel*>(label))
                continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->width(), label->minimumSizeHint().width());
            EXPECT_GE(label->height(), label->fontMetrics().height());
        }
    }
}

TEST_F(WindowLookTest, WindowShowsTheProgramIcon) {
    MainWindow window(make_generator(), dialogs);
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Asks for 64x64 among the sizes the icon really has, so that the pixels below do not come
    // from another size scaled to fit.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(64, 64)));
    const QImage image = icon.pixmap(64, 64).toImage();
    // One point on the page and one in the corner tell the drawn icon from a blank or fully opaque
    // square.
    EXPECT_EQ(image.pixelColor(20, 50), QColor(Qt::white)); // the page
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);           // around it
}

TEST(QtTranslation, StandardButtonsAndChoosersSpeakChinese) {
    // The translation applies to the whole application and is looked up when a box creates its
    // buttons. It therefore has to be in place before the boxes below are built.
    QTranslator* translator = load_qt_chinese_translation(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qttranslations5-l10n is not installed";
    QMessageBox question(QMessageBox::Question, "确认", "是否继续？", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), "是(&Y)");
    EXPECT_EQ(question.button(QMessageBox::No)->text(), "否(&N)");
    QMessageBox warning(QMessageBox::Warning, "警告", "请先选择", QMessageBox::Ok);
    EXPECT_EQ(warning.button(QMessageBox::Ok)->text(), "确定");
    QFileDialog chooser;
    // A native chooser would bring the desktop's own labels; Qt's own dialog takes them from the
    // translation.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chooser.labelText(QFileDialog::LookIn), "查找范围：");
    EXPECT_EQ(chooser.labelText(QFileDialog::FileType), "文件类型：");
    // Taken out again before it is deleted, as other tests in the same process expect the
    // untranslated texts. The new box on the last line shows that the removal worked.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(QMessageBox(QMessageBox::Question, "", "", QMessageBox::Yes).button(QMessageBox::Yes)->text(), "&Yes");
}

TEST_F(WindowLookTest, TabInTheDescriptionMovesOnToTheManager) {
    write_projects({{"p1", "项目一"}});
    // Declared before the dialog so that it is destroyed after it. A parent deletes its remaining
    // children, which must not happen to a dialog on the stack.
    ProjectTab tab(make_generator(), *dialogs);
    ProjectDialog dialog(&tab, *generator, *dialogs);
    dialog.show();
    // Qt reports a focus widget only for the active window, so the dialog has to be active before
    // focus is set and checked.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.desc_edit()->setFocus();
    QTest::keyClick(dialog.desc_edit(), Qt::Key_Tab);
    // A text edit takes Tab as a character by default. The empty text shows that none was
    // inserted, and the next check that the focus moved on.
    EXPECT_EQ(dialog.desc_edit()->toPlainText(), "");
    EXPECT_EQ(QApplication::focusWidget(), dialog.manager_edit());
}
