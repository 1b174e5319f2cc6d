#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace projects {

// What saving one project's variables changes, to be carried over to the other projects.
struct VariableChanges {
    nlohmann::ordered_json changed = nlohmann::ordered_json::object(); // new or changed entries, in the new map's order
    std::set<std::string> deleted;                                     // names in the old map and not in the new
    bool empty() const { return changed.empty() && deleted.empty(); }
};

// Compares the old and the new variable map of one project; values compare as exact texts.
VariableChanges compute_variable_changes(const nlohmann::ordered_json& old_map, const nlohmann::ordered_json& new_map);

// Carries the changes into one other project's record: changed names take the new value in place or are appended,
// deleted names go. A record that is not an object is left alone; one without a variable map gets one.
void apply_variable_changes(nlohmann::ordered_json& record, const VariableChanges& changes);

// Applies the changes to every project of the table but the source, in table order.
template <class Table>
void sync_variables_to_other_projects(Table& projects, const std::string& source_id, const VariableChanges& changes) {
    for (auto it = projects.begin(); it != projects.end(); ++it)
        if (it.key() != source_id)
            apply_variable_changes(*it, changes);
}

} // namespace projects
