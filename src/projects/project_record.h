#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace projects {

// A new project record with its six keys in their order.
nlohmann::ordered_json make_project_record(const std::string& id, const std::string& name,
                                           const std::string& description, const std::string& manager,
                                           const std::string& create_time, nlohmann::ordered_json variables);

// Writes a user's edit into a stored record: name, description, manager and the variable map (a value that is not
// an object becomes an empty map). The id and creation time stay; keys keep their places, a new one comes last.
void update_project_record(nlohmann::ordered_json& record, const std::string& name, const std::string& description,
                           const std::string& manager, nlohmann::ordered_json variables);

// A stored value as text: a string as itself, any other value as its JSON text.
std::string value_text(const nlohmann::ordered_json& value);

// A record's text field; values of other types are read as their JSON text, a missing key as empty text.
std::string record_text(const nlohmann::ordered_json& record, const char* key);

// A record's variable map: its `variables` object, or an empty map when that is missing or not an object.
const nlohmann::ordered_json& record_variables(const nlohmann::ordered_json& record);

// The variable map of a record about to change: a record that is not an object becomes an empty one, and a missing
// or malformed `variables` becomes an empty map (a new key comes last).
nlohmann::ordered_json& variables_for_update(nlohmann::ordered_json& record);

} // namespace projects
