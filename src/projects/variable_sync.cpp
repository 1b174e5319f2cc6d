/*
 * Works out what differs between two variable maps and replays that difference on another record,
 * leaving variables outside it as they are.
 */
#include "projects/variable_sync.h"

#include "projects/project_record.h"

namespace projects {

using nlohmann::ordered_json;

VariableChanges compute_variable_changes(const ordered_json& old_map, const ordered_json& new_map) {
    VariableChanges changes;
    const bool old_is_map = old_map.is_object();
    for (auto it = new_map.begin(); it != new_map.end(); ++it) {
        // Without an old map, each new entry counts as changed. From old {a: 1, b: 2} to new {a:
        // 1, c: 3}, c is changed and b deleted.
        auto old = old_is_map ? old_map.find(it.key()) : old_map.end();
        if (!old_is_map || old == old_map.end() || *old != it.value())
            changes.changed[it.key()] = it.value();
    }
    if (old_is_map)
        for (auto it = old_map.begin(); it != old_map.end(); ++it)
            if (!new_map.contains(it.key()))
                changes.deleted.insert(it.key());
    return changes;
}

void apply_variable_changes(ordered_json& record, const VariableChanges& changes) {
    // This test has to come before variables_for_update, which would replace such a record with an
    // empty object.
    if (!record.is_object())
        return;
    ordered_json& vars = variables_for_update(record);
    for (auto change = changes.changed.begin(); change != changes.changed.end(); ++change)
        vars[change.key()] = change.value();
    for (const auto& name : changes.deleted)
        vars.erase(name);
}

} // namespace projects
