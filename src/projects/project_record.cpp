/*
 * Creates, updates and reads project records held as JSON. Readers accept records of the wrong
 * shape and fall back to empty results, while the updating functions first repair the shape in
 * place. Both keep "variables" an object for their callers.
 */
#include "projects/project_record.h"

#include "common/json_store.h"

namespace projects {

using nlohmann::ordered_json;

namespace {

ordered_json variable_map(ordered_json variables) {
    return variables.is_object() ? std::move(variables) : ordered_json::object();
}

ordered_json& record_for_update(ordered_json& record) {
    if (!record.is_object())
        record = ordered_json::object();
    return record;
}

} // namespace

ordered_json make_project_record(const std::string& id, const std::string& name, const std::string& description,
                                 const std::string& manager, const std::string& create_time, ordered_json variables) {
    ordered_json record = ordered_json::object();
    record["id"] = id;
    record["name"] = name;
    record["description"] = description;
    record["manager"] = manager;
    record["create_time"] = create_time;
    record["variables"] = variable_map(std::move(variables));
    return record;
}

// Touches only these four keys, so id, create_time and others survive in an object record. The
// variables are replaced as a whole, not merged.
void update_project_record(ordered_json& record, const std::string& name, const std::string& description,
                           const std::string& manager, ordered_json variables) {
    record_for_update(record);
    record["name"] = name;
    record["description"] = description;
    record["manager"] = manager;
    variables_for_update(record) = variable_map(std::move(variables));
}

// A string comes back without JSON quotes; other types come back as JSON text.
std::string value_text(const ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : jsonstore::dump_store_json(value, -1);
}

std::string record_text(const ordered_json& record, const char* key) {
    if (!record.is_object())
        return {};
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return value_text(*it);
}

const ordered_json& record_variables(const ordered_json& record) {
    // Static, so the returned reference stays valid.
    static const ordered_json empty = ordered_json::object();
    if (!record.is_object())
        return empty;
    auto it = record.find("variables");
    return it != record.end() && it->is_object() ? *it : empty;
}

ordered_json& variables_for_update(ordered_json& record) {
    // Indexing adds a null for a missing key, which the check below turns into an object. Adding
    // other keys to the record may invalidate the returned reference.
    ordered_json& variables = record_for_update(record)["variables"];
    if (!variables.is_object())
        variables = ordered_json::object();
    return variables;
}

} // namespace projects
