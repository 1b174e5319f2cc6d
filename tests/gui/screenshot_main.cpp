// Makes the README screenshots: the window with sample projects and templates, on the project tab with a project
// shown, on the generation tab during and after a batch made by the real engine (with PDF copies when LibreOffice is
// there), a question box with Qt's Chinese buttons, and the template check's report. Not a test; run by
// scripts/gui-screenshots.sh under Xvfb. Usage: gui_screenshot OUTPUT_FOLDER
#include "docx/docx_fixture.h"
#include "gui/generate_tab.h"
#include "gui/main_window.h"
#include "gui/project_tab.h"
#include "gui/qt_translation.h"
#include "projects/project_store.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Goes ahead at every confirmation and declines to open folders, so a batch runs through unattended.
class UnattendedDialogs : public DialogSeam {
public:
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString& title, const QString&,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override {
        if (buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        return title == "完成" || title == "成功" ? QMessageBox::No : QMessageBox::Yes;
    }
    QString existing_directory(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList open_file_names(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    int choice(QWidget*, const QString&, const QString&, const QStringList&, int default_index, int) override {
        return default_index;
    }
    int run_modal(QDialog&) override { return QDialog::Rejected; }
    void show_dialog(QDialog& dialog) override {
        if (on_dialog)
            on_dialog(dialog);
    }
    std::function<void(QDialog&)> on_dialog;
};

// A contract template with something in every part of the check's report: names in the body, a header and a
// footer; a name split over runs beside a whole one; a name in a text box, a footnote and a first-page header;
// bracketed texts nobody fills.
std::vector<fixture::Entry> contract_template() {
    const std::string text_box =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" +
        fixture::paragraph("印章处：{项目名称}") + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice>" +
        "</mc:AlternateContent></w:r></w:p>";
    const std::string body =
        fixture::paragraph("建设工程施工合同") + fixture::paragraph("发包人（甲方）：{甲方}") +
        fixture::paragraph("承包人（乙方）：【乙方名称】") +
        "<w:p><w:r><w:t>工程名称：{项目名称}，合同价款：{金</w:t></w:r><w:r><w:t>额}</w:t></w:r></w:p>" +
        "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr><w:tc>" + fixture::paragraph("工期") +
        "</w:tc><w:tc>" + fixture::paragraph("{工期}天") + "</w:tc></w:tr></w:tbl>" + text_box +
        fixture::section_properties({{"default", "hdr", "rH1"}, {"first", "hdr", "rH2"}, {"default", "ftr", "rF1"}});
    auto entries = fixture::word_package(body, {{"rH1", false, fixture::paragraph("{项目名称} 施工合同")},
                                                {"rH2", false, fixture::paragraph("{项目名称} 合同编号：【编号】")},
                                                {"rF1", true, fixture::paragraph("{甲方} 第 1 页")}});
    std::string& rels = fixture::entry_named(entries, "word/_rels/document.xml.rels").content;
    rels.insert(rels.rfind("</Relationships>"),
                "<Relationship Id=\"rN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/footnotes\" Target=\"footnotes.xml\"/>");
    entries.push_back({"word/footnotes.xml",
                       fixture::kDeclaration + "<w:footnotes " + fixture::kNamespaces + "><w:footnote w:id=\"1\">" +
                           fixture::paragraph("注：本合同经{甲方}盖章后生效。") + "</w:footnote></w:footnotes>"});
    return entries;
}

ordered_json variables(std::initializer_list<std::pair<const char*, const char*>> entries) {
    ordered_json map = ordered_json::object();
    for (const auto& [name, value] : entries)
        map[name] = value;
    return map;
}

void write_sample_data(const fs::path& root) {
    const fs::path app = root / "app";
    fs::create_directories(app);
    fs::create_directories(root / "输出");
    ordered_json config = ordered_json::object();
    config["save_path"] = (root / "输出").string();
    config["template_dir"] = (root / "模板").string();
    testing_support::write_text(app / "config.json", jsonstore::dump_store_json(config, 4));
    fs::create_directories(root / "模板");
    for (const char* name : {"施工合同.docx", "验收报告.docx", "付款申请.docx"})
        fixture::write_zip(root / "模板" / name, fixture::word_package(fixture::paragraph("{项目名称} - {甲方}") +
                                                                       fixture::paragraph("合同金额：{金额}")));
    ordered_json table = ordered_json::object();
    const struct {
        const char* id;
        const char* name;
        const char* description;
        const char* manager;
        ordered_json vars;
    } projects[] = {
        {"XM-2024-001", "滨江花园二期", "住宅楼主体施工\n含地下车库", "张伟",
         variables({{"{项目名称}", "滨江花园二期"}, {"{甲方}", "滨江置业有限公司"}, {"{金额}", "1,280万元"}})},
        {"XM-2024-002", "科技园三号楼", "办公楼装修工程", "李娜",
         variables({{"{项目名称}", "科技园三号楼"}, {"{甲方}", "高新科技园管委会"}, {"{金额}", "460万元"}})},
        {"XM-2024-003", "市民中心广场", "景观与道路改造", "王强",
         variables({{"{项目名称}", "市民中心广场"}, {"{甲方}", "市城建局"}, {"{金额}", "890万元"}})},
        {"XM-2024-004", "西湖路管网改造", "雨污分流管网", "刘洋",
         variables({{"{项目名称}", "西湖路管网改造"}, {"{甲方}", "市水务集团"}, {"{金额}", "315万元"}})},
    };
    for (const auto& p : projects)
        table[p.id] =
            projects::make_project_record(p.id, p.name, p.description, p.manager, "2024-05-20 09:30:00", p.vars);
    testing_support::write_text(app / "projects.json", jsonstore::dump_store_json(table, 2));
}

bool save_shot(QWidget& window, const fs::path& path) {
    // Layout requests travel up one level per pass; let them all settle before the picture is taken.
    for (int pass = 0; pass < 5; ++pass)
        QApplication::processEvents();
    if (window.grab().save(QString::fromStdString(path.string())))
        return true;
    std::cerr << "cannot write " << path << std::endl;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gui_screenshot OUTPUT_FOLDER" << std::endl;
        return 2;
    }
    const fs::path output = fs::absolute(argv[1]);
    fs::create_directories(output);
    testing_support::TempDir root;
    write_sample_data(root.path());

    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvane");
    load_qt_chinese_translation(app);
    std::istringstream in;
    std::ostringstream diagnostics;
    app::DocumentGenerator generator((root / "app").string(), in, diagnostics, [] { return std::time_t(1716168600); });
    const auto dialogs = std::make_shared<UnattendedDialogs>();
    MainWindow window(generator, dialogs);
    window.setWindowTitle("Quorvane");
    window.resize(900, 700);
    window.move(0, 0);
    window.show();
    QApplication::processEvents();

    bool ok = save_shot(window, output / "save_path_tab.png");

    window.tabs()->setCurrentWidget(window.project_tab());
    window.project_tab()->on_project_selected(window.project_tab()->project_list()->item(0));
    ok = save_shot(window, output / "project_tab.png") && ok;

    window.tabs()->setCurrentWidget(window.generate_tab());
    GenerateTab* tab = window.generate_tab();
    if (tab->pdf_check()->isEnabled())
        tab->pdf_check()->setChecked(true);
    // Half way through, at the event pass after the sixth of twelve documents, the progress bar is up.
    int made = 0;
    tab->set_generate_function([&](const std::string& id, const std::string& template_name) {
        if (++made == 6)
            QMetaObject::invokeMethod(
                tab, [&] { ok = save_shot(window, output / "generate_tab_batch_progress.png") && ok; },
                Qt::QueuedConnection);
        return generator.generate_document_outcome(id, template_name, std::nullopt, false);
    });
    tab->batch_generate();
    ok = save_shot(window, output / "generate_tab_batch.png") && ok;

    // The closing question of that batch, as the real box shows it over the window.
    QMessageBox box(QMessageBox::Question, "完成", "批量生成完成！\n成功: 12, 失败: 0\n是否打开保存目录？",
                    QMessageBox::Yes | QMessageBox::No, &window);
    box.setDefaultButton(QMessageBox::Yes);
    box.show();
    for (int pass = 0; pass < 5; ++pass)
        QApplication::processEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, window.width(), window.height());
    if (!screen.save(QString::fromStdString((output / "question_box.png").string()))) {
        std::cerr << "cannot write question_box.png" << std::endl;
        ok = false;
    }
    box.close();

    // Added only now, so the batch above stays as it was.
    fixture::write_zip(root / "模板" / testing_support::utf8_path("施工合同（新版）.docx"), contract_template());
    generator.templates = generator.load_templates();
    tab->update_ui();
    tab->template_combo()->setCurrentText("施工合同（新版）.docx");
    tab->project_list()->item(0)->setSelected(true);
    dialogs->on_dialog = [&](QDialog& dialog) {
        dialog.show();
        ok = save_shot(dialog, output / "template_check.png") && ok;
        dialog.close();
    };
    tab->check_template_button()->click();
    return ok ? 0 : 1;
}
