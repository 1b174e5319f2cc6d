#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <cstddef>
#include <string>
#include <vector>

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

// A name whose propagation would change what other projects hold: `projects` of them hold a different value (a
// changed name) or hold the name at all (a removed name).
struct Overwrite {
    std::string name;
    std::size_t projects = 0;
};

// What saving `new_map` as the source's variables would overwrite or remove in the other projects, changed names
// in the new map's order, then removed names in the old map's order; names that other projects lack, or whose value
// they already hold, are not listed.
template <class Table>
std::vector<Overwrite> propagation_overwrites(const Table& projects, const std::string& source_id,
                                              const nlohmann::ordered_json& old_map,
                                              const nlohmann::ordered_json& new_map);

// Applies the changes to every project of the table but the source, in table order.
template <class Table>
void sync_variables_to_other_projects(Table& projects, const std::string& source_id, const VariableChanges& changes) {
    for (auto it = projects.begin(); it != projects.end(); ++it)
        if (it.key() != source_id)
            apply_variable_changes(*it, changes);
}

template <class Table>
std::vector<Overwrite> propagation_overwrites(const Table& projects, const std::string& source_id,
                                              const nlohmann::ordered_json& old_map,
                                              const nlohmann::ordered_json& new_map) {
    const VariableChanges changes = compute_variable_changes(old_map, new_map);
    std::vector<Overwrite> overwrites;
    if (changes.empty())
        return overwrites;
    std::vector<std::string> removed;
    if (old_map.is_object())
        for (auto it = old_map.begin(); it != old_map.end(); ++it)
            if (changes.deleted.count(it.key()))
                removed.push_back(it.key());
    auto count = [&](const std::string& name, const nlohmann::ordered_json* value) {
        std::size_t n = 0;
        for (auto it = projects.begin(); it != projects.end(); ++it) {
            if (it.key() == source_id || !it->is_object())
                continue;
            auto vars = it->find("variables");
            if (vars == it->end() || !vars->is_object())
                continue;
            auto held = vars->find(name);
            if (held != vars->end() && (!value || *held != *value))
                ++n;
        }
        return n;
    };
    for (auto it = changes.changed.begin(); it != changes.changed.end(); ++it)
        if (const std::size_t n = count(it.key(), &it.value()))
            overwrites.push_back({it.key(), n});
    for (const std::string& name : removed)
        if (const std::size_t n = count(name, nullptr))
            overwrites.push_back({name, n});
    return overwrites;
}

} // namespace projects
