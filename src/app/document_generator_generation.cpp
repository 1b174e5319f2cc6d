/*
 * Turns a stored project and a template into a document, and keeps the rule by which output files
 * are named. Every generating path ends in generate_document_outcome, which refuses unknown ids,
 * gathers the project's data into one request and hands it to the generation library.
 * generate_named first works out a file name from the rule, and batch_process_documents asks for
 * project and template on the console. check_template inspects a template against a project's
 * variables without calling the generator. Projects and templates are only read here;
 * set_output_name_rule is the one method that changes state, namely config.
 */
#include "app/console_input.h"
#include "app/document_generator.h"
#include "common/file_util.h"
#include "common/system_error_text.h"
#include "generation/document_generation.h"

#include <ostream>

namespace app {

using nlohmann::ordered_json;

namespace {

// A record's variable map as generation reads it: every value as text, in map order.
generation::VariableMap variables_of(const ordered_json& record) {
    generation::VariableMap variables;
    const ordered_json& map = projects::record_variables(record);
    // Iterators are used because a plain range-for over a JSON object gives the values without
    // their keys.
    for (auto it = map.begin(); it != map.end(); ++it)
        variables.emplace_back(it.key(), projects::value_text(*it));
    return variables;
}

} // namespace

// nullopt means the id is known; a value is the refusal text. Callers can thus test and keep the
// message in one if statement.
std::optional<std::string> DocumentGenerator::unknown_project(const std::string& project_id) const {
    if (projects.contains(project_id))
        return std::nullopt;
    return "项目编号 '" + project_id + "' 不存在";
}

std::optional<std::string> DocumentGenerator::unknown_template(const std::string& template_name) const {
    if (templates.find(template_name) != templates.end())
        return std::nullopt;
    return "模板 '" + template_name + "' 不存在";
}

Result DocumentGenerator::generate_document(const std::string& project_id, const std::string& template_name,
                                            std::optional<std::string> output_name, bool cli_mode) {
    return generate_document_outcome(project_id, template_name, std::move(output_name), cli_mode).result;
}

generation::GenerationOutcome DocumentGenerator::generate_document_outcome(const std::string& project_id,
                                                                           const std::string& template_name,
                                                                           std::optional<std::string> output_name,
                                                                           bool cli_mode) {
    if (auto refused = unknown_project(project_id))
        return refusal(*refused, cli_mode);
    if (auto refused = unknown_template(template_name))
        return refusal(*refused, cli_mode);

    // This dereference and the one on the template lookup below rely on the two refusals above.
    // With both ids unknown, the project is the one reported.
    const ordered_json& record = *projects.find(project_id);
    generation::GenerationRequest request;
    request.project_id = project_id;
    request.template_name = template_name;
    request.template_path = fileutil::path_from_utf8(templates.find(template_name)->second);
    request.save_path = save_path();
    request.project_name = projects::record_text(record, "name");
    request.variables = variables_of(record);
    request.output_name = output_name.value_or("");
    request.cli_mode = cli_mode;
    request.extended_fill = extended_fill();
    return generation::generate_document_outcome(request, out(), clock_);
}

// A non-empty rule argument wins over the stored rule; an empty one counts as not given. With no
// rule in force, or an unknown id, the call goes on without a name, so that
// generate_document_outcome words the refusal.
generation::GenerationOutcome DocumentGenerator::generate_named(const std::string& project_id,
                                                               const std::string& template_name, int sequence,
                                                               const std::optional<std::string>& rule,
                                                               bool cli_mode) {
    const std::optional<std::string> in_force = rule && !rule->empty() ? rule : stored_output_name_rule();
    if (!in_force || unknown_project(project_id) || unknown_template(template_name))
        return generate_document_outcome(project_id, template_name, std::nullopt, cli_mode);
    const generation::OutputName name = output_name_for(project_id, template_name, sequence, *in_force);
    generation::GenerationOutcome outcome =
        generate_document_outcome(project_id, template_name, name.file_name, cli_mode);
    const std::string project_name = projects::record_text(*projects.find(project_id), "name");
    // Warnings are added whether or not generation succeeded, one for each missing variable: two
    // missing variables append two lines.
    for (const std::string& variable : name.missing_variables)
        outcome.name_warnings.push_back("⚠ 项目 “" + project_name + "” 没有变量 “" + variable + "”，文件名中该处为空");
    return outcome;
}

// An unknown project is not refused here: project name, manager and variables stay empty and a
// name is still built.
generation::OutputName DocumentGenerator::output_name_for(const std::string& project_id,
                                                          const std::string& template_name, int sequence,
                                                          const std::string& rule) const {
    generation::OutputNameFields fields;
    fields.template_name = template_name;
    fields.project_id = project_id;
    fields.now = clock_();
    fields.sequence = sequence;
    generation::VariableMap variables;
    if (const ordered_json* record = projects.find(project_id)) {
        fields.project_name = projects::record_text(*record, "name");
        fields.manager = projects::record_text(*record, "manager");
        variables = variables_of(*record);
    }
    // Only a pointer is stored, so the map is declared outside the if block and has to stay alive
    // until make_output_name returns.
    fields.variables = &variables;
    return generation::make_output_name(rule, fields);
}

// A missing key, a non-string value and an empty string all count as no rule. The type is tested
// before get<std::string>(), which throws on other JSON types.
std::optional<std::string> DocumentGenerator::stored_output_name_rule() const {
    const auto it = config.find("output_name_rule");
    if (it == config.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

std::string DocumentGenerator::output_name_rule() const {
    return stored_output_name_rule().value_or(generation::kDefaultOutputNameRule);
}

Result DocumentGenerator::set_output_name_rule(const std::string& rule) {
    if (auto field = generation::unknown_output_name_field(rule))
        return {false, "文件名规则中有未知字段: " + *field};
    // The copy lets a throwing save_config be undone in memory. Without it the new rule would stay
    // in force although the caller was told that saving failed.
    ordered_json previous = config;
    config["output_name_rule"] = rule;
    try {
        save_config();
    } catch (const std::exception& e) {
        config = std::move(previous);
        return {false, "保存配置失败: " + fileutil::describe_error(e)};
    }
    return {true, rule};
}

// result.second holds the template's path on success and the message on refusal or failure.
TemplateCheck DocumentGenerator::check_template(const std::string& project_id, const std::string& template_name) {
    TemplateCheck check;
    if (auto refused = unknown_project(project_id)) {
        check.result = {false, *refused};
        return check;
    }
    if (auto refused = unknown_template(template_name)) {
        check.result = {false, *refused};
        return check;
    }
    const std::string template_path = templates.find(template_name)->second;
    try {
        check.report = generation::inspect_template(fileutil::path_from_utf8(template_path),
                                                   variables_of(*projects.find(project_id)), extended_fill());
        check.result = {true, template_path};
    } catch (const std::exception& e) {
        check.report = {};
        check.result = {false, "检查模板失败: " + fileutil::describe_error(e)};
    }
    return check;
}

void DocumentGenerator::batch_process_documents() {
    try {
        if (!list_projects() || !list_templates())
            return;
        // Prints its own complaint and returns nullopt on a bad entry, so the callers below just
        // leave without asking again. It also keeps an out-of-range index from reaching
        // std::advance.
        auto choose = [&](const char* prompt, std::size_t count,
                          const char* out_of_range) -> std::optional<std::size_t> {
            out() << prompt << std::flush;
            const ListIndex entry = parse_list_index(read_line(), count);
            if (entry.kind == ListIndex::NotANumber) {
                out() << "请输入有效的数字序号" << std::endl;
                return std::nullopt;
            }
            if (entry.kind == ListIndex::OutOfRange) {
                out() << out_of_range << std::endl;
                return std::nullopt;
            }
            return entry.index;
        };
        const auto project = choose("请选择项目序号: ", projects.size(), "无效的项目序号");
        if (!project)
            return;
        const auto tmpl = choose("请选择模板序号: ", templates.size(), "无效的模板序号");
        if (!tmpl)
            return;
        // The index is an offset from begin(), along the same walk in which the lists were
        // numbered from 1, so entry 1 has to arrive as index 0. Changing the order in either list
        // method alone would pick another record than the one shown.
        auto project_it = projects.begin();
        std::advance(project_it, static_cast<std::ptrdiff_t>(*project));
        auto template_it = templates.begin();
        std::advance(template_it, static_cast<std::ptrdiff_t>(*tmpl));
        const std::string project_id = project_it.key();
        out() << "正在为项目 '" << projects::record_text(*project_it, "name") << "' 生成文档..." << std::endl;
        const Result result = generate_document(project_id, template_it->first);
        if (result.first)
            out() << "文档生成成功！保存路径: " << result.second << std::endl;
    } catch (const std::exception& e) {
        out() << "处理文档时出错: " << e.what() << std::endl;
    }
}

} // namespace app
