#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

// What saving one project's variables changes, to be carried over to the other projects.
struct VariableChanges {
    nlohmann::ordered_json changed = nlohmann::ordered_json::object(); // new or changed entries, in the new map's order
    std::set<std::string> deleted;                                     // names in the old map and not in the new
    bool empty() const { return changed.empty() && deleted.empty(); }
};

// Compares the old and the new variable map of one project; values compare as exact texts.
VariableChanges compute_variable_changes(const nlohmann::ordered_json& old_map, const nlohmann::ordered_json& new_map);

// Applies the changes to every project of the table but the source, in table order.
void sync_variables_to_other_projects(nlohmann::ordered_json& projects, const std::string& source_id,
                                      const VariableChanges& changes);
